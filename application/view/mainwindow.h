#pragma once

#include "core/monitors.h"
#include "view/applicationmonitortab.h"
#include "view/modelviewconnection.h"
#include "view/remoteservermonitortab.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QDialog;
class Ui_Dialog;
class Ui_MainWindow;
class Ui_PFOdialog;

namespace wdt {
class WDTMain;
}

namespace view {

class SystemTrayWidget;

// The monitoring application's frameless window and its tray icon: refuses an
// unsupported platform or a missing watchdog driver, builds the monitors and hands
// them to the main controller, wires itself to the backbone, and hides to the tray
// when closed. Only the tray's Exit quits. GUI thread only.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The log chooser's shape, as QFileDialog::getOpenFileName has it; tests put their own in.
    using FileChooser =
        std::function<QString(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)>;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Shows the window when "always show" is ticked; otherwise it stays in the tray.
    void showApplication();

    SystemTrayWidget *systemTray() const { return trayWidget; }
    void setLogFileChooser(FileChooser chooser) { logFileChooser = std::move(chooser); }
    void setApplicationFileChooser(FileChooser chooser) { applicationTab.setFileChooser(std::move(chooser)); }

    bool validateIPAddress(QString address) const;

Q_SIGNALS:
    void notifyApplicationAdded(QString fileName);
    void notifyRemoveButtonPressed(int index);
    void notifyRemoveServerButtonPressed(int index);
    void notifyStopMonitoringAll(int monitorEnable);
    void notifySaveButtonPressed(bool isShowWDT, bool isStart);
    void notifyServerAdded(QString monitorUrl, int refreshInterval);

public Q_SLOTS:
    void screenChanged(const QRect &geometry);
    void onSystrayExit();
    void OnMaximumApplicationAdded();
    void OnEmptyAppList();
    void OnActivateAddRemoveButton();
    void onStartMonitoringAllText(bool status);
    void showWDTSettingsChanged(bool val);
    void enableHardwareWDTChanged(bool val);
    void OnEnableRemoveButton(QModelIndex index);
    void onPlatformCapabilityStatus(int status);
    void onServiceHeartBeatMissing();
    void showApplicationEvent();

private Q_SLOTS:
    void on_addApplication_pressed();
    void on_removeApplication_pressed();
    void on_stopMonitoringAll_pressed();
    void on_viewLogs_pressed();
    void showDriverStatus(int status);
    void on_closebutton_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_addServerPushButton_clicked();
    void on_removeServerPushButton_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void makeConnection();
    void initStatusTab();
    void initRemoteServerMonitor();
    // Hidden to the tray; minimised where the desktop has no tray to come back from.
    void putAway();

    bool isExiting = false;
    bool isDragging = false;
    QPoint pressPosition;
    bool isControlHeld = false;
    bool isApplicationOk = true;
    bool isWindowShown = true;
    bool isFailoverTabCurrent = false;
    bool isServiceMissingShown = false;

    std::unique_ptr<Ui_MainWindow> ui;
    std::unique_ptr<Ui_Dialog> messageDialogUi;
    std::unique_ptr<Ui_PFOdialog> failoverDialogUi;
    std::unique_ptr<QDialog> messageDialog;
    std::unique_ptr<QDialog> failoverDialog;
    wdt::WDTMain *mainController;
    appMonitor::ModelViewConnection modelViewConnection;
    SystemTrayWidget *trayWidget = nullptr;
    std::unique_ptr<wdt::Monitors> monitors;

    bool serverMonitorSupported = false;
    bool playerFailoverSupported = false;
    bool advancedSettingSupported = false;

    FileChooser logFileChooser;
    ApplicationMonitorTab applicationTab;
    RemoteServerMonitorTab serverTab;
};

} // namespace view
