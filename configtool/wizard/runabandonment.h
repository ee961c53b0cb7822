#pragma once

#include "data/vyxdata.h"

#include <QObject>
#include <QString>

class WalkNotice;
class WizardWalk;

// What ends a run before its end: a player whose ports or display mode change in a way
// the current phase does not allow, or a player that stops acknowledging commands. Both
// hide the notice, start the wizard over (it is back on the discovery page before the box
// shows) and then show a warning box until the user dismisses it.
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

Q_SIGNALS:
    void notifyPortHotPlugged(VYXData vyxInfo);
    void startOver();

private:
    // Starts over, then shows the box modally.
    void abandon(const QString &title, const QString &text);

    WizardWalk &walk;
    WalkNotice &notice;
};
