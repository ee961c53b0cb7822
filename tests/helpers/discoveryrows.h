#pragma once

#include "data/vyxdata.h"
#include "vyxrecord.h"

#include <QAbstractItemModel>
#include <QList>

// Players for the discovery table's tests, and what the table shows of them.
namespace discoveryrows {

// Player N: key N in 32 digits, address 10.43.21.(10 + N).
inline VYXData player(int number, const QString &name)
{
    VYXData record;
    record.setKey(QStringLiteral("%1").arg(number, 32, 10, QLatin1Char('0')));
    record.setIp(vyxrecord::ipv4(QStringLiteral("10.43.21.%1").arg(10 + number)));
    record.setSystemName(name);
    return record;
}

// The rows whose box is ticked.
inline QList<int> tickedRows(const QAbstractItemModel &model)
{
    QList<int> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.index(row, 0).data().toInt() != 0)
            rows << row;
    }
    return rows;
}

} // namespace discoveryrows
