#pragma once

#include "patience.h"

#include <QString>
#include <QStringList>

// The lines the recording fakes of platform/fakebin wrote for this test
// ("<program> <arguments>"), read from $VESK_FAKEBIN_LOG. The product starts the
// fakes detached and returns once they run; they are found by that variable in
// their environment.
class CommandRecord
{
public:
    static QString path();
    // Empties the record once the fakes still writing to it have ended, so that no late
    // line of an earlier step lands in the next one.
    static void clear();
    static QStringList lines();
    // Waits up to timeoutMs for a line equal to the given one (the fakes run detached).
    static bool waitFor(const QString &line, int timeoutMs = patience::busyMachineMs);
    // Waits until every fake started for this record has ended, then tells whether the
    // line was recorded: the answer does not depend on how fast the fakes are.
    static bool recordedOnceDone(const QString &line);
    // Waits (up to timeoutMs) until no fake writing to this record runs; false at the time-out.
    static bool settle(int timeoutMs = patience::busyMachineMs);
};
