#pragma once

#include <QByteArray>
#include <QString>

// Texts that a display reports about itself (EDID name and serial) are shown,
// never interpreted: only printable ASCII survives, and without the characters
// that would let a label take the text for markup.
namespace displaytext {

QString plain(const QByteArray &bytes);

} // namespace displaytext
