#pragma once

#include <QList>
#include <QMap>
#include <QMetaObject>
#include <Qt>

class QObject;

namespace src {

// The main controller's numbered signal connections. A string-signature
// connection that does not match fails only at run time, so each one is made
// through here: a failure is logged with its number, and what was made can be
// listed.
class ConnectionTable
{
public:
    bool connect(int number, const QObject *sender, const char *signal, const QObject *receiver, const char *method,
                 Qt::ConnectionType type);

    // Numbers of the connections that were made, in ascending order.
    QList<int> made() const;

private:
    QMap<int, QMetaObject::Connection> connections;
};

} // namespace src
