/*
 * Wires Qt signals between the window's views and the models and controllers behind them, one
 * method per feature: the application status table, the tray, the advanced settings, player
 * failover, the HDMI diagnostic page and the server monitor table. Each method is handed both ends
 * as raw pointers, keeps neither, and does little beyond calling connect, so the links last until
 * one of the objects is destroyed. Requests travel from the view to the model or controller, and
 * changes of state come back to the view's slots. Calling a method twice for the same pair makes
 * duplicate connections, so each slot would then run twice per signal.
 */
#include "modelviewconnection.h"

#include "advancedsettings/advancedtabcontroller.h"
#include "appmonitor/statustablemodel.h"
#include "failover/appplayerfailovercontroller.h"
#include "hdmicec/hdmiceccontroller.h"
#include "servermonitor/servermonitortablemodel.h"
#include "tray/systraycontroller.h"
#include "view/hdmicecpage.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"

namespace appMonitor {

void ModelViewConnection::statusTabModelViewConnection(view::MainWindow *window, wdtModel::StatusTableModel *model)
{
    using view::MainWindow;
    using wdtModel::StatusTableModel;
    // The window's add, remove and stop-all requests drive the status table; the row index from a
    // remove press reaches removeApp unchanged.
    connect(window, &MainWindow::notifyApplicationAdded, model, &StatusTableModel::onApplicationAdded);
    connect(window, &MainWindow::notifyRemoveButtonPressed, model, &StatusTableModel::removeApp);
    connect(window, &MainWindow::notifyStopMonitoringAll, model, &StatusTableModel::stopMonitoringAll);
    // The model's replies go back to the window: the list has reached its limit, the list is
    // empty, the add and remove buttons can be enabled again, and the start/stop-all caption
    // should change.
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
    // Links run only from the controller to the tray: the application list, both version strings
    // and the watched players.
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
    // The controller pushes the stored show-WDT and hardware-WDT flags to the window. The window's
    // save press sends both flags back to SaveButtonPressed, and the result returns as an int
    // status to showMessageBox.
    connect(controller, &AdvancedTabController::notifyShowWDTSettingsChanged, window,
            &MainWindow::showWDTSettingsChanged);
    connect(controller, &AdvancedTabController::notifyEnableHardwareWDTChanged, window,
            &MainWindow::enableHardwareWDTChanged);
    connect(window, &MainWindow::notifySaveButtonPressed, controller, &AdvancedTabController::SaveButtonPressed);
    connect(controller, &AdvancedTabController::notifyShowMessageBox, window, &MainWindow::showMessageBox);
}

void ModelViewConnection::PlayerFailoverControllerConnection(view::MainWindow *window,
                                                             playerfailover::AppPlayerfailovercontroller *controller)
{
    using playerfailover::AppPlayerfailovercontroller;
    using view::MainWindow;
    // The tray lists the watched players from the heartbeat monitor list.
    connect(controller, &AppPlayerfailovercontroller::SystraySetHeartBeatMonitorList,
            systray::SystrayController::inst(), &systray::SystrayController::setHeartBeatMonitorList);
    // Changes to the heartbeat monitor list, the sender list and the device list each reach a
    // window slot that refreshes the player failover page.
    connect(controller, &AppPlayerfailovercontroller::heartBeatMonitorListChanged, window,
            &MainWindow::onHeartBeatMonitorListChange);
    connect(controller, &AppPlayerfailovercontroller::heartBeatSenderListChanged, window,
            &MainWindow::onHeartBeatSenderListChange);
    connect(controller, &AppPlayerfailovercontroller::vyxListChanged, window, &MainWindow::onVYXListAdd);
}

void ModelViewConnection::hdmiCECViewAndControllerConnection(view::MainWindow *window,
                                                             hdmicec::HDMICECController *controller)
{
    using hdmicec::HDMICECController;
    using view::HdmiCecPage;
    // The window's HDMI diagnostic column is its own page object.
    HdmiCecPage *page = window->hdmiCecPage();
    // Qt refuses a connect from a null sender, and the window's page pointer starts as null, so
    // this must run after the window has built its HDMI page. Only these two requests go from the
    // page to the controller.
    connect(page, &HdmiCecPage::notifyGetDisplayHDMIProperties, controller,
            &HDMICECController::onGetDisplayHDMIProperties);
    connect(page, &HdmiCecPage::notifyWDTmethodInvoke, controller, &HDMICECController::onInvokeWMICall);
    // Every link from here on runs from the controller to the page: port count, CEC support,
    // connected ports, command output and errors, addresses, hot-plug lines, display power and
    // EDID text.
    connect(controller, &HDMICECController::notifyNumberOfHDMIPorts, page, &HdmiCecPage::onNumberOfHDMIPortChange);
    connect(controller, &HDMICECController::notifyHDMICECSupported, page, &HdmiCecPage::onHDMICECSupported);
    connect(controller, &HDMICECController::notifyHDMIPortsConnectedTODisplay, page,
            &HdmiCecPage::onHDMIPortConnectedToDisplay);
    connect(controller, &HDMICECController::notifyWMICommandOutput, page, &HdmiCecPage::onCommandOutputReceived);
    connect(controller, &HDMICECController::notifyDisplayEmulationSWCtrl, page,
            &HdmiCecPage::onDisplayEmulationOutputReceived);
    connect(controller, &HDMICECController::notifyWMICommandErrorOutput, page, &HdmiCecPage::onErrorOutputReceived);
    connect(controller, &HDMICECController::notfyPhysicalAddressChanged, page, &HdmiCecPage::onPhysicalAddressChanged);
    connect(controller, &HDMICECController::notifyLogicalAddressChanged, page, &HdmiCecPage::onLogicalAddressChanged);
    connect(controller, &HDMICECController::notifyHpdInChanged, page, &HdmiCecPage::onHpdInChanged);
    connect(controller, &HDMICECController::notifyHpdOutChanged, page, &HdmiCecPage::onHpdOutChanged);
    connect(controller, &HDMICECController::notifyDisplayDevicePowerStatusChanged, page,
            &HdmiCecPage::onDisplayDevicePowerStatusChanged);
    connect(controller, &HDMICECController::notifyHumanReadableEDID, page, &HdmiCecPage::onEDIDInfoReceived);
}

void ModelViewConnection::serverModelConnection(view::MainWindow *window,
                                                serverMonitorModel::ServerMonitorTableModel *model)
{
    using serverMonitorModel::ServerMonitorTableModel;
    using view::MainWindow;
    // Links run only from the window to the model: a new URL with its refresh interval, and the
    // index of the row to remove. The table model sends nothing back through these links.
    connect(window, &MainWindow::notifyServerAdded, model, &ServerMonitorTableModel::onServerAdded);
    connect(window, &MainWindow::notifyRemoveServerButtonPressed, model, &ServerMonitorTableModel::removeServer);
}

} // namespace appMonitor
