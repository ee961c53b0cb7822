#pragma once

#include <QStringList>

#include <atomic>
#include <memory>

class QThread;

// Reads files again and again on a thread of its own, as the other program does
// while a store rewrites them, and counts every read that was not a whole XML
// document (missing, empty, cut short).
class ConcurrentReader
{
public:
    explicit ConcurrentReader(const QStringList &paths);
    ~ConcurrentReader();
    ConcurrentReader(const ConcurrentReader &) = delete;
    ConcurrentReader &operator=(const ConcurrentReader &) = delete;

    // Ends the reading; returns false when the thread did not end in time.
    bool stop();
    int reads() const { return reads_; }
    int badReads() const { return badReads_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> reads_{0};
    std::atomic<int> badReads_{0};
    std::unique_ptr<QThread> thread_;
};
