/*
 * Builds one program's log file names and parses them back. Two anchored patterns, made from the
 * escaped program name, tell numbered names from unnumbered ones. numberOf turns a name into a
 * rank, and oldestFirst sorts by that rank, dropping names that match neither pattern.
 */
#include "logfilenames.h"

#include <algorithm>
#include <utility>

namespace {

// Matches the date and time as name() writes them, yyyy_MM_dd__hh_mm_ss; only the digit counts are
// checked.
const QString stamp = QStringLiteral("\\d{4}_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d");

} // namespace

// Escaping keeps dots or other regex characters in the program name literal; a number of at most
// 19 digits always fits in quint64.
LogFileNames::LogFileNames(const QString &program)
    : program(program),
      numbered(QRegularExpression::anchoredPattern(QRegularExpression::escape(program)
                                                   + QStringLiteral("_Log_(\\d{6,19})_") + stamp
                                                   + QStringLiteral("\\.txt"))),
      unnumbered(QRegularExpression::anchoredPattern(QRegularExpression::escape(program) + QStringLiteral("_Log_")
                                                     + stamp + QStringLiteral("\\.txt")))
{
}

QString LogFileNames::name(quint64 number, const QDateTime &started) const
{
    // The number is zero-padded to six digits and grows wider past 999999, which the pattern still
    // accepts: 42 gives 000042.
    return QStringLiteral("%1_Log_%2_%3__%4.txt")
        .arg(program)
        .arg(number, 6, 10, QLatin1Char('0'))
        .arg(started.date().toString(QStringLiteral("yyyy_MM_dd")),
             started.time().toString(QStringLiteral("hh_mm_ss")));
}

std::optional<quint64> LogFileNames::numberOf(const QString &fileName) const
{
    const QRegularExpressionMatch match = numbered.match(fileName);
    if (match.hasMatch()) {
        bool ok = false;
        const quint64 number = match.captured(1).toULongLong(&ok);
        // A numbered name carrying 0, as in _Log_000000_, is rejected, so that rank 0 belongs only
        // to unnumbered names.
        if (ok && number > 0)
            return number;
        return std::nullopt;
    }
    if (unnumbered.match(fileName).hasMatch())
        return 0;
    return std::nullopt;
}

QStringList LogFileNames::oldestFirst(const QStringList &fileNames) const
{
    // Unnumbered names among themselves by the time in them, which is all they have.
    QList<std::pair<quint64, QString>> ranked;
    for (const QString &fileName : fileNames) {
        if (const std::optional<quint64> number = numberOf(fileName))
            ranked.append({*number, fileName});
    }
    // Pairs sort by number and then by name, so ties such as the 0 of unnumbered names fall back
    // to their fixed-width stamp, which sorts as text in time order.
    std::sort(ranked.begin(), ranked.end());
    QStringList names;
    for (const auto &entry : std::as_const(ranked))
        names.append(entry.second);
    return names;
}
