#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>

// What a program says on standard error (the journal, for the service) while its log lines
// cannot be written to the log file: a full or read-only disk, a file that could not be
// opened. The first lost line says so once, with the cause; after that one line per
// interval counts the lines lost. Warnings and errors, the lines a reader needs (a settings
// file that was not stored, say), go there themselves, at most maxPassedOn per interval.
// Not thread-safe: the logger calls it under its own lock.
class LostLinesReport
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Output = std::function<void(const QByteArray &text)>;

    static constexpr std::chrono::seconds defaultInterval{60};
    static constexpr int maxPassedOn = 50;

    explicit LostLinesReport(Output output, Clock clock = &std::chrono::steady_clock::now,
                             std::chrono::seconds interval = defaultInterval);

    // A line of that level could not be written to the file at path, for that cause.
    void lost(QtMsgType type, const QByteArray &line, const QString &path, const QString &cause);
    // A line reached the file at path again: ends the failure with the count of lines lost.
    void written(const QString &path);
    bool failing() const { return m_failing; }

private:
    void summarise(const QString &path, std::chrono::steady_clock::time_point now);

    const Output m_output;
    const Clock m_clock;
    const std::chrono::seconds m_interval;
    bool m_failing = false;
    QString m_cause;
    std::chrono::steady_clock::time_point m_intervalStart;
    qint64 m_lostInInterval = 0; // not yet counted in a summary
    qint64 m_lostInAll = 0;
    int m_passedOnInInterval = 0;
};
