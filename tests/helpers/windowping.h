#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

// Asks a window's program over and over whether it still answers, as a window manager
// does: a _NET_WM_PING sent to the window comes back on the root window once the
// program's GUI thread has handled it, so the round trip is the time that thread took to
// get to an X event. The answer goes only to the client that redirects the root
// window's children, so while pinging this is the X server's window manager, a minimal
// one: it maps and configures every window as asked. One ping in flight at a time, from
// a thread and an X connection of its own, so the test's own event loop may block
// meanwhile.
class WindowPing
{
public:
    // Round trips in milliseconds, in the order sent.
    struct Record {
        QList<double> answeredMs;
        double unansweredMs = 0; // the age of a ping still in flight when stopped; 0 when none

        // The answer time that the share of answered pings took at most (0.5 the median).
        double percentile(double share) const;
        double median() const { return percentile(0.5); }
        double max() const; // the unanswered one included
        QString summary() const;
    };

    WindowPing() = default;
    ~WindowPing();
    WindowPing(const WindowPing &) = delete;
    WindowPing &operator=(const WindowPing &) = delete;

    // Connects to $DISPLAY and starts pinging the window, one ping every `pause` after the
    // last answer; false with the reason when the X server cannot be reached or another
    // client manages its windows.
    bool start(qulonglong window, QString *error, std::chrono::milliseconds pause = std::chrono::milliseconds(20));
    // Stops and returns what was measured since start().
    Record stop();
    // Pings answered so far; readable while the pings go on.
    int answered() const { return answeredCount; }

private:
    void run(qulonglong window, std::chrono::milliseconds pause);

    struct Connection;
    Connection *x = nullptr;
    std::thread pinger;
    std::atomic<bool> stopping{false};
    std::atomic<int> answeredCount{0};
    Record record; // written by the pinger thread until it is joined
};
