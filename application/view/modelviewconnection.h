/*
 * Forward-declares the views and the controllers and models of six namespaces, so the class can
 * take pointers to them without including their headers. Each method connects one view to one
 * controller or model; the window and the objects it is given are passed in on every call and
 * never kept.
 */
#pragma once

#include <QObject>

namespace WatchDogTimer {
class AdvancedTabController;
}
namespace hdmicec {
class HDMICECController;
}
namespace serverMonitorModel {
class ServerMonitorTableModel;
}
namespace wdtModel {
class StatusTableModel;
}
namespace playerfailover {
class AppPlayerfailovercontroller;
}
namespace systray {
class SystrayController;
}
namespace view {
class MainWindow;
class SystemTrayWidget;
} // namespace view

namespace appMonitor {

// The window's wiring to the backbone's controllers, one group of connections
// per operation. It holds no state.
class ModelViewConnection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void statusTabModelViewConnection(view::MainWindow *window, wdtModel::StatusTableModel *model);
    // The only method here that is given the tray widget instead of the main window.
    void systemTrayViewControllerConnection(view::SystemTrayWidget *tray, systray::SystrayController *controller);
    void AdvancedTabControllerConnection(view::MainWindow *window, WatchDogTimer::AdvancedTabController *controller);
    void PlayerFailoverControllerConnection(view::MainWindow *window,
                                            playerfailover::AppPlayerfailovercontroller *controller);
    void hdmiCECViewAndControllerConnection(view::MainWindow *window, hdmicec::HDMICECController *controller);
    void serverModelConnection(view::MainWindow *window, serverMonitorModel::ServerMonitorTableModel *model);
};

} // namespace appMonitor
