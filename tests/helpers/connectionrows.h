#pragma once

#include <QByteArray>
#include <QObject>

#include <vector>

// Signal/slot connections written as a table, in the string form the service's main
// controller uses, for the connections a test makes to its own stand-ins.
struct ConnectionRow {
    QObject *from;
    const char *signal;
    QObject *to;
    const char *slot;
    Qt::ConnectionType type;
};

// Makes every connection; on the first that cannot be made, names its signal in *failed
// and returns false.
inline bool connectRows(const std::vector<ConnectionRow> &rows, QByteArray *failed)
{
    for (const ConnectionRow &row : rows) {
        if (!QObject::connect(row.from, row.signal, row.to, row.slot, row.type)) {
            *failed = row.signal;
            return false;
        }
    }
    return true;
}
