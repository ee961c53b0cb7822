/*
 * Holds the page's device list, its own device and its pairing table, and hands each change of the
 * table to the pairing rules, storing the result in place of the old table. refreshPairedList,
 * setOwnPairingStatus and selfKeyStatus all read the own device that setDeviceList last found.
 */
#include "failoverpagedata.h"

#include "failoverpage/pairingrules.h"

void FailoverPageData::setDeviceList(const QList<VYXDetail> &devices, quint32 ownAddress)
{
    deviceList_ = devices;
    if (const std::optional<VYXDetail> own = failoverpage::findOwnDevice(devices, ownAddress))
        ownDevice_ = *own;
}

void FailoverPageData::mergeHeartBeatRecords(const QList<PairedInfoStruct> &records)
{
    pairedList_ = failoverpage::mergeHeartBeatRecords(pairedList_, records);
}

void FailoverPageData::setOwnPairingStatus(HeartBeatState status)
{
    pairedList_ = failoverpage::setOwnPairingStatus(pairedList_, ownDevice_, status);
}

const QList<PairedInfoStruct> &FailoverPageData::refreshPairedList()
{
    pairedList_ = failoverpage::updatePairedVYXInfo(pairedList_, deviceList_, ownDevice_);
    return pairedList_;
}

int FailoverPageData::selfKeyStatus(int index) const
{
    return failoverpage::getSelfVYXKeyStatus(pairedList_, index, ownDevice_);
}
