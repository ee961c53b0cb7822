#pragma once

#include "data/vyxdata.h"

#include <QObject>

class WizardWalk;

// The second-port walk of a run: the players are cabled in a ring, each player's second
// HDMI port to the display of the player after it. For each player in turn its service is
// asked to show the connect instruction; once the player before it (its backup) announces
// both ports, the backup is given the player's display as its secondary EDID, both get
// their states and the walk moves on. When every player announces both ports the walk
// hands over to the display-emulation step. The window's entry slots and its timer slot
// call it; the window moves the timer from the walk's tick to the next step when
// signalEDID2Configured is emitted.
class SecondaryPortWalk : public QObject
{
    Q_OBJECT

public:
    explicit SecondaryPortWalk(WizardWalk &walk, QObject *parent = nullptr);

    // The primary displays are known: straight on to the ring walk.
    void edid1Entry();
    // The walk starts at the first player: connect instruction and port-check state.
    void edid2Entry();
    // One tick of the wizard timer.
    void tick();

Q_SIGNALS:
    void signalEDID1Configured();
    // Every player announces both ports; the walk state is already the next step's.
    void signalEDID2Configured();

private:
    // The backup announces both ports at the primary-display stage: it gets the current
    // player's display, both their states, and the next player becomes current. False when
    // the walk wrapped to the first player, which ends the tick.
    bool pairWithBackup(VYXData backup);
    // The next player becomes current; past the last the walk wraps to the first player
    // and false tells that the tick ends there.
    bool advance();
    // Whether every player announces both ports; if so, the step after the walk begins.
    void completeWhenAllCabled();

    WizardWalk &walk;
};
