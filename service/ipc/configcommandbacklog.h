#pragma once

#include "protocol/socketmessageformat.h"

#include <QElapsedTimer>
#include <QObject>

#include <atomic>

namespace ipc {

// Bounds the configuration-tool commands between the endpoint's thread and the main
// thread, which also re-arms the watchdog. A command goes on while fewer than
// `capacity` earlier ones wait for the main thread; one beyond that is dropped before
// it is acknowledged, so the tool sends it again. Drops are logged at most once a
// second, with their count. Lives in the main thread.
class ConfigCommandBacklog : public QObject
{
    Q_OBJECT

public:
    static constexpr int defaultCapacity = 32;
    static constexpr int dropLogIntervalMs = 1000;

    explicit ConfigCommandBacklog(int capacity = defaultCapacity, QObject *parent = nullptr);

    // Commands let through whose work in the main thread is not done yet. Any thread.
    int waiting() const;

Q_SIGNALS:
    // A command let through, in the caller's thread (the endpoint's).
    void admitted(ConfigSocketMessageFormatCommand command);

public Q_SLOTS:
    // Called in the endpoint's thread through a direct connection.
    void admit(ConfigSocketMessageFormatCommand command);

private:
    void logDrop(const ConfigSocketMessageFormatCommand &command);

    const int capacity;
    std::atomic<int> inMainThread{0};
    // The endpoint thread's own.
    int droppedSinceLog = 0;
    QElapsedTimer sinceDropLog;
};

} // namespace ipc
