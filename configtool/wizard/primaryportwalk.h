#pragma once

#include "data/vyxdata.h"

#include <QList>
#include <QObject>

class WalkNotice;
class WizardWalk;

// The primary port checks of a run: every chosen player must have persistent display
// emulation off, its first HDMI port cabled and its second free. The players are walked in
// configuration-list order; a player that fails a check gets one corrective command per
// walk and stays current until its announcements show the fix. The checks read the
// current player and move the walk on by emitting the machine's triggers; the window's
// entry slots and its timer slot call them.
class PrimaryPortWalk : public QObject
{
    Q_OBJECT

public:
    PrimaryPortWalk(WizardWalk &walk, WalkNotice &notice, QObject *parent = nullptr);

    // The run begins (discovery page's Next): the players become the configuration list,
    // each is told the tool started, in order, and the first becomes current.
    void begin(const QList<VYXData> &players);

    // Process-wide: set at start, by every fault and when the confirm box is shown; the
    // first complete walk therefore always leads to a second. A start-over keeps it.
    static bool firsttimeconfigcheck;

    void persistentCheck();
    void hdmi1Check();
    void hdmi2Check();
    // One tick: the current player is matched (by trimmed key) against every entry in list
    // order and checked from its freshest record, so a player the walk moves on to is
    // checked in the same pass.
    void timeout();
    // Clears the three one-shot marks of the primary checks for every player.
    void checkConfiguration();
    // The confirm box: ticked pauses the walk; unticked restarts it from the first player.
    void confirmChanged(bool ticked);
    // The primary page's Next: state 3 and the primary EDID to every player, in list order.
    void primaryNext();

Q_SIGNALS:
    void checkforHDMI1Connected();
    void checkforHDMI2Disconnected();
    void checkPersistentDisplay();
    void changeToPrimaryPortState();
    void notifyUpdateUI(QList<VYXData> players, int currentIndex);
    // The confirm box and its label shown or hidden.
    void confirmBoxVisible(bool visible);
    void primaryNextEnabled(bool enabled);

private:
    // A failed check: the fault is remembered, the confirm box hidden, the command applied
    // to the current player's entry.
    void correct(void (*command)(VYXData &));
    // A silent player is not checked (logged): its last announcement may be all that is left
    // of it. The walk stays on it.
    bool currentIsSilent() const;

    WizardWalk &walk;
    WalkNotice &notice;
};
