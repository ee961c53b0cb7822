/*
 * Serves the remote-server rows from a list the manager publishes, and turns the table's edits,
 * additions and removals into manager calls whose republished list then replaces the rows. After
 * each monitor pass, slotNetworkLEDStatusChanged drives the three port LEDs. It first sends
 * link-state edges, then sends green once for linked ports with no servers, then sends the
 * per-port server colours whenever that map changes. The per-port flags and the last colour map
 * decide what is sent again.
 */
#include "servermonitortablemodel.h"

#include "networkmonitor/networkmonitor.h"
#include "servermonitormanager.h"

#include <QStringList>

namespace serverMonitorModel {

namespace {

// Passed as the function argument of every LED request that sendLed emits.
constexpr int setLedGroupMethod = 102;

enum Column { AddressColumn = 0, MonitorColumn = 1, IntervalColumn = 2, PortColumn = 3 };

// Any value outside the three enumerators falls through to the empty string.
QString stateWord(SERVER_STATE state)
{
    switch (state) {
    case NOT_CONFIRMED: return QStringLiteral("NOT_CONFIRMED");
    case CONFIRMED: return QStringLiteral("CONFIRMED");
    case SERVER_NOT_MONITORING: return QStringLiteral("SERVER_NOT_MONITORING");
    }
    return QString();
}

// A state as the window's legend names it.
QString stateText(SERVER_STATE state)
{
    switch (state) {
    case NOT_CONFIRMED: return QStringLiteral("Not Confirmed");
    case CONFIRMED: return QStringLiteral("Confirmed");
    case SERVER_NOT_MONITORING: return QStringLiteral("Not Monitored");
    }
    return QString();
}

const char *trueFalse(bool value)
{
    return value ? "true" : "false";
}

bool lan1Up()
{
    return networkmonitor::NetworkMonitor::getInst()->getLAN1NetworkStatus();
}

bool lan2Up()
{
    return networkmonitor::NetworkMonitor::getInst()->getLAN2NetworkStatus();
}

bool wirelessUp()
{
    return networkmonitor::NetworkMonitor::getInst()->getWIFINetworkStatus();
}

} // namespace

// Every port starts with lastLinkState and greenSent false, so the first sendLinkChanges sends a
// colour only for ports whose link is already up.
ServerMonitorTableModel::ServerMonitorTableModel(int rows, int columns, QObject *parent)
    : QStandardItemModel(rows, columns, parent),
      ports{{LANPORT_1, LedByte::LAN_PORT_1, lan1Up, "network status LAN 1",
             "notifyNewInvokeLedWMICall to set LED1 as GREEN", false, false},
            {LANPORT_2, LedByte::LAN_PORT_2, lan2Up, "network status LAN2",
             "notifyNewInvokeLedWMICall to set LED2 as GREEN", false, false},
            {WIFIPORT, LedByte::WIRELESS_PORT, wirelessUp, "network status WIFI",
             "notifyNewInvokeLedWMICall to set WIFI LED as GREEN", false, false}}
{
}

ServerMonitorTableModel::~ServerMonitorTableModel() = default;

QVariant ServerMonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case AddressColumn: return QStringLiteral("Remote Server Address");
    case MonitorColumn: return QStringLiteral("Monitor This Server");
    case IntervalColumn: return QStringLiteral("Refresh Interval(seconds)");
    case PortColumn: return QStringLiteral("Corresponding LED");
    default: return QVariant();
    }
}

Qt::ItemFlags ServerMonitorTableModel::flags(const QModelIndex &index) const
{
    switch (index.column()) {
    case AddressColumn:
    case IntervalColumn:
    case PortColumn: return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    case MonitorColumn: return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    default: return Qt::NoItemFlags;
    }
}

QVariant ServerMonitorTableModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // Rows outside the list answer an empty string for every role, not an invalid QVariant.
    if (row < 0 || row >= serverList.size())
        return QString();
    const ServerMonitorStruct &server = serverList.at(row);
    // What a screen reader says of the cells whose display value is no text: the address with
    // the state its dot shows, and the check box by its column (its state comes apart).
    if (role == Qt::AccessibleTextRole) {
        switch (index.column()) {
        case AddressColumn: return server.serverName.trimmed() + QStringLiteral(", ") + stateText(server.state);
        case MonitorColumn: return headerData(MonitorColumn, Qt::Horizontal);
        default: return QVariant();
        }
    }
    if (role == Qt::CheckStateRole)
        return index.column() == MonitorColumn ? QVariant(server.monitoringEnabled ? Qt::Checked : Qt::Unchecked)
                                               : QVariant();
    if (role != Qt::DisplayRole)
        return QString();
    switch (index.column()) {
    case AddressColumn: return QStringList{server.serverName.trimmed(), stateWord(server.state)};
    case MonitorColumn: return server.monitoringEnabled;
    case IntervalColumn: return server.refreshInterval;
    case PortColumn: return server.routePort;
    default: return QString();
    }
}

bool ServerMonitorTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (row < 0 || row >= serverList.size())
        return false;
    // A copy is edited and written back as a whole, so a column with no case leaves the row
    // untouched.
    ServerMonitorStruct server = serverList.at(row);
    if (role == Qt::EditRole) {
        switch (index.column()) {
        case MonitorColumn: server.monitoringEnabled = value.toBool(); break;
        case IntervalColumn:
            server.refreshInterval = value.toInt();
            qInfo("Modified [%s] REFRESH_INTERVAL to %d", qUtf8Printable(server.serverName), server.refreshInterval);
            break;
        case AddressColumn:
            qInfo("Modified [%s] SERVER_NAME to %s", qUtf8Printable(server.serverName),
                  qUtf8Printable(value.toString()));
            server.serverName = value.toString();
            break;
        case PortColumn:
            server.routePort = value.toString();
            qInfo("Modified [%s] CORRESPONDING_LED to %s", qUtf8Printable(server.serverName),
                  qUtf8Printable(server.routePort));
            break;
        default: return false;
        }
    }
    serverList[row] = server;
    // Only the monitoring flag reaches the monitor and the file; the manager's
    // list, published at once, replaces the other edits.
    serverMonitor::ServerMonitorManager::Inst()->setServerMonitoringFlag(row, server.monitoringEnabled);
    // Only the edited cell and role are announced, because the manager's republished list
    // refreshes the rest.
    Q_EMIT dataChanged(index, index, {role});
    return true;
}

void ServerMonitorTableModel::init()
{
    serverMonitor::ServerMonitorManager::Inst()->showData();
}

// The name is trimmed before it is compared, so a padded port name still finds its LED byte.
int ServerMonitorTableModel::getLEDType(const QString &portName) const
{
    const QString name = portName.trimmed();
    for (const PortLed &port : ports) {
        if (name == QLatin1String(port.name))
            return port.ledByte;
    }
    return 0;
}

// With greenSent cleared, the next LED pass sends green again for every linked port that has no
// servers.
void ServerMonitorTableModel::resetAllNetworkStatusFlag()
{
    qInfo("All network status flag are reseted");
    for (PortLed &port : ports)
        port.greenSent = false;
}

// The new record keeps the struct defaults (monitoring on, not confirmed, key 0); the monitor
// assigns the key when it adds the server.
void ServerMonitorTableModel::onServerAdded(QString monitorUrl, int refreshInterval)
{
    ServerMonitorStruct server;
    server.serverName = monitorUrl;
    server.refreshInterval = refreshInterval;
    serverMonitor::ServerMonitorManager::Inst()->updateServerData(server);
}

// The row leaves the local list first, so the view shrinks at once, before the manager
// republishes.
void ServerMonitorTableModel::removeServer(int index)
{
    if (index < 0 || index >= serverList.size())
        return;
    const ServerMonitorStruct server = serverList.at(index);
    serverList.removeAt(index);
    setRowCount(rowCount() - 1);
    Q_EMIT layoutChanged();
    qInfo("server  [%s] removed", qUtf8Printable(server.serverName));
    serverMonitor::ServerMonitorManager::Inst()->removeServerData(server);
}

// An empty list leaves zero rows and skips dataChanged, because index(-1, ...) would be invalid.
void ServerMonitorTableModel::updateServerList(QList<ServerMonitorStruct> server_list)
{
    serverList = server_list;
    setRowCount(int(serverList.size()));
    if (serverList.isEmpty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// The order matters. A link change empties portColours, so the colours that follow are all sent
// again. Ports that now carry servers lose greenSent, so green is sent anew once their servers are
// gone.
void ServerMonitorTableModel::slotNetworkLEDStatusChanged(QList<ServerMonitorStruct> serverlist)
{
    sendLinkChanges();
    const QMap<QString, LAN_LED_COLOR> colours = portColoursOf(serverlist);
    for (PortLed &port : ports) {
        if (colours.contains(QLatin1String(port.name)))
            port.greenSent = false;
    }
    sendGreenForPortsWithoutServers(colours);
    sendPortColourChanges(colours);
}

void ServerMonitorTableModel::sendLed(int colour, int ledByte)
{
    Q_EMIT notifyNewInvokeLedWMICall(colour, ledByte, setLedGroupMethod);
}

// Only changes from the last seen link state send anything: up sends LAN_ALL_REACHABLE, down sends
// LAN_NO_LINK.
void ServerMonitorTableModel::sendLinkChanges()
{
    for (PortLed &port : ports) {
        const bool up = port.linkUp();
        if (up == port.lastLinkState)
            continue;
        const int colour = up ? LAN_ALL_REACHABLE : LAN_NO_LINK;
        qInfo("%s %s %s Color %d", port.linkLog, trueFalse(up), trueFalse(port.lastLinkState), colour);
        port.lastLinkState = up;
        // Every port colour is sent again after a link change.
        portColours.clear();
        sendLed(colour, port.ledByte);
    }
}

// Servers with a blank port are skipped. Only NOT_CONFIRMED maps to the not-confirmed colour, so
// an unmonitored server counts as reachable. Two servers on one port with different colours give
// LAN_SERVERS_DISAGREE, which then stays for that port, since any later colour differs from it.
QMap<QString, LAN_LED_COLOR> ServerMonitorTableModel::portColoursOf(const QList<ServerMonitorStruct> &servers) const
{
    QMap<QString, LAN_LED_COLOR> colours;
    for (const ServerMonitorStruct &server : servers) {
        if (server.routePort.trimmed().isEmpty())
            continue;
        const LAN_LED_COLOR colour = server.state == NOT_CONFIRMED ? LAN_SERVER_NOT_CONFIRMED : LAN_ALL_REACHABLE;
        const auto entry = colours.constFind(server.routePort);
        if (entry == colours.cend())
            colours.insert(server.routePort, colour);
        else if (entry.value() != colour)
            colours.insert(server.routePort, LAN_SERVERS_DISAGREE);
    }
    return colours;
}

// Green goes out at most once per port until greenSent is cleared by a reset or by servers
// appearing on that port.
void ServerMonitorTableModel::sendGreenForPortsWithoutServers(const QMap<QString, LAN_LED_COLOR> &colours)
{
    for (PortLed &port : ports) {
        if (!port.linkUp() || colours.contains(QLatin1String(port.name)) || port.greenSent)
            continue;
        port.greenSent = true;
        qInfo("%s", port.greenLog);
        sendLed(LAN_ALL_REACHABLE, port.ledByte);
    }
}

// Any difference in the whole map resends every entry, not only the changed ones. A port name
// getLEDType does not know is sent with LED byte 0.
void ServerMonitorTableModel::sendPortColourChanges(const QMap<QString, LAN_LED_COLOR> &colours)
{
    if (colours == portColours)
        return;
    portColours = colours;
    for (auto entry = portColours.cbegin(); entry != portColours.cend(); ++entry) {
        const int ledByte = getLEDType(entry.key());
        qInfo("LAN port:: %s LED Data - Color:: %d LED bit number :: %d", qUtf8Printable(entry.key()),
              int(entry.value()), ledByte);
        sendLed(entry.value(), ledByte);
    }
}

} // namespace serverMonitorModel
