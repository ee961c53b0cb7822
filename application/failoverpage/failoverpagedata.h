#pragma once

#include "failover/vyxdetail.h"
#include "protocol/failoverrecords.h"

#include <QList>

// What the Player Failover page knows: the players the local service reported, this
// player's own entry among them, and the pairing table with one status per pairing.
// GUI thread only.
class FailoverPageData
{
public:
    // Stores the list; the entry at ownAddress (the last one) becomes the own device.
    // Without such an entry the own device keeps its previous content.
    void setDeviceList(const QList<VYXDetail> &devices, quint32 ownAddress);
    void setPairedList(const QList<PairedInfoStruct> &paired) { pairedList_ = paired; }
    void clearPairedList() { pairedList_.clear(); }

    // Heartbeat records replace the pairings they name.
    void mergeHeartBeatRecords(const QList<PairedInfoStruct> &records);
    // Marks this player's own pairing up or down.
    void setOwnPairingStatus(HeartBeatState status);
    // Rebuilds the pairing table from the device list (addresses, own pairing up) and keeps it.
    const QList<PairedInfoStruct> &refreshPairedList();

    // The status of the entry at index when the table holds this player's pairing, else 0.
    int selfKeyStatus(int index) const;

    const QList<VYXDetail> &deviceList() const { return deviceList_; }
    const VYXDetail &ownDevice() const { return ownDevice_; }
    const QList<PairedInfoStruct> &pairedList() const { return pairedList_; }

private:
    QList<VYXDetail> deviceList_;
    VYXDetail ownDevice_;
    QList<PairedInfoStruct> pairedList_;
};
