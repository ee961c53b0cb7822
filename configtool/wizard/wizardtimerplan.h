#pragma once

class QTimer;

// The intervals of the one wizard timer and how a phase starts it: the primary checks
// repeat every 3000 ms, the second-port walk and the display-emulation step every 2000 ms.
// A phase that only resumes the timer keeps the interval its phase set.
class WizardTimerPlan
{
public:
    static constexpr int constructionIntervalMs = 1000;
    static constexpr int primaryIntervalMs = 3000;
    static constexpr int secondaryIntervalMs = 2000;

    // Starts a stopped timer with its last interval; a running one is left alone.
    static void startIfStopped(QTimer &timer);
    // Starts a stopped timer with the given interval; a running one keeps its own.
    static void startIfStopped(QTimer &timer, int intervalMs);
};
