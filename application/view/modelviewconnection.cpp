#include "modelviewconnection.h"

#include "advancedsettings/advancedtabcontroller.h"
#include "failover/appplayerfailovercontroller.h"
#include "tray/systraycontroller.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"

namespace appMonitor {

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
    using playerfailover::AppPlayerfailovercontroller;
    using view::MainWindow;
    // The tray lists the watched players from the heartbeat monitor list.
    connect(controller, &AppPlayerfailovercontroller::SystraySetHeartBeatMonitorList,
            systray::SystrayController::inst(), &systray::SystrayController::setHeartBeatMonitorList);
    connect(controller, &AppPlayerfailovercontroller::heartBeatMonitorListChanged, window,
            &MainWindow::onHeartBeatMonitorListChange);
    connect(controller, &AppPlayerfailovercontroller::heartBeatSenderListChanged, window,
            &MainWindow::onHeartBeatSenderListChange);
    connect(controller, &AppPlayerfailovercontroller::vyxListChanged, window, &MainWindow::onVYXListAdd);
}

} // namespace appMonitor
