#pragma once

#include "data/vyxdata.h"

#include "protocol/failoverrecords.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

class WalkNotice;
class WizardWalk;

// The last step of a run: persistent display emulation is switched on player by player
// (each player's service reboots it), then every player receives the pair table of the
// ring and its final states, and the run ends on the summary page. Runs on entry and on
// every tick of the wizard timer; each step handles the current player only.
class PersistentEnableStep : public QObject
{
    Q_OBJECT

public:
    PersistentEnableStep(WizardWalk &walk, WalkNotice &notice, QObject *parent = nullptr);

    void step();

    // What the end of the last run sent and showed; emptied by clear().
    QList<PairedInfoStruct> pairTable() const { return pairs; }
    QStringList summaryRows() const { return rows; }
    // The sequence number of each player's last command of the run's end, by its address.
    QHash<quint32, quint32> finalCommands() const { return lastCommands; }
    void clear();

Q_SIGNALS:
    // Every player is configured: the window shows the summary page with the final
    // topology (the summary rows are ready). The timer still runs.
    void summaryReady();
    void configurationCompleted();
    void signalSetVYXListUnderConfig(QList<VYXData> players);

private:
    void finish();

    WizardWalk &walk;
    WalkNotice &notice;
    QList<PairedInfoStruct> pairs;
    QStringList rows;
    QHash<quint32, quint32> lastCommands;
};
