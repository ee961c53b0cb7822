#include "otheraccountslog.h"

namespace appMonitor {

void OtherAccountsLog::report(const QHash<QByteArray, int> &leftOut)
{
    const auto now = std::chrono::steady_clock::now();
    QHash<QByteArray, Line> lines;
    for (auto program = leftOut.cbegin(); program != leftOut.cend(); ++program) {
        const auto last = lines_.constFind(program.key());
        Line line = last == lines_.cend() ? Line{0, now - interval} : last.value();
        // None left out is not worth a line; a number that comes back is not news.
        if (program.value() != 0 && program.value() != line.count && now - line.written >= interval) {
            qWarning("Application [%s]: processes of that name run by other accounts, left out: %d",
                     program.key().constData(), program.value());
            line = {program.value(), now};
        }
        lines.insert(program.key(), line);
    }
    lines_.swap(lines);
}

} // namespace appMonitor
