/*
 * Derives this machine's VyxUid. It takes the first listed file whose first 32 bytes are
 * hexadecimal and hashes that id with MD5 into 32 hexadecimal characters.
 */
#include "vyxuid.h"

#include <QCryptographicHash>
#include <QFile>

#include <atomic>

namespace {

constexpr int idLength = 32; // 128 bits, hexadecimal

bool isHexadecimal(const QByteArray &text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

} // namespace

QByteArray machineUniqueIdFrom(const QStringList &files)
{
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // Only 32 bytes are read, so a trailing newline after the id does not matter; a shorter
        // file is skipped.
        const QByteArray id = file.read(idLength);
        if (id.size() == idLength && isHexadecimal(id))
            return id;
    }
    return {};
}

QByteArray vyxUidOf(const QByteArray &machineUniqueId)
{
    const QByteArray key = QCryptographicHash::hash(machineUniqueId, QCryptographicHash::Md5).toHex();
    static std::atomic_bool emptyIdReported{false};
    // exchange sets the flag and returns its old value in one step, so only the first empty id in
    // the process is logged, even across threads.
    if (machineUniqueId.isEmpty() && !emptyIdReported.exchange(true))
        qCritical("Machine unique id is empty (%s: none holds one; systemd-machine-id-setup makes one): this device "
                  "announces the key [%s], shared by every device without one",
                  qUtf8Printable(machineIdFiles.join(QStringLiteral(", "))), key.constData());
    return key;
}

QByteArray ownVyxUid()
{
    return vyxUidOf(machineUniqueIdFrom(machineIdFiles));
}
