#include "commandrecord.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

QString CommandRecord::path()
{
    return qEnvironmentVariable("VESK_FAKEBIN_LOG");
}

void CommandRecord::clear()
{
    QFile::remove(path());
}

QStringList CommandRecord::lines()
{
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool CommandRecord::waitFor(const QString &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!lines().contains(line)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool CommandRecord::appearsWithin(const QString &line, int timeoutMs)
{
    QThread::msleep(timeoutMs);
    return lines().contains(line);
}
