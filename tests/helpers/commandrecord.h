#pragma once

#include <QString>
#include <QStringList>

// The lines the recording fakes of platform/fakebin wrote for this test
// ("<program> <arguments>"), read from $VESK_FAKEBIN_LOG.
class CommandRecord
{
public:
    static QString path();
    static void clear();
    static QStringList lines();
    // Waits up to timeoutMs for a line equal to the given one (the fakes run detached).
    static bool waitFor(const QString &line, int timeoutMs = 10000);
    // Waits the given time and reports whether the line appeared.
    static bool appearsWithin(const QString &line, int timeoutMs);
};
