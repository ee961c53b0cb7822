/*
 * Reads the platform code: read runs the BIOS version command, and fromBiosVersionOutput splits
 * its output as a fixed line buffer would, keeping the first five bytes of the last piece.
 */
#include "platformcode.h"

#include "system/systemcommand.h"

#include <algorithm>

namespace platformcode {

namespace {
constexpr qsizetype lineBufferChars = 1023;
constexpr qsizetype codeLength = 5;
} // namespace

QByteArray fromBiosVersionOutput(const QByteArray &output)
{
    QByteArray lastPiece;
    qsizetype position = 0;
    while (position < output.size()) {
        const qsizetype newline = output.indexOf('\n', position);
        const qsizetype lineEnd = newline < 0 ? output.size() : newline + 1;
        // Long lines are split; for example, 1500 bytes with no newline give pieces of 1023 and
        // 477 bytes, and the code comes from the 477-byte piece.
        const qsizetype end = std::min(lineEnd, position + lineBufferChars);
        lastPiece = output.mid(position, end - position);
        position = end;
    }
    return lastPiece.left(codeLength);
}

QByteArray read()
{
    const systemcommand::Result result = systemcommand::run(QStringLiteral("dmidecode"),
                                                            {QStringLiteral("-s"), QStringLiteral("bios-version")});
    return fromBiosVersionOutput(result.standardOutput);
}

} // namespace platformcode
