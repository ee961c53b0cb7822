#pragma once

#include "data/vyxdata.h"

#include "protocol/configurationstates.h"
#include "protocol/failoverrecords.h"

#include <QList>
#include <QObject>
#include <QString>

// Turns a wizard step into the commands for one player. The repeatable steps are
// guarded by one-shot marks in the caller's record, so the wizard's timer-driven checks
// queue each action once while the player has not yet announced its effect. A port
// action is always queued before its state. Every slot uses the channel that is current
// at the moment of the call.
class VyxConfigurationHandler : public QObject
{
    Q_OBJECT

public:
    static VyxConfigurationHandler *getInst();

public Q_SLOTS:
    void SendPersistentEnableMessage(VYXData &vyx);
    void SendPersistentDisableMessage(VYXData &vyx);
    void ConnectPrimaryPort(VYXData &vyx);
    void DisconnectSecondaryPort(VYXData &vyx);
    void ConnectSecondaryPort(VYXData &vyx);
    void UpdateEdid(VYXData &vyx, EdidType type, QString edid);
    // The sequence number of the queued command.
    quint32 updateVYXState(int vyxip, MAVO_STATE state);
    void UpdateVyxPairTableMessage(int vyxip, QList<PairedInfoStruct> vyxpairedInfo);
    void DisplayErrorMessage(VYXData vyx);

private:
    VyxConfigurationHandler() = default;

    // Queues the port action and then the state, once: the mark is set on the first call.
    void sendGuarded(VYXData &vyx, bool &sent, const char *logText, PortType port, MAVO_STATE state);
};
