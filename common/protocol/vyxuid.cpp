#include "vyxuid.h"

#include <QCryptographicHash>
#include <QSysInfo>

#include <atomic>

QByteArray vyxUidOf(const QByteArray &machineUniqueId)
{
    const QByteArray key = QCryptographicHash::hash(machineUniqueId, QCryptographicHash::Md5).toHex();
    static std::atomic_bool emptyIdReported{false};
    if (machineUniqueId.isEmpty() && !emptyIdReported.exchange(true))
        qCritical("Machine unique id is empty: this device announces the key [%s], shared by every device without "
                  "one",
                  key.constData());
    return key;
}

QByteArray ownVyxUid()
{
    return vyxUidOf(QSysInfo::machineUniqueId());
}
