#pragma once

#include <QString>

#include <optional>

class QAbstractItemModel;
class QMovie;
class QWidget;
class Ui_MainWindow;

namespace view {

// The "Remote Server Monitor" tab of the main window: the server table with its
// column delegates, the address and interval checks of "+", the limit of 15
// servers, "-", and the LED legend's animation. The window emits the results to
// the server model. GUI thread only.
class RemoteServerMonitorTab
{
public:
    struct Server {
        QString address;
        int refreshInterval;
    };

    static constexpr int maximumServers = 15;

    RemoteServerMonitorTab(Ui_MainWindow &ui, QWidget *window);
    ~RemoteServerMonitorTab();

    void init(QAbstractItemModel *serverModel);

    // "+": the server the fields describe, once the checks and their boxes are through;
    // nothing when the list is full or the address or interval is refused.
    std::optional<Server> takeServerToAdd(int serversAdded);
    // "-": the selected row, -1 when nothing is selected.
    int takeSelectedRow();

    // A dotted IPv4 address with a path, or a whole IPv4 address with an optional port.
    // An IPv6 address is refused: the monitor checks no such server (a URL may name one).
    static bool validateIPAddress(const QString &address);
    // Seconds from the interval field: empty means 60; nothing outside 30 to 86400.
    static std::optional<int> refreshIntervalOf(const QString &text);

private:
    // A modal warning box without parent; whether it was left with Ok.
    static bool warn(const QString &title, const QString &text);
    void clearFields();

    Ui_MainWindow &ui;
    QWidget *window;
    QMovie *ledLegend = nullptr;
};

} // namespace view
