#include "mainwindow.h"

#include "configuration/vyxconfigurationhandler.h"
#include "configuration/wizardcontroller.h"
#include "data/datametatypes.h"
#include "desktop/trayhiding.h"
#include "discovery/multicastmessagecontroller.h"
#include "ipc/ipchandler.h"
#include "tray/systemtraywidget.h"
#include "ui_mainwindow.h"
#include "view/dialog.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>

namespace {

// How long the close button keeps the event loop running so the players hear that
// the tool stops.
constexpr int stopNoticeMs = 1000;

} // namespace

MainWindow *MainWindow::getInst()
{
    static MainWindow instance;
    return &instance;
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    WizardController::getInst();
    ui->setupUi(this);
    tooldata::registerMetaTypes();

    dialog = new Dialog;
    trayWidget = new view::SystemTrayWidget(this);
    ui->stackedWidget->setCurrentWidget(ui->pageDiscover);
    makeconnection();
}

MainWindow::~MainWindow()
{
    delete trayWidget;
    delete ui;
    delete dialog;
}

void MainWindow::makeconnection()
{
    multicast::MulticastMessageController *discovery = multicast::MulticastMessageController::getInst();
    connect(this, &MainWindow::signalHideNoVYXLAbel, this, &MainWindow::slotHideNoVYXLAbel, Qt::AutoConnection);
    connect(trayWidget, &view::SystemTrayWidget::notifyShowMaximized, this, &MainWindow::showApplicationEvent,
            Qt::AutoConnection);
    connect(trayWidget, &view::SystemTrayWidget::notifyExitApplication, this, &MainWindow::onSystrayExit,
            Qt::AutoConnection);
    connect(discovery, &multicast::MulticastMessageController::signalToSendHBData, this,
            &MainWindow::signalHeartBeatStatus, Qt::AutoConnection);
    // The tray lives in this thread and every record reaches this window there.
    connect(this, &MainWindow::signalHeartBeatStatus, trayWidget, &view::SystemTrayWidget::updateHeartBeatMonitorInfo,
            Qt::DirectConnection);
    connect(this, &MainWindow::signalSetVYXListUnderConfig, trayWidget,
            &view::SystemTrayWidget::slotSetVYXListUnderConfig, Qt::AutoConnection);
    connect(this, &MainWindow::signalRefreshSystrayList, trayWidget, &view::SystemTrayWidget::slotRefreshSystrayList,
            Qt::AutoConnection);
}

void MainWindow::slotHideNoVYXLAbel()
{
    ui->labelNoVYXFound->hide();
}

void MainWindow::on_minimizeButton_clicked()
{
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    qInfo("close event");
    hideToTray(this);
    event->ignore();
}

void MainWindow::showApplicationEvent()
{
    showNormal();
}

void MainWindow::onSystrayExit()
{
    qInfo("exit button pressed from systray menu");
    close();
    std::exit(0);
}

void MainWindow::on_closebutton_clicked()
{
    qInfo("Close Button Pressed");
    QList<VYXData> players;
    {
        QMutexLocker lock(&listMutex);
        players = configurationList;
    }
    IPCHandler *handler = WizardController::getInst()->getHandler();
    for (const VYXData &player : std::as_const(players))
        handler->sendMessageToManageVYXHDMIPort(int(player.getIp()), TOOL_STOPPING);
    handler->clearIPCQueue();
    for (const VYXData &player : std::as_const(players))
        VyxConfigurationHandler::getInst()->updateVYXState(int(player.getIp()), TOOL_STOPPED);

    QEventLoop wait;
    QTimer::singleShot(stopNoticeMs, &wait, &QEventLoop::quit);
    wait.exec();
    onSystrayExit();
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
