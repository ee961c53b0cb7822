#pragma once

#include "programdirectory.h"
#include "settings/xmlfiletype.h"

#include <QByteArray>
#include <QString>

// What a settings file holds after a store read or wrote it.
enum class After { Unchanged, Factory, Deleted, Absent, Rewritten };

// The recovery tables of the settings stores: one file in a state ("missing",
// "empty", "truncated", "schema-invalid", "valid") → what a read or a write
// returns, what the file holds afterwards, and whether a reboot was asked for.
namespace recoverytable {

struct Outcome {
    bool result;
    After after;
    bool reboot;
};

struct Case {
    bool write;
    XML_FILE_TYPE type;
    QString file; // the file put in the state: the data file, or a template beside it
    QString state;
    Outcome outcome;
};

void addColumns();
// A "read ..." and a "write ..." row.
void addRows(XML_FILE_TYPE type, const QString &file, const char *state, Outcome read, Outcome write);
// The current row of a test function whose data came from addColumns/addRows.
Case currentCase();

// Puts the file in the case's state and returns what it holds then.
QByteArray prepare(const ProgramDirectory &dir, const Case &row, const QByteArray &valid, const QByteArray &invalid);
// The file afterwards; a rewritten file must validate against the schema.
void verifyAfter(const ProgramDirectory &dir, const Case &row, const QByteArray &original, const QString &schemaPath);
// Whether "shutdown -r +1" was recorded (the fakes run detached).
void verifyReboot(bool expected);

} // namespace recoverytable
