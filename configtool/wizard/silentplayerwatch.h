#pragma once

#include "data/vyxdata.h"

#include <QObject>
#include <QTimer>

#include <chrono>

class WizardWalk;

// The players of a run as the walks hear them: one that has not announced itself for the
// bound of the step it is at ends the run (playerNotResponding), whether or not a command
// waits for it. The bound is notRespondingAfter, or rebootBound for the player the run asked
// to reboot (for display emulation) until it is heard back. Looks once a second from the
// first Next to the end of the run, on the clock of the walk's roster. GUI thread.
class SilentPlayerWatch : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::seconds notRespondingAfter{50};
    static constexpr std::chrono::seconds rebootBound{180};
    static constexpr int checkIntervalMs = 1000;

    explicit SilentPlayerWatch(WizardWalk &walk, QObject *parent = nullptr);

    void start();
    void stop();
    bool isWatching() const { return timer.isActive(); }

    // Whether the run waits for the player to come back from a reboot it asked for: the
    // current player of a display-emulation step whose command has gone out.
    bool isRebooting(const VYXData &entry) const;

Q_SIGNALS:
    // The player (IPv4, host order) was silent for the bound (in seconds); the watch stops.
    void playerNotResponding(quint32 ip, int boundSeconds, bool rebooting);

private:
    void check();

    WizardWalk &walk;
    QTimer timer;
};
