#pragma once

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>

// Names of one program's log files: the program name, a number that grows with every
// file the program starts, and the local time the file was started at, as the wall
// clock said ("VeskMavoServices_Log_000042_2024_05_01__10_00_00.txt"). The number, not
// the time, orders the files: a clock stepped back (a player without a clock battery
// boots at 1970, an admin sets the time back) would make the newest file look oldest.
// Names of older releases, without a number, count as older than any numbered one.
class LogFileNames
{
public:
    explicit LogFileNames(const QString &program);

    // The name of the file with this number (1 and up), started at that time.
    QString name(quint64 number, const QDateTime &started) const;
    // The file's place in the order the program made its files: its number, 0 for a name
    // of an older release; nothing for a name that is not one of this program's.
    std::optional<quint64> numberOf(const QString &fileName) const;
    // This program's names among the given ones, oldest first; other names are left out.
    QStringList oldestFirst(const QStringList &fileNames) const;

private:
    QString program;
    QRegularExpression numbered;
    QRegularExpression unnumbered;
};
