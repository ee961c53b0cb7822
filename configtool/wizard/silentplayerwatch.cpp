/*
 * Once started, polls the walk's players every checkIntervalMs; at the first one silent for at
 * least its bound, it stops and emits playerNotResponding.
 */
#include "silentplayerwatch.h"

#include "wizardwalk.h"

#include <QHostAddress>

SilentPlayerWatch::SilentPlayerWatch(WizardWalk &walk, QObject *parent) : QObject(parent), walk(walk)
{
    timer.setInterval(checkIntervalMs);
    connect(&timer, &QTimer::timeout, this, &SilentPlayerWatch::check);
}

void SilentPlayerWatch::start()
{
    timer.start();
}

void SilentPlayerWatch::stop()
{
    timer.stop();
}

bool SilentPlayerWatch::isRebooting(const VYXData &entry) const
{
    if (entry.getKey() != walk.currentPlayer().getKey())
        return false;
    // In PersistentCheck the player is rebooting once the disable message went out; in
    // PersistentEnable, once the enable message went out and until the player reads back
    // persistent display mode.
    switch (walk.currentState()) {
    case WizardState::PersistentCheck: return entry.persistentDisableMessageSent;
    case WizardState::PersistentEnable:
        return entry.persistentEnableMessageSent && entry.getDisplayMode() != DISPLAY_MODE_PERSISTENT;
    default: return false;
    }
}

void SilentPlayerWatch::check()
{
    for (const VYXData &entry : walk.configurationList()) {
        const std::optional<std::chrono::milliseconds> silence = walk.silenceOf(entry);
        const bool rebooting = isRebooting(entry);
        const std::chrono::seconds bound = rebooting ? rebootBound : notRespondingAfter;
        // Players with no silence value are skipped; reaching the bound exactly fires, e.g. at 50
        // s for a player that is not rebooting.
        if (!silence || *silence < bound)
            continue;
        qWarning("VYX [%s] not heard for %lld s%s", qUtf8Printable(QHostAddress(entry.getIp()).toString()),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(*silence).count()),
                 rebooting ? " since it was asked to reboot" : "");
        // Stopping first makes one signal per start; players later in the list are not looked at.
        stop();
        Q_EMIT playerNotResponding(entry.getIp(), int(bound.count()), rebooting);
        return;
    }
}
