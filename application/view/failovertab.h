#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class FailoverPageData;
class QDialog;
class QMessageBox;
class Ui_MainWindow;
class Ui_PFOdialog;

namespace view {

// The player-failover switch and the configuration tool's instructions: the check
// box with its confirmation (failover goes off only when the user says Yes), the
// lock while the tool runs, the instruction pages for the person at the player, and
// the cross-wiring warning. GUI thread only.
class FailoverTab : public QObject
{
    Q_OBJECT

public:
    // This device's IPv4 address, host order; 0 without one.
    using AddressSource = std::function<quint32()>;

    // Works on the window's widgets and confirmation dialog; they outlive the tab.
    FailoverTab(Ui_MainWindow &form, Ui_PFOdialog &dialogForm, QDialog &dialog, FailoverPageData &pageData,
                AddressSource ownAddress, QObject *parent = nullptr);
    ~FailoverTab() override;

    // The failover row of the Advanced tab at start: the stored value, its page, the
    // confirmation's buttons, and the lock as the stored tool state says.
    void initAdvancedTab();
    // The failover page or the "disabled" page, as the stored failover value says; at
    // start, also on a platform without the Advanced tab.
    void showStoredFailoverPage();
    // Without failover: the failover row, its separator and the Player Failover tab go;
    // the diagnostic column keeps its layout.
    static void removeFailoverControls(Ui_MainWindow &form);

    // The warning, once: a box already on screen is left alone.
    void showIncorrectConnection();

Q_SIGNALS:
    void notifyPlayerFailoverSettingChange(bool playerfailoversetting);
    // An instruction for the person at the player is on the page.
    void instructionShown();
    // The service could not store a change of the switch (the window says so).
    void notifySettingNotStored();

public Q_SLOTS:
    void onUpdateConfigToolState(int state);
    void OnShowHDMIPortMessage(int index);
    // Shows the instruction stored during a configuration run, if any.
    void showDisplayMessage();
    // The service's answer to a change of the switch: a change it could not store was not
    // made, and the switch and the page go back to the setting that holds.
    void onFailoverSettingAnswer(bool stored, int value);

    void on_enablePlayerFailover_clicked();
    void on_button_Yes_OnPFChange_clicked();
    void on_button_No_OnPFChange_clicked();

private:
    void DisplayFullScreenMessage(const QString &text, const QString &style);
    void HideFullSreenMessage();
    // The confirmation was dismissed: failover stays on.
    void keepFailoverOn();
    void storeFailoverSetting(bool enabled);
    // Ticks the box from the settings file as it is on disk now.
    void tickFromStoredValue();
    void lockSwitch(bool locked);

    Ui_MainWindow &ui;
    Ui_PFOdialog &dialogUi;
    QDialog &confirmation;
    FailoverPageData &data;
    AddressSource addressSource;
    bool isConfigToolRunning = false;
    bool switchLocked = false; // as last logged
    std::unique_ptr<QMessageBox> incorrectConnectionBox;
};

} // namespace view
