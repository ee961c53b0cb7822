/*
 * Keeps the failure state for one log file. lost() opens a failure on its first call or when the
 * cause changes, and counts every line. summarise() closes an interval with one count line.
 * written() ends the failure with the total and resets the counts. All text goes out through
 * m_output, and the time comes only from m_clock.
 */
#include "lostlinesreport.h"

#include <utility>

LostLinesReport::LostLinesReport(Output output, Clock clock, std::chrono::seconds interval)
    : m_output(std::move(output)), m_clock(std::move(clock)), m_interval(interval)
{
}

void LostLinesReport::lost(QtMsgType type, const QByteArray &line, const QString &path, const QString &cause)
{
    const std::chrono::steady_clock::time_point now = m_clock();
    // A new cause is a new failure: the old cause's interval gets its summary first, and then the
    // announcement names the new cause.
    if (!m_failing || cause != m_cause) {
        if (m_failing)
            summarise(path, now);
        m_failing = true;
        m_cause = cause;
        m_intervalStart = now;
        m_passedOnInInterval = 0;
        m_output(QStringLiteral("Log file %1 not written: %2; warnings and errors go to standard error until it "
                                "can be written again\n")
                     .arg(path, cause)
                     .toUtf8());
    } else if (now - m_intervalStart >= m_interval) {
        summarise(path, now);
    }
    ++m_lostInInterval;
    ++m_lostInAll;
    // Debug and info lines are only counted. With maxPassedOn at 50, the 51st warning of an
    // interval is counted but not passed on until the next interval starts.
    if (type != QtDebugMsg && type != QtInfoMsg && m_passedOnInInterval < maxPassedOn) {
        ++m_passedOnInInterval;
        m_output(line);
    }
}

void LostLinesReport::written(const QString &path)
{
    if (!m_failing)
        return;
    m_output(QStringLiteral("Log file %1 written again: %2 log lines were lost\n")
                 .arg(path, QString::number(m_lostInAll))
                 .toUtf8());
    m_failing = false;
    m_cause.clear();
    m_lostInInterval = 0;
    m_lostInAll = 0;
}

void LostLinesReport::summarise(const QString &path, std::chrono::steady_clock::time_point now)
{
    if (m_lostInInterval > 0) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - m_intervalStart).count();
        m_output(QStringLiteral("%1 log lines not written to %2 in the last %3 s: %4\n")
                     .arg(QString::number(m_lostInInterval), path, QString::number(qlonglong(seconds)), m_cause)
                     .toUtf8());
    }
    m_intervalStart = now;
    m_lostInInterval = 0;
    m_passedOnInInterval = 0;
}
