#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Texts from outside, as the desktop programs show them: a host name or display string that a
// LAN host announces, what a display reports about itself. Shown, never interpreted: one line
// of printable text, so no sender can push a row's real address to another line, reverse it,
// or hide characters in it.
namespace displaytext {

// Each run of line breaks and other white-space controls (CR, LF, tab, U+0085, U+2028, U+2029)
// becomes one blank; every other control character, every format character (the bidirectional
// marks, embeddings, overrides and isolates, zero-width characters, the byte-order mark), and
// private-use and unassigned code points are removed. A broken UTF-16 sequence shows as U+FFFD.
QString oneLine(QStringView text);

// What a display reports about itself (EDID name and serial), byte for byte: only printable
// ASCII survives (so one line), without the characters that would let a label take the text
// for markup.
QString plain(const QByteArray &bytes);

} // namespace displaytext
