#pragma once

#include "protocol/ledrecords.h"
#include "servermonitorstruct.h"

#include <QList>
#include <QMap>
#include <QStandardItemModel>
#include <QString>

namespace serverMonitorModel {

// The remote server table (address and state, monitoring check box, interval,
// route port), fed by the server manager's lists; each cell also offers what a
// screen reader says of it (address and state, the check box with its state).
// After every pass of the monitor it also decides the colours of the three
// network-port LEDs and asks the service for each change.
class ServerMonitorTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    ServerMonitorTableModel(int rows, int columns, QObject *parent = nullptr);
    ~ServerMonitorTableModel() override;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Asks the manager to publish its list.
    void init();
    // LED byte of a port name; 0 for anything but the three ports.
    int getLEDType(const QString &portName) const;
    // The service restarted: the green requests are sent to it again.
    void resetAllNetworkStatusFlag();

public Q_SLOTS:
    void onServerAdded(QString monitorUrl, int refreshInterval);
    void removeServer(int index);
    void updateServerList(QList<ServerMonitorStruct> server_list);
    void slotNetworkLEDStatusChanged(QList<ServerMonitorStruct> serverlist);

Q_SIGNALS:
    // One LED request: colour, LED byte, WMI method 102.
    void notifyNewInvokeLedWMICall(int ledColor, int lanPort, int function);

private:
    // One network port as the LED pass sees it.
    struct PortLed {
        const char *name;
        int ledByte;
        bool (*linkUp)();
        const char *linkLog;  // "network status ..."
        const char *greenLog; // "notifyNewInvokeLedWMICall to set ... as GREEN"
        bool lastLinkState;
        bool greenSent;
    };

    void sendLed(int colour, int ledByte);
    void sendLinkChanges();
    QMap<QString, LAN_LED_COLOR> portColoursOf(const QList<ServerMonitorStruct> &servers) const;
    void sendGreenForPortsWithoutServers(const QMap<QString, LAN_LED_COLOR> &colours);
    void sendPortColourChanges(const QMap<QString, LAN_LED_COLOR> &colours);

    QList<ServerMonitorStruct> serverList;
    PortLed ports[3];                         // LAN#1, LAN#2, wireless
    QMap<QString, LAN_LED_COLOR> portColours; // last colour sent per port with servers routed over it
};

} // namespace serverMonitorModel
