#pragma once

#include <QMap>
#include <QMetaObject>
#include <Qt>

class QObject;

namespace src {

// The main controller's numbered signal connections. A string-signature
// connection that does not match fails only at run time, so each one is made
// through here: a failure is logged with its number, and what was made can be
// listed with its connection type.
class ConnectionTable
{
public:
    bool connect(int number, const QObject *sender, const char *signal, const QObject *receiver, const char *method,
                 Qt::ConnectionType type);

    // The connections that were made, by number, with the type each was made with.
    QMap<int, Qt::ConnectionType> made() const;

private:
    struct Made {
        QMetaObject::Connection connection;
        Qt::ConnectionType type;
    };
    QMap<int, Made> connections;
};

} // namespace src
