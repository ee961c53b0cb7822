#pragma once

#include "protocol/failoverrecords.h"
#include "protocol/ledrecords.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace WmiC {
class WmiController;
}

// Carries out the configuration tool's commands on this player: watches the HDMI
// ports until the cabling the tool asked for is there, has the WMI controller switch
// persistent display emulation (which reboots the player), hands it the display
// identifiers, stores the configuration and display state, sets up or removes the
// pairing, and tells the local application which instruction to show. The tool learns
// the outcome from the next multicast announcement, which is refreshed after each step.
//
// Lives in the main thread; only SetMulticastCurrentPortStatus runs in the WMI worker.
class HDMIPortManager : public QObject
{
    Q_OBJECT

public:
    // What the manager needs of player failover.
    struct Peers {
        // Refreshes this device's record in the multicast announcement.
        std::function<void()> updateVyxInfo;
        // The pairing controller: takes a pair table, derives the heartbeat lists from
        // it, forgets the pairing, sets the heartbeat LED.
        std::function<void(const QList<PairedInfoStruct> &)> setConfiguredVYXPairingist;
        std::function<void()> createPairedInfo;
        std::function<void()> deletePairedInfo;
        std::function<void(LED_COLOR)> invokeLedColorLEDC;
        // The address the multicast device list holds for a key now, 0 when none.
        std::function<quint32(const QByteArray &)> listedAddressOf;
    };

    static constexpr int checkIntervalMs = 2000;

    // Reads the pairing file and hands its pair table to the pairing controller.
    explicit HDMIPortManager(Peers peers, std::shared_ptr<WmiC::WmiController> wmi, QObject *parent = nullptr);

    // Sends the instruction to the local application.
    void setManagePort(int instruction);
    void resetVYXtoUnConfiguredState(int state);

Q_SIGNALS:
    void notifyPortOpertionOnUi(int instruction);
    void notifyConfigToolStateChanged(int state);
    void notifyPlayerFailoverStart(int enabled);

public Q_SLOTS:
    void StartPortStatus(int type);
    void StopPortStatus(int type);
    bool CheckPrimaryPortConnectStatus();
    bool CheckSecondaryPortConnectStatus();
    bool CheckSecondaryPortDisconnectStatus();
    void setPrimaryEdid(QString edid);
    void setSecondaryEdid(QString edid);
    void setVyxConfigurationState(int state);
    void slotSetPairedInfoOnConfigurationEnd(QList<PairedInfoStruct> listObj);
    void SetMulticastCurrentPortStatus();
    // No tool has commanded this player for a long while: it leaves the tool-running state as
    // at the tool's stop, but stores no pair table of the run the tool did not finish.
    void leaveToolRunningState();

private:
    // One port check: its timer and the texts it logs.
    struct PortCheck {
        QTimer *timer;
        const char *name; // "Primary Port", "Connect Secondary Port", "DISConnect Secondary Port"
    };

    PortCheck portCheck(int type);
    // Stores the display state and writes VyxState.settings.xml.
    void storeDisplayState(int state);
    // The configuration state's own step and the display state it sets.
    void applyDisplayState(int state);
    // The end of a run for this player: not in the tool-running state any more, no port check,
    // no instruction, and the application's failover switch free again.
    void endToolRun();
    void handOverPairedList(const QList<PairedInfoStruct> &list);
    int currentPortsConnected();

    const Peers peers;
    const std::shared_ptr<WmiC::WmiController> wmiController;

    // Each connected to its check once, at construction: a restarted check never runs twice.
    QTimer primaryCheckTimer;
    QTimer connectSecondaryCheckTimer;
    QTimer disconnectSecondaryCheckTimer;
    QMutex portMutex; // held while a check reads the WMI controller's record

    bool disableRequested = false;
    bool enableRequested = false;
    QList<PairedInfoStruct> pairedList;
    QMutex stateMutex; // held for the whole of setVyxConfigurationState
};
