/*
 * Builds the main window and wires it to the controllers. The constructor reads the stored
 * capability flags, builds the forms and dialogs, and creates the HDMI page; when failover is
 * supported it also creates the failover tab. It then connects signals and shows or hides each tab
 * by those flags. Failover and HDMI-port events go to the failover tab only when it exists, while
 * the application and server tabs are handled by helper objects. The failover ring is drawn
 * through FailoverPageDrawing from the paired and device lists in pageData. Closing hides to the
 * tray unless an exit is under way, and fatal conditions show a box and end the process.
 */
#include "mainwindow.h"

#include "advancedsettings/advancedtabcontroller.h"
#include "appmonitor/wdtapplicationmanager.h"
#include "core/wdtmain.h"
#include "desktop/desktopopening.h"
#include "desktop/returnpressesbutton.h"
#include "desktop/trayhiding.h"
#include "desktop/windowsizing.h"
#include "failover/appplayerfailovercontroller.h"
#include "failoverpage/failoverpagedrawing.h"
#include "failoverpage/failoverpagestyle.h"
#include "failoverpage/pairingrules.h"
#include "hdmicec/hdmiceccontroller.h"
#include "ipc/ipcmessagereceiver.h"
#include "network/socketownercheck.h"
#include "network/vyxipaddress.h"
#include "networkmonitor/networkmonitor.h"
#include "protocol/ipcmessageid.h"
#include "servermonitor/servermonitormanager.h"
#include "settings/xmlreadwritecontroller.h"
#include "tray/systraycontroller.h"
#include "view/failovertab.h"
#include "view/hdmicecpage.h"
#include "view/savemessage.h"
#include "view/systemtraywidget.h"
#include "widgets/focusmark.h"

#include "ui_dialog.h"
#include "ui_mainwindow.h"
#include "ui_pfodialog.h"
#include "veskversion.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>

#include <cstdlib>
#include <unistd.h>

namespace view {

namespace {

const QString suiteName = QStringLiteral("Vesk") + QStringLiteral(" VYX Tarsel Suite");

// Positions of the tabs in the form, used only to hide tabs; the current-tab check compares pages
// instead.
enum TabIndex { PlayerFailoverTab = 1, AdvancedTab = 2, RemoteServerTab = 3 };

// Twice a second: a change of the ring shows within half a second, a flood costs two passes.
constexpr std::chrono::milliseconds ringRedrawInterval{500};

} // namespace

// The ring redraw coalesces requests: each pass draws from the device list as it is at that
// moment, not as it was when requested.
MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui_MainWindow>()),
      messageDialogUi(std::make_unique<Ui_Dialog>()),
      failoverDialogUi(std::make_unique<Ui_PFOdialog>()),
      mainController(wdt::WDTMain::getInst()),
      ringRedraw(ringRedrawInterval, [this] { renderPlayerFailoverTab(pageData.deviceList()); }),
      deviceListLog(RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                    QStringLiteral("Left out %1 more lines about [%2] in the last %3 s")),
      logFileChooser([](QWidget *owner, const QString &caption, const QString &folder, const QString &filter) {
          return QFileDialog::getOpenFileName(owner, caption, folder, filter);
      }),
      applicationTab(*ui, this),
      serverTab(*ui, this)
{
    data::XMLReadWriteController *store = data::XMLReadWriteController::Inst();
    // Both checks may end the process before any widget of this window is built.
    onPlatformCapabilityStatus(store->getPltDependencySetting());
    showDriverStatus(store->getDrvDependencySetting());
    serverMonitorSupported = store->getIsServerMonitorSupport() != 0;
    playerFailoverSupported = store->getPlayerFailoverSettings() != 0;
    advancedSettingSupported = store->getAdvanceSettingSupport() != 0;
    hardwareLedSupported = store->getIsHardwareLEDSupport() != 0;
    // Set before the drawing exists so that the first pass already has the paired list.
    pageData.setPairedList(store->getConfiguredPairedInfoSaved());

    ui->setupUi(this);
    messageDialog = std::make_unique<QDialog>();
    failoverDialog = std::make_unique<QDialog>();
    messageDialogUi->setupUi(messageDialog.get());
    failoverDialogUi->setupUi(failoverDialog.get());

    connect(QGuiApplication::primaryScreen(), &QScreen::geometryChanged, this, &MainWindow::screenChanged);
    // The HDMI page always exists. failoverTab stays null without failover support, and every
    // forwarding slot below tests it.
    cecPage = new HdmiCecPage(*ui, this);
    if (playerFailoverSupported)
        failoverTab = new FailoverTab(*ui, *failoverDialogUi, *failoverDialog, pageData, &MainWindow::ownAddress, this);
    trayWidget = new SystemTrayWidget(this);
    // Must follow the creation of failoverTab and trayWidget, because it connects both.
    makeConnection();
    initStatusTab();

    if (serverMonitorSupported)
        initRemoteServerMonitor();
    else
        ui->tabWidget->setTabVisible(RemoteServerTab, false);
    monitors = std::make_unique<wdt::Monitors>();
    std::optional<serverMonitor::ServerMonitorTiming> serverTiming;
    // Without server monitoring the monitors start with an empty timing.
    if (serverMonitorSupported)
        serverTiming = serverMonitor::ServerMonitorTiming();
    monitors->start(serverTiming);
    applicationTab.showHelpText(serverMonitorSupported);

    ui->tabWidget->tabBar()->setDocumentMode(true);
    ui->tabWidget->tabBar()->setExpanding(true);
    if (playerFailoverSupported)
        initPlayerFailoverTab();
    else
        ui->tabWidget->setTabVisible(PlayerFailoverTab, false);
    if (advancedSettingSupported) {
        cecPage->initHDMICECTab();
        initAdvancedTab();
    } else {
        // Hiding the Advanced tab leaves the failover row unused but still in place.
        ui->tabWidget->setTabVisible(AdvancedTab, false);
        // The failover switch lives in the Advanced tab; its page is still chosen, so the
        // drawing has a page to draw on.
        if (failoverTab)
            failoverTab->showStoredFailoverPage();
    }
    // Built after initPlayerFailoverTab, which loads the two device pictures it is given.
    failoverDrawing = std::make_unique<FailoverPageDrawing>(
        ui->stackedWidget, ui->playerFailoverPage, QList<QWidget *>{ui->page, ui->pageFailoverDisable},
        hardwareLedSupported, activeDevicePicture, inactiveDevicePicture);
    // Down until the network monitor's first live tick.
    onNetworkDown();
    showDisplayMessage();
    // Resizes of the failover page redraw the ring; see eventFilter.
    ui->playerFailoverPage->installEventFilter(this);
    // For a person on the keyboard: the focused control is marked, and Return presses a button.
    new widgets::FocusMark(this);
    ReturnPressesButton::install(this);
}

MainWindow::~MainWindow()
{
    failoverDialog->close();
    // The filter and the drawing go before the widgets do, so no resize delivered during teardown
    // reaches renderPlayerFailoverTab after the drawing is gone.
    ui->playerFailoverPage->removeEventFilter(this);
    failoverDrawing.reset();
    delete trayWidget;
    // The application monitor stops first, then the server monitor; both are joined.
    monitors.reset();
}

void MainWindow::makeConnection()
{
    modelViewConnection.statusTabModelViewConnection(this, mainController->getStatusModel());
    modelViewConnection.systemTrayViewControllerConnection(trayWidget, systray::SystrayController::inst());
    modelViewConnection.AdvancedTabControllerConnection(this, WatchDogTimer::AdvancedTabController::getInst());
    modelViewConnection.PlayerFailoverControllerConnection(this,
                                                           playerfailover::AppPlayerfailovercontroller::getInst());
    modelViewConnection.hdmiCECViewAndControllerConnection(this, hdmicec::HDMICECController::getInst());

    modelViewConnection.serverModelConnection(this, mainController->getRemoteServerTableModel());

    // Pressing a row decides whether Remove is enabled; see OnEnableRemoveButton.
    connect(ui->statusTable, &QAbstractItemView::pressed, this, &MainWindow::OnEnableRemoveButton);
    connect(trayWidget, &SystemTrayWidget::notifyShowMaximized, this, &MainWindow::showApplicationEvent);
    connect(trayWidget, &SystemTrayWidget::notifyExitApplication, this, &MainWindow::onSystrayExit);
    connect(trayWidget, &SystemTrayWidget::notifyViewLog, this, &MainWindow::on_viewLogs_pressed);
    connect(mainController, &wdt::WDTMain::serviceHeartBeatMissing, this, &MainWindow::onServiceHeartBeatMissing);
    connect(mainController, &wdt::WDTMain::signalSetPairedInfo, this, &MainWindow::slotSetPairedInfo);
    connect(mainController, &wdt::WDTMain::notifyNetworkDownStatus, this, &MainWindow::onNetworkDown);
    networkmonitor::NetworkMonitor *network = networkmonitor::NetworkMonitor::getInst();
    connect(network, &networkmonitor::NetworkMonitor::notifyNetworkHeartBeatFailure, this, &MainWindow::onNetworkDown);
    connect(network, &networkmonitor::NetworkMonitor::notifyNetworkHeartbeatLive, this, &MainWindow::onNetworkLive);

    connect(mainController, &wdt::WDTMain::notifyIncorrectConnectionPopup, this, &MainWindow::OnIncorrectConnection);
    connect(mainController, &wdt::WDTMain::notifyshowMessageForHDMIPortPopup, this, &MainWindow::OnShowHDMIPortMessage);
    connect(mainController, &wdt::WDTMain::signalCheckPhase3Compatiblity, this,
            &MainWindow::slotCheckPhase3Compatibility);
    connect(this, &MainWindow::notifyPlayerFailoverSettingChange, mainController,
            &wdt::WDTMain::notifyPlayerFailoverSettingchange);
    ipc::IPCMessageReceiver *receiver = mainController->getIPCMessageReceiver();
    connect(receiver, &ipc::IPCMessageReceiver::notifyUpdateConfigToolState, this,
            &MainWindow::onUpdateConfigToolState);
    connect(receiver, &ipc::IPCMessageReceiver::notifyUpdateVYXState, this, &MainWindow::onUpdateVYXState);
    connect(receiver, &ipc::IPCMessageReceiver::signalConfigStateFromService, this,
            &MainWindow::slotCheckConfigToolCompatibility);
    if (failoverTab) {
        // These connections exist only with the tab. A change the service could not store shows
        // the save-failure dialog through showMessageBox(0).
        connect(failoverTab, &FailoverTab::notifyPlayerFailoverSettingChange, this,
                &MainWindow::notifyPlayerFailoverSettingChange);
        connect(failoverTab, &FailoverTab::instructionShown, this, &MainWindow::bringToFront);
        connect(receiver, &ipc::IPCMessageReceiver::notifyPlayerFailoverSettingStored, failoverTab,
                &FailoverTab::onFailoverSettingAnswer);
        connect(failoverTab, &FailoverTab::notifySettingNotStored, this, [this] { showMessageBox(0); });
    }
    // A list the disk did not take works on, and the window says it will not survive a restart.
    connect(appMonitor::WDTApplicationManager::Inst(), &appMonitor::WDTApplicationManager::notifyAppListStored,
            ui->applicationListNotSaved, &QWidget::setHidden);
    connect(serverMonitor::ServerMonitorManager::Inst(), &serverMonitor::ServerMonitorManager::notifyServerListStored,
            ui->serverListNotSaved, &QWidget::setHidden);
}

void MainWindow::showApplication()
{
    // Hidden without a tray icon, the window could not be reached.
    if (ui->showWDT->isChecked() || !QSystemTrayIcon::isSystemTrayAvailable())
        show();
    else
        close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // isExiting is set only by onSystrayExit; every other close is turned into hiding.
    if (isExiting) {
        event->accept();
        return;
    }
    qInfo("close button pressed");
    hideToTray(this);
    // Ignoring the event keeps the window and the process alive.
    event->ignore();
    isWindowShown = false;
}

void MainWindow::on_closebutton_clicked()
{
    close();
}

void MainWindow::showApplicationEvent()
{
    isWindowShown = true;
    showNormal();
    showReportedIncorrectConnection();
}

void MainWindow::onSystrayExit()
{
    qInfo("exit button pressed on systray menu");
    // Must precede close() so that closeEvent accepts instead of hiding.
    isExiting = true;
    close();
    QCoreApplication::quit();
}

void MainWindow::showWDTSettingsChanged(bool val)
{
    qInfo("Show MAVO checkbox value :%d", val);
    ui->showWDT->setChecked(val);
}

void MainWindow::enableHardwareWDTChanged(bool val)
{
    qInfo("hardware WDT checkbox value :%d", val);
    ui->enableWDT->setChecked(val);
}

void MainWindow::onPlatformCapabilityStatus(int status)
{
    // Only status 0 is fatal; any other value returns at once.
    if (status != 0)
        return;
    isApplicationOk = false;
    const QString text = suiteName + QStringLiteral(" is not supported on your current platform.");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsupported Platform"), text, QMessageBox::Ok);
    // Only the Ok answer is logged; the box can offer no other answer, and the process ends in any
    // case.
    if (box.exec() == QMessageBox::Ok)
        qInfo("%s", qUtf8Printable(text));
    close();
    std::exit(0);
}

void MainWindow::showDriverStatus(int status)
{
    // As with the platform check, only status 0 is fatal; Ok and Cancel both end the process, and
    // only Ok is logged.
    if (status != 0)
        return;
    isApplicationOk = false;
    const QString text = QStringLiteral("Zentu VYX Watchdog Timer Driver is required for ") + suiteName
                         + QStringLiteral(" to function correctly.");
    QMessageBox box(QMessageBox::Warning, QString(), text, QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    if (box.exec() == QMessageBox::Ok)
        qInfo("%s", qUtf8Printable(text));
    close();
    std::exit(0);
}

void MainWindow::onServiceHeartBeatMissing()
{
    // The check repeats every few seconds while the box waits: one box is enough.
    if (!isApplicationOk || isServiceMissingShown)
        return;
    isServiceMissingShown = true;
    // Disabled so nothing can be changed while the box waits.
    centralWidget()->setEnabled(false);
    // The service may run and still not reach this program: another account (or another
    // program of this one) holds the application's port, another account the service's,
    // or this user is outside the accounts the service answers. The person is told which,
    // since a restart mends none.
    const ipc::UDPSocket *socket = mainController->getSocket();
    const std::optional<uid_t> holder = socket->receivePortTakenByAnotherAccount();
    const std::optional<uid_t> serviceHolder = socket->servicePortTakenByAnotherAccount();
    QString text = QStringLiteral("Service Not Running, Please Restart The System");
    // The checks are tried in this order and the first that holds gives the text. For example, the
    // application port held by another account wins over a refusal by the service.
    if (holder)
        text = QStringLiteral("Port %1 Is Held By Another Account, %2: The Service Cannot Reach This Application")
                   .arg(vesk::ports::applicationIpc)
                   .arg(SocketOwnerCheck::accountText(*holder));
    else if (socket->receivePortTakenByThisAccount())
        text = QStringLiteral(
                   "Port %1 Is Held By Another Program Of This Account, %2: The Service Cannot Reach This Application")
                   .arg(vesk::ports::applicationIpc)
                   .arg(SocketOwnerCheck::accountText(::geteuid()));
    else if (serviceHolder)
        text = QStringLiteral("Port %1 Is Held By Another Account, %2: This Application Cannot Reach The Service")
                   .arg(vesk::ports::serviceIpc)
                   .arg(SocketOwnerCheck::accountText(*serviceHolder));
    else if (socket->serviceRefusesThisAccount())
        text = QStringLiteral("The Service Does Not Answer This Account: Add It To The Group %1 And Log In Again")
                   .arg(QString::fromLatin1(VESK_GROUP));
    qWarning("%s", qUtf8Printable(text));
    mainController->giveServiceUp();
    QMessageBox box(QMessageBox::Warning, suiteName, text);
    box.exec();
    close();
    // No watchdog-disable request on this way out; the monitors' threads end before
    // the process's static objects go.
    monitors.reset();
    std::exit(0);
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    drag.press(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    drag.move(this, event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    drag.release(event);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // Tracked only for OnEnableRemoveButton.
    if (event->key() == Qt::Key_Control)
        isControlHeld = true;
}

void MainWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Control)
        isControlHeld = false;
}

void MainWindow::changeEvent(QEvent *event)
{
    // Control released over another window never reaches this one.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        isControlHeld = false;
    QMainWindow::changeEvent(event);
}

void MainWindow::OnEnableRemoveButton(QModelIndex index)
{
    Q_UNUSED(index)
    // A Control-click may have deselected the row: Remove would act on nothing.
    ui->removeApplication->setEnabled(!isControlHeld);
}

void MainWindow::initStatusTab()
{
    applicationTab.init(mainController->getStatusModel(),
                        data::XMLReadWriteController::Inst()->getIsHardwareLEDSupport() != 0);
}

void MainWindow::on_addApplication_pressed()
{
    const QString file = applicationTab.chooseApplication();
    // An empty name emits nothing.
    if (!file.isEmpty())
        Q_EMIT notifyApplicationAdded(file);
}

void MainWindow::on_removeApplication_pressed()
{
    const int row = applicationTab.takeSelectedRow();
    // A negative row means there is nothing to remove, and nothing is emitted.
    if (row >= 0)
        Q_EMIT notifyRemoveButtonPressed(row);
}

void MainWindow::on_stopMonitoringAll_pressed()
{
    Q_EMIT notifyStopMonitoringAll(applicationTab.monitorAllRequest());
}

void MainWindow::OnMaximumApplicationAdded()
{
    applicationTab.onMaximumApplicationAdded();
}

void MainWindow::OnEmptyAppList()
{
    applicationTab.onEmptyAppList();
}

void MainWindow::OnActivateAddRemoveButton()
{
    applicationTab.onActivateAddRemoveButtons();
}

void MainWindow::onStartMonitoringAllText(bool status)
{
    applicationTab.setStartMonitoringText(status);
}

void MainWindow::initRemoteServerMonitor()
{
    serverTab.init(mainController->getRemoteServerTableModel());
}

bool MainWindow::validateIPAddress(QString address) const
{
    return RemoteServerMonitorTab::validateIPAddress(address);
}

void MainWindow::on_addServerPushButton_clicked()
{
    // Given the current server count; nothing is emitted when the tab returns no server.
    const std::optional<RemoteServerMonitorTab::Server> server = serverTab.takeServerToAdd(
        serverMonitor::ServerMonitorManager::Inst()->getNumServerAdded());
    if (server)
        Q_EMIT notifyServerAdded(server->address, server->refreshInterval);
}

void MainWindow::on_removeServerPushButton_clicked()
{
    const int row = serverTab.takeSelectedRow();
    if (row >= 0)
        Q_EMIT notifyRemoveServerButtonPressed(row);
}

void MainWindow::on_tabWidget_currentChanged(int index)
{
    Q_UNUSED(index)
    // By page, not by index: hidden tabs shift the indices on some platforms.
    isFailoverTabCurrent = ui->tabWidget->currentWidget() == ui->playerFailover;
    // Changing to the failover tab shows a warning that was held back.
    showReportedIncorrectConnection();
}

void MainWindow::screenChanged(const QRect &geometry)
{
    Q_UNUSED(geometry)
    WindowSizing::logScreens("Screen Changed Event:-");
    QScreen *primary = QGuiApplication::primaryScreen();
    const WindowSizing sizing(primary->availableGeometry());
    qInfo("Screen Changed Event Primary Screen:- Screen Name :: [%s],Height :: [%d],Width :: [%d]",
          primary->name().toUtf8().constData(), sizing.minimumSize().height(), sizing.minimumSize().width());
    // Re-places the window for the new available area; place calls back into showApplication.
    sizing.place(this, [this] { showApplication(); });
}

void MainWindow::on_viewLogs_pressed()
{
    const QString file = logFileChooser(this, QStringLiteral("Open Document"),
                                        QCoreApplication::applicationDirPath() + QStringLiteral("/logs"),
                                        QStringLiteral("txt files (*.txt)"));
    // showNormal, not show: without a tray the window waits minimised.
    if (!isWindowShown)
        showNormal();
    if (!file.isEmpty())
        openWithDesktop(file, QStringLiteral("The log file"), this);
    if (!isWindowShown)
        close();
}

void MainWindow::initAdvancedTab()
{
    // Without the failover tab, its controls are removed from the form instead.
    if (failoverTab)
        failoverTab->initAdvancedTab();
    else
        FailoverTab::removeFailoverControls(*ui);
}

void MainWindow::on_showWDT_clicked()
{
    // Both boxes are always sent together, so one click re-sends the other box's value as well.
    Q_EMIT notifySaveButtonPressed(ui->showWDT->isChecked(), ui->enableWDT->isChecked());
}

void MainWindow::on_enableWDT_clicked()
{
    Q_EMIT notifySaveButtonPressed(ui->showWDT->isChecked(), ui->enableWDT->isChecked());
}

void MainWindow::showMessageBox(int status)
{
    // Status 0 shows the save-failure dialog; any other status shows nothing, and so does any call
    // after a fatal condition.
    if (isApplicationOk && status == 0)
        showSaveUnsuccessful(*messageDialog, *messageDialogUi, *this);
}

void MainWindow::onUpdateConfigToolState(int state)
{
    // These forwarders do nothing when failover is not supported.
    if (failoverTab)
        failoverTab->onUpdateConfigToolState(state);
}

void MainWindow::onUpdateVYXState(int state)
{
    qInfo("VYX State changed %d ", state);
}

void MainWindow::slotCheckConfigToolCompatibility(int state)
{
    Q_UNUSED(state)
    qInfo("START");
    qInfo("END");
}

void MainWindow::slotCheckPhase3Compatibility()
{
    // Offered to the main controller's signal, which nothing raises.
}

void MainWindow::OnShowHDMIPortMessage(int index)
{
    if (failoverTab)
        failoverTab->OnShowHDMIPortMessage(index);
}

void MainWindow::showDisplayMessage()
{
    if (failoverTab)
        failoverTab->showDisplayMessage();
}

void MainWindow::OnIncorrectConnection()
{
    // The report is held until showReportedIncorrectConnection finds the window visible on the
    // failover tab. A report that arrives while the window is in the tray therefore shows on
    // showApplicationEvent.
    isIncorrectConnectionReported = true;
    showReportedIncorrectConnection();
}

void MainWindow::showReportedIncorrectConnection()
{
    // Only while the user looks at the Player Failover tab of a visible window; a warning the
    // person closed comes back only with the service's next report.
    if (!isIncorrectConnectionReported || !failoverTab || !isApplicationOk || !isFailoverTabCurrent || !isWindowShown)
        return;
    // Cleared before showing, so one report gives at most one warning.
    isIncorrectConnectionReported = false;
    failoverTab->showIncorrectConnection();
}

void MainWindow::bringToFront()
{
    // A page switch inside a window in the tray shows nothing.
    showApplicationEvent();
    raise();
    activateWindow();
}

quint32 MainWindow::ownAddress()
{
    // Built afresh at each call from the monitor's current interface source, so a changed address
    // shows at once.
    playerfailover::VYXIPAddress address(networkmonitor::NetworkMonitor::getInst()->interfaceSource());
    return address.getIP();
}

void MainWindow::initPlayerFailoverTab()
{
    // Loaded before the constructor builds failoverDrawing, which takes these pictures.
    inactiveDevicePicture = QPixmap(failoverpage::inactiveDevicePicture);
    activeDevicePicture = QPixmap(failoverpage::activeDevicePicture);
    ui->labelToEnablePFGuildline->setText(
        QStringLiteral("<html><ul><li>Make network connections <br></li><li>Ensure MAVO - Configuration Tool is "
                       "installed<br>on HOST PC<br></li><li>Player Failover is enabled automatically after<br>"
                       "successful configuration<br></li></ul></html>"));
    ui->labelToEnablePFGuildline->setStyleSheet(QStringLiteral("color: rgb(255,255,255);font: 12pt \"Segoe UI Reg\";"));
    const QString captionStyle = QStringLiteral("color: rgb(0, 174, 239);font: 12pt \"Segoe UI Reg\";");
    ui->label_13->setStyleSheet(captionStyle);
    ui->label_5->setStyleSheet(captionStyle);
}

void MainWindow::onVYXListAdd(const QList<VYXDetail> &vyxlist)
{
    setThisVYXDetails(vyxlist);
    // The device list is always kept, but the ring is redrawn only while the stored failover value
    // is nonzero; ringRedraw folds a burst of lists into one pass.
    if (data::XMLReadWriteController::Inst()->getPlayerFailOverValue() != 0)
        ringRedraw.request();
}

void MainWindow::setThisVYXDetails(const QList<VYXDetail> &devices)
{
    pageData.setDeviceList(devices, ownAddress());
}

QList<PairedInfoStruct> MainWindow::updatePairedVYXInfo(QList<VYXDetail> devices) const
{
    // The stored paired list, refreshed from the current devices and the own device.
    return failoverpage::updatePairedVYXInfo(pageData.pairedList(), devices, pageData.ownDevice());
}

int MainWindow::getSelfVYXKeyStatus(QList<PairedInfoStruct> list, int index) const
{
    return failoverpage::getSelfVYXKeyStatus(list, index, pageData.ownDevice());
}

void MainWindow::slotSetPairedInfo(QList<PairedInfoStruct> pairedInfoList)
{
    pageData.setPairedList(pairedInfoList);
}

void MainWindow::onHeartBeatMonitorListChange(QList<PairedInfoStruct> heartBeatMonitorList)
{
    pageData.mergeHeartBeatRecords(heartBeatMonitorList);
}

void MainWindow::onHeartBeatSenderListChange(QList<int> heartBeatSenderList)
{
    Q_UNUSED(heartBeatSenderList)
}

void MainWindow::onNetworkDown()
{
    setOwnPairingStatus(HEARTBEAT_DOWN);
}

void MainWindow::onNetworkLive()
{
    setOwnPairingStatus(HEARTBEAT_ALIVE);
}

void MainWindow::setOwnPairingStatus(HeartBeatState status)
{
    // With no paired players only this device is drawn: a live tick draws it up (1) and a
    // heartbeat failure draws it down (0).
    if (pageData.pairedList().isEmpty()) {
        showSelfVYX(status == HEARTBEAT_ALIVE ? 1 : 0);
        return;
    }
    // With paired players the status is always stored, but the links are redrawn only while
    // failover is on.
    pageData.setOwnPairingStatus(status);
    if (data::XMLReadWriteController::Inst()->getPlayerFailOverValue() != 0)
        updateLinesPlayerFailover();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter always passes the event on, so the page still handles its own resize.
    if (watched == ui->playerFailoverPage && event->type() == QEvent::Resize)
        renderPlayerFailoverTab(pageData.deviceList());
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::renderPlayerFailoverTab(const QList<VYXDetail> &devices)
{
    if (devices.isEmpty() || pageData.pairedList().isEmpty()) {
        // Rate-limited, since every resize and every redraw request can arrive here with empty
        // lists.
        if (deviceListLog.admit(QStringLiteral("failover page without players")))
            qInfo("vyxinfo or configuration list is empty so returning from here ");
        return;
    }
    // Showing the page inside a pass delivers its pending resize, which lands here again.
    if (failoverDrawing->isPassRunning())
        return;
    // The paired list is stored back in daisy-chain order, so later link updates use the same
    // order as the ring that was drawn.
    pageData.setPairedList(failoverpage::inDaisyChainOrder(updatePairedVYXInfo(devices), ownKey()));
    failoverDrawing->drawRing(failoverpage::pairingStatuses(pageData.pairedList()));
}

void MainWindow::updateLinesPlayerFailover()
{
    // Redraws only the links' statuses, not the whole ring.
    failoverDrawing->updateLinks(failoverpage::pairingStatuses(pageData.pairedList()), ownKey());
}

QString MainWindow::ownKey() const
{
    return failoverpage::keyText(pageData.ownDevice().uniqueId);
}

void MainWindow::showSelfVYX(int up)
{
    // Any nonzero value draws the device as up.
    failoverDrawing->drawSinglePlayer(quint32(pageData.ownDevice().ipv4), up != 0);
}

} // namespace view
