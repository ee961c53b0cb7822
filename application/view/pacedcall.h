#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

// Runs an action at most once per interval, and always after the last request: the first
// request of a quiet spell runs it at once, those that follow within the interval run it
// once when the interval ends. For work that only the latest request decides (drawing the
// latest list), so a flood of requests costs a few runs a second. Used in one thread.
class PacedCall
{
public:
    PacedCall(std::chrono::milliseconds interval, std::function<void()> action);
    PacedCall(const PacedCall &) = delete;
    PacedCall &operator=(const PacedCall &) = delete;

    void request();

private:
    void run();

    std::function<void()> action;
    QTimer interval;
    bool pending = false; // a request came within the interval
};
