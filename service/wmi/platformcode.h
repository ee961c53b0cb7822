#pragma once

#include <QByteArray>

// The platform code: the first five bytes of the last line that
// "dmidecode -s bios-version" prints.
namespace platformcode {

// The code within the command's output. Lines are taken as a 1024-byte line buffer
// takes them (at most 1023 bytes at a time); a line end within the first five bytes
// stays part of the code, so a short last line matches no platform. Empty when there
// is no output.
QByteArray fromBiosVersionOutput(const QByteArray &output);

// Runs the command (by name, without a shell) and returns the code; empty when it
// cannot run or prints nothing.
QByteArray read();

} // namespace platformcode
