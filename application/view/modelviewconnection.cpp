#include "modelviewconnection.h"

#include "advancedsettings/advancedtabcontroller.h"
#include "appmonitor/statustablemodel.h"
#include "failover/appplayerfailovercontroller.h"
#include "servermonitor/servermonitortablemodel.h"
#include "tray/systraycontroller.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"

namespace appMonitor {

void ModelViewConnection::statusTabModelViewConnection(view::MainWindow *window, wdtModel::StatusTableModel *model)
{
    using view::MainWindow;
    using wdtModel::StatusTableModel;
    connect(window, &MainWindow::notifyApplicationAdded, model, &StatusTableModel::onApplicationAdded);
    connect(window, &MainWindow::notifyRemoveButtonPressed, model, &StatusTableModel::removeApp);
    connect(window, &MainWindow::notifyStopMonitoringAll, model, &StatusTableModel::stopMonitoringAll);
    connect(model, &StatusTableModel::notifyMaximumApplicationAdded, window, &MainWindow::OnMaximumApplicationAdded);
    connect(model, &StatusTableModel::notifyEmptyAppList, window, &MainWindow::OnEmptyAppList);
    connect(model, &StatusTableModel::notifyActivateAddRemoveButtons, window, &MainWindow::OnActivateAddRemoveButton);
    connect(model, &StatusTableModel::notifySetStartMonitoringText, window, &MainWindow::onStartMonitoringAllText);
}

void ModelViewConnection::systemTrayViewControllerConnection(view::SystemTrayWidget *tray,
                                                             systray::SystrayController *controller)
{
    using systray::SystrayController;
    using view::SystemTrayWidget;
    connect(controller, &SystrayController::notifyUpdateAppList, tray, &SystemTrayWidget::updateAppList);
    connect(controller, &SystrayController::notifySetServiceVersionInfo, tray,
            &SystemTrayWidget::updateServiceVersionInfo);
    connect(controller, &SystrayController::notifySetApplicationVersionInfo, tray,
            &SystemTrayWidget::updateApplicationVersionInfo);
    connect(controller, &SystrayController::notifyHeartBeatMonitorList, tray,
            &SystemTrayWidget::updateHeartBeatMonitorInfo);
}

void ModelViewConnection::AdvancedTabControllerConnection(view::MainWindow *window,
                                                          WatchDogTimer::AdvancedTabController *controller)
{
    using view::MainWindow;
    using WatchDogTimer::AdvancedTabController;
    connect(controller, &AdvancedTabController::notifyShowWDTSettingsChanged, window,
            &MainWindow::showWDTSettingsChanged);
    connect(controller, &AdvancedTabController::notifyEnableHardwareWDTChanged, window,
            &MainWindow::enableHardwareWDTChanged);
    connect(window, &MainWindow::notifySaveButtonPressed, controller, &AdvancedTabController::SaveButtonPressed);
}

void ModelViewConnection::PlayerFailoverControllerConnection(view::MainWindow *window,
                                                             playerfailover::AppPlayerfailovercontroller *controller)
{
    Q_UNUSED(window)
    // The tray lists the watched players from the heartbeat monitor list.
    connect(controller, &playerfailover::AppPlayerfailovercontroller::SystraySetHeartBeatMonitorList,
            systray::SystrayController::inst(), &systray::SystrayController::setHeartBeatMonitorList);
}

void ModelViewConnection::serverModelConnection(view::MainWindow *window,
                                                serverMonitorModel::ServerMonitorTableModel *model)
{
    using serverMonitorModel::ServerMonitorTableModel;
    using view::MainWindow;
    connect(window, &MainWindow::notifyServerAdded, model, &ServerMonitorTableModel::onServerAdded);
    connect(window, &MainWindow::notifyRemoveServerButtonPressed, model, &ServerMonitorTableModel::removeServer);
}

} // namespace appMonitor
