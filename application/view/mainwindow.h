#pragma once

#include "core/monitors.h"
#include "desktop/framelessdrag.h"
#include "failover/vyxdetail.h"
#include "failoverpage/failoverpagedata.h"
#include "logger/ratelimitedlog.h"
#include "protocol/failoverrecords.h"
#include "view/applicationmonitortab.h"
#include "view/modelviewconnection.h"
#include "view/pacedcall.h"
#include "view/remoteservermonitortab.h"

#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QPixmap>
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

class FailoverPageDrawing;
class FailoverTab;
class HdmiCecPage;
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

    // Shows the window when "always show" is ticked or the desktop has no tray to start
    // in; otherwise it stays in the tray.
    void showApplication();

    SystemTrayWidget *systemTray() const { return trayWidget; }
    HdmiCecPage *hdmiCecPage() const { return cecPage; }
    void setLogFileChooser(FileChooser chooser) { logFileChooser = std::move(chooser); }
    void setApplicationFileChooser(FileChooser chooser) { applicationTab.setFileChooser(std::move(chooser)); }

    bool validateIPAddress(QString address) const;

    // The failover page's data: players, this player, pairings.
    const FailoverPageData &failoverPageData() const { return pageData; }
    // A fresh pairing table for the drawing, from the device list and the own device.
    QList<PairedInfoStruct> updatePairedVYXInfo(QList<VYXDetail> devices) const;
    // The status of entry index when the list holds this player's pairing, else 0.
    int getSelfVYXKeyStatus(QList<PairedInfoStruct> list, int index) const;

Q_SIGNALS:
    void notifyApplicationAdded(QString fileName);
    void notifyRemoveButtonPressed(int index);
    void notifyRemoveServerButtonPressed(int index);
    void notifyStopMonitoringAll(int monitorEnable);
    void notifySaveButtonPressed(bool isShowWDT, bool isStart);
    void notifyPlayerFailoverSettingChange(bool playerfailoversetting);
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
    // Shows the window in front of the person: an instruction for the person at the
    // player, a second start of the program.
    void bringToFront();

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
    // A resize of the failover page redraws it.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Player failover page data.
public Q_SLOTS:
    void slotSetPairedInfo(QList<PairedInfoStruct> pairedInfoList);
    void onNetworkDown();
    void onNetworkLive();
    void onVYXListAdd(const QList<VYXDetail> &vyxlist);
    void onHeartBeatMonitorListChange(QList<PairedInfoStruct> heartBeatMonitorList);
    void onHeartBeatSenderListChange(QList<int> heartBeatSenderList);

    // Advanced tab and the configuration tool's notices.
public Q_SLOTS:
    void OnIncorrectConnection();
    void OnShowHDMIPortMessage(int index);
    void onUpdateConfigToolState(int state);
    void onUpdateVYXState(int state);
    void slotCheckConfigToolCompatibility(int state);
    void slotCheckPhase3Compatibility();
    void showMessageBox(int status);

private Q_SLOTS:
    void showDisplayMessage();
    void on_showWDT_clicked();
    void on_enableWDT_clicked();

private:
    void makeConnection();
    void initAdvancedTab();
    // This device's IPv4 address now, from the network monitor's interface list.
    static quint32 ownAddress();
    void initPlayerFailoverTab();
    // The own device from the device list, by this device's address now.
    void setThisVYXDetails(const QList<VYXDetail> &devices);
    void setOwnPairingStatus(HeartBeatState status);
    // Player failover page drawing: the ring from the device list, its links from the statuses,
    // or this player alone when nothing is paired.
    void renderPlayerFailoverTab(const QList<VYXDetail> &devices);
    void updateLinesPlayerFailover();
    void showSelfVYX(int up);
    QString ownKey() const;
    void initStatusTab();
    void initRemoteServerMonitor();
    // The cross-wiring warning the service reported, once the person looks at the failover tab.
    void showReportedIncorrectConnection();

    bool isExiting = false;
    FramelessDrag drag;
    bool isControlHeld = false;
    bool isApplicationOk = true;
    bool isWindowShown = true;
    bool isFailoverTabCurrent = false;
    bool isServiceMissingShown = false;
    // The service reports wrong cabling once, when it begins: kept until the warning was shown.
    bool isIncorrectConnectionReported = false;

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
    bool hardwareLedSupported = false;

    HdmiCecPage *cecPage = nullptr;
    FailoverTab *failoverTab = nullptr; // on platforms with player failover only
    FailoverPageData pageData;
    QPixmap inactiveDevicePicture;
    QPixmap activeDevicePicture;
    std::unique_ptr<FailoverPageDrawing> failoverDrawing;
    // A LAN host can change the service's device list many times a second; the page shows
    // the latest list a few times a second, and says what it did at a bounded rate.
    PacedCall ringRedraw;
    RateLimitedLog deviceListLog;

    FileChooser logFileChooser;
    ApplicationMonitorTab applicationTab;
    RemoteServerMonitorTab serverTab;
};

} // namespace view
