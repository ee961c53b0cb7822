#include "vyxdetail.h"

#include "protocol/fixedfield.h"

VYXDetail VYXDetail::fromDevice(const ConfigVYXDetail &device)
{
    VYXDetail detail;
    detail.ipv4 = qint32(device.ip);
    fixedfield::copyTruncated(detail.uniqueId, device.keyText());
    for (const QByteArray &edid : device.edidList) {
        // The decoded text never exceeds its slot; the rest of the slot is zero.
        QByteArray slot = edid.left(EDID_SLOT_SIZE);
        slot.append(EDID_SLOT_SIZE - slot.size(), '\0');
        detail.edidList.append(slot);
    }
    return detail;
}

QByteArray VYXDetail::uniqueIdText() const
{
    return fixedfield::text(uniqueId);
}
