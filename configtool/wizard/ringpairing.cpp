/*
 * Builds a run's ring from its list. Position i is backed up by i-1 and position 0 by the last
 * one, for 2 to 4 players. Outside that range both builders log a warning and return empty lists.
 */
#include "ringpairing.h"

#include <QDebug>

namespace ringpairing {

namespace {

constexpr int MIN_RING = 2;
constexpr int MAX_RING = 4;

// Whether every position of the list has a backup; logs the list that has none.
bool isRing(const QList<VYXData> &players)
{
    const int n = int(players.size());
    if (n >= MIN_RING && n <= MAX_RING)
        return true;
    qWarning("No redundant VYX for a list of [%d] VYX", n);
    return false;
}

QString oneLine(const QString &caption)
{
    QString line = caption;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace

int getRedandantVyx(int n, int i)
{
    if (n < MIN_RING || n > MAX_RING || i < 0 || i >= n)
        return -1;
    // Adding n keeps i = 0 from going negative; for n = 3, position 0 is backed by 2, 1 by 0, and
    // 2 by 1.
    return (i + n - 1) % n;
}

QList<PairedInfoStruct> pairTable(const QList<VYXData> &players)
{
    QList<PairedInfoStruct> table;
    if (!isRing(players))
        return table;
    const int n = int(players.size());
    for (int k = 0; k < n; ++k) {
        PairedInfoStruct pair;
        // Both keys are stored as UTF-8 bytes; other fields of the pair keep their defaults.
        pair.setPairedKey(players.at(getRedandantVyx(n, k)).getKey().toUtf8());
        pair.setSelfKey(players.at(k).getKey().toUtf8());
        table.append(pair);
    }
    return table;
}

QStringList summaryRows(const QList<VYXData> &players)
{
    QStringList rows;
    if (!isRing(players))
        return rows;
    const int n = int(players.size());
    // For two players captioned X and Y, the rows are X#Y and Y#X.
    for (int k = 0; k < n; ++k)
        rows << oneLine(players.at(k).topologyLabel) + QLatin1Char('#')
                    + oneLine(players.at(getRedandantVyx(n, k)).topologyLabel);
    return rows;
}

} // namespace ringpairing
