/*
 * Makes string-signature Qt connections, logging each failure and recording each connection that
 * was made under its number, with its type.
 */
#include "connectiontable.h"

#include <QDebug>
#include <QObject>

namespace src {

bool ConnectionTable::connect(int number, const QObject *sender, const char *signal, const QObject *receiver,
                              const char *method, Qt::ConnectionType type)
{
    const QMetaObject::Connection connection = QObject::connect(sender, signal, receiver, method, type);
    if (!connection) {
        // +1 skips the code character that the SIGNAL and SLOT macros put in front of the
        // signature.
        qCritical("Connection %d failed: %s -> %s", number, signal + 1, method + 1);
        return false;
    }
    // A repeated number replaces the recorded entry, while the earlier connection itself stays
    // live.
    connections.insert(number, {connection, type});
    return true;
}

QMap<int, Qt::ConnectionType> ConnectionTable::made() const
{
    QMap<int, Qt::ConnectionType> types;
    for (auto it = connections.cbegin(); it != connections.cend(); ++it)
        types.insert(it.key(), it->type);
    return types;
}

} // namespace src
