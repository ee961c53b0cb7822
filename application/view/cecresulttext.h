#pragma once

#include "protocol/wmirecords.h"

#include <QList>
#include <QString>

#include <optional>

// The texts of the HDMI-CEC diagnostic page, computed from command results.
namespace cecresulttext {

// The commands the page offers, in the combo box's order, with the method each invokes.
struct CecCommand {
    QString text;
    int method;
};
const QList<CecCommand> &commands();
// The method of a command text (exact comparison); none for an unknown text.
std::optional<int> methodOf(const QString &commandText);

// The text for a result's exit code; "Reserved" for codes without one.
QString errorText(int exitCode);

// The 256-byte result as 18 lines: column header, rule, sixteen rows of sixteen bytes.
QString hexDump(const wmi_output_t &data);

// "HDMI_p1,HDMI_p2" for ports 1 and 2.
QString portListText(const QList<int> &ports);

} // namespace cecresulttext
