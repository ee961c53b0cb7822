#pragma once

#include "data/vyxdata.h"

#include <QObject>
#include <QString>

class WalkNotice;
class WizardWalk;

// What ends a run before its end: a player whose ports or display mode change in a way
// the current phase does not allow, a player that stops acknowledging commands, and a
// player not heard for the bound of its step (SilentPlayerWatch). Each hides the notice,
// starts the wizard over (it is back on the discovery page before the box shows) and then
// shows a warning box, whose text is logged, until the user dismisses it. Once the run has
// ended (its summary page), a player that stops acknowledging is only logged: the summary
// names what it did not store.
class RunAbandonment : public QObject
{
    Q_OBJECT

public:
    RunAbandonment(WizardWalk &walk, WalkNotice &notice, QObject *parent = nullptr);

    // While a run goes on (from each Next on the discovery page to the next idle entry)
    // a hot plug shows its box; outside a run the test has no visible effect.
    void watchHotPlugs(bool watch);
    // From the first Next on, the command channel's give-up ends the run; one connection
    // for the life of the program.
    void watchSilentPlayers();

public Q_SLOTS:
    // The hot-plug test of an announcement that changed the player's ports or mode.
    void checkForPortStatus(VYXData &player);
    void ShowHotPlugPopup(VYXData vyxInfo);
    void VYXNotResponding(int ip);
    // The player (IPv4, host order) was not heard for seconds; rebooting: since the run asked it to reboot.
    void playerNotHeard(quint32 ip, int seconds, bool rebooting);

Q_SIGNALS:
    void notifyPortHotPlugged(VYXData vyxInfo);
    void startOver();

private:
    // Starts over, then shows the box modally.
    void abandon(const QString &title, const QString &text);

    WizardWalk &walk;
    WalkNotice &notice;
};
