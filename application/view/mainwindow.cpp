#include "mainwindow.h"

#include "advancedsettings/advancedtabcontroller.h"
#include "core/wdtmain.h"
#include "desktop/windowsizing.h"
#include "failover/appplayerfailovercontroller.h"
#include "servermonitor/servermonitormanager.h"
#include "settings/xmlreadwritecontroller.h"
#include "tray/systraycontroller.h"
#include "view/systemtraywidget.h"

#include "ui_dialog.h"
#include "ui_mainwindow.h"
#include "ui_pfodialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QUrl>

#include <cstdlib>

namespace view {

namespace {

const QString suiteName = QStringLiteral("Vesk") + QStringLiteral(" VYX Tarsel Suite");

enum TabIndex { PlayerFailoverTab = 1, AdvancedTab = 2, RemoteServerTab = 3 };

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui_MainWindow>()),
      messageDialogUi(std::make_unique<Ui_Dialog>()),
      failoverDialogUi(std::make_unique<Ui_PFOdialog>()),
      mainController(wdt::WDTMain::getInst()),
      logFileChooser([](QWidget *owner, const QString &caption, const QString &folder, const QString &filter) {
          return QFileDialog::getOpenFileName(owner, caption, folder, filter);
      }),
      applicationTab(*ui, this),
      serverTab(*ui, this)
{
    data::XMLReadWriteController *store = data::XMLReadWriteController::Inst();
    onPlatformCapabilityStatus(store->getPltDependencySetting());
    showDriverStatus(store->getDrvDependencySetting());
    serverMonitorSupported = store->getIsServerMonitorSupport() != 0;
    playerFailoverSupported = store->getPlayerFailoverSettings() != 0;
    advancedSettingSupported = store->getAdvanceSettingSupport() != 0;

    ui->setupUi(this);
    messageDialog = std::make_unique<QDialog>();
    failoverDialog = std::make_unique<QDialog>();
    messageDialogUi->setupUi(messageDialog.get());
    failoverDialogUi->setupUi(failoverDialog.get());

    connect(QGuiApplication::primaryScreen(), &QScreen::geometryChanged, this, &MainWindow::screenChanged);
    trayWidget = new SystemTrayWidget(this);
    makeConnection();
    initStatusTab();

    if (serverMonitorSupported)
        initRemoteServerMonitor();
    else
        ui->tabWidget->setTabVisible(RemoteServerTab, false);
    monitors = std::make_unique<wdt::Monitors>();
    std::optional<serverMonitor::ServerMonitorTiming> serverTiming;
    if (serverMonitorSupported)
        serverTiming = serverMonitor::ServerMonitorTiming();
    monitors->start(serverTiming);
    applicationTab.showHelpText(serverMonitorSupported);

    ui->tabWidget->tabBar()->setDocumentMode(true);
    ui->tabWidget->tabBar()->setExpanding(true);
    if (!playerFailoverSupported)
        ui->tabWidget->setTabVisible(PlayerFailoverTab, false);
    if (!advancedSettingSupported)
        ui->tabWidget->setTabVisible(AdvancedTab, false);
}

MainWindow::~MainWindow()
{
    failoverDialog->close();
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

    modelViewConnection.serverModelConnection(this, mainController->getRemoteServerTableModel());

    connect(ui->statusTable, &QAbstractItemView::pressed, this, &MainWindow::OnEnableRemoveButton);
    connect(trayWidget, &SystemTrayWidget::notifyShowMaximized, this, &MainWindow::showApplicationEvent);
    connect(trayWidget, &SystemTrayWidget::notifyExitApplication, this, &MainWindow::onSystrayExit);
    connect(trayWidget, &SystemTrayWidget::notifyViewLog, this, &MainWindow::on_viewLogs_pressed);
    connect(mainController, &wdt::WDTMain::serviceHeartBeatMissing, this, &MainWindow::onServiceHeartBeatMissing);
}

void MainWindow::showApplication()
{
    if (ui->showWDT->isChecked())
        show();
    else
        close();
}

void MainWindow::putAway()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (isExiting) {
        event->accept();
        return;
    }
    qInfo("close button pressed");
    putAway();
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
}

void MainWindow::onSystrayExit()
{
    qInfo("exit button pressed on systray menu");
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
    if (status != 0)
        return;
    isApplicationOk = false;
    const QString text = suiteName + QStringLiteral(" is not supported on your current platform.");
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsupported Platform"), text, QMessageBox::Ok);
    if (box.exec() == QMessageBox::Ok)
        qInfo("%s", qUtf8Printable(text));
    close();
    std::exit(0);
}

void MainWindow::showDriverStatus(int status)
{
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
    centralWidget()->setEnabled(false);
    QMessageBox box(QMessageBox::Warning, suiteName, QStringLiteral("Service Not Running, Please Restart The System"));
    box.exec();
    close();
    // No watchdog-disable request on this way out; the monitors' threads end before
    // the process's static objects go.
    monitors.reset();
    std::exit(0);
}

void MainWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    isDragging = true;
    pressPosition = event->position().toPoint();
}

void MainWindow::mouseMoveEvent(QMouseEvent *event)
{
    if ((event->buttons() & Qt::LeftButton) && isDragging)
        move(pos() + event->position().toPoint() - pressPosition);
}

void MainWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        isDragging = false;
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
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
    if (!file.isEmpty())
        Q_EMIT notifyApplicationAdded(file);
}

void MainWindow::on_removeApplication_pressed()
{
    const int row = applicationTab.takeSelectedRow();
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
}

void MainWindow::screenChanged(const QRect &geometry)
{
    Q_UNUSED(geometry)
    WindowSizing::logScreens("Screen Changed Event:-");
    QScreen *primary = QGuiApplication::primaryScreen();
    const WindowSizing sizing(primary->availableGeometry());
    qInfo("Screen Changed Event Primary Screen:- Screen Name :: [%s],Height :: [%d],Width :: [%d]",
          primary->name().toUtf8().constData(), sizing.minimumSize().height(), sizing.minimumSize().width());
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
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    if (!isWindowShown)
        close();
}

} // namespace view
