#pragma once

#include "data/vyxdata.h"

#include "protocol/configtoolrecord.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

class WalkNotice;
class WizardWalk;

// The last look at the players before the summary of a run. A player stored the run when it
// acknowledged the last command of the run's end (its pair table and final states go before
// it, one at a time), and then announced itself with all of it: the display ids it was given,
// its own first and then that of the player it backs up in the ring (the display on its second
// port), the fully configured state, and this tool as the one whose pair table and display ids
// it holds; and when no other configuration tool was at work on it meanwhile. A player's
// reboot can lose what it had not yet stored, a dead player acknowledges nothing, another
// tool's commands replace this one's: the summary then names the player instead of calling
// the run complete. Looks at once, at every acknowledgement, announcement and tool record of a
// run player, and every checkIntervalMs, until every player stored it or the bound has passed
// on the monotonic clock it is given; the wizard's notice says meanwhile what it waits for.
// GUI thread.
class StoredRingCheck : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Whether an address (IPv4, host order) is this tool's own.
    using OwnAddress = std::function<bool(quint32)>;
    static constexpr int checkIntervalMs = 1000;
    static constexpr std::chrono::milliseconds defaultBound{30000};

    // What the look found: one line per player that did not store the run, and those players
    // (IPv4, host order); both empty when every player stored it.
    struct Outcome {
        QStringList lines;
        QList<quint32> players;
    };

    StoredRingCheck(WizardWalk &walk, WalkNotice &notice, OwnAddress ownTool,
                    Clock clock = &std::chrono::steady_clock::now, std::chrono::milliseconds bound = defaultBound,
                    QObject *parent = nullptr);

    // The players of the ring (in run order) whose announcement lacks the display ids or the
    // state, each as "<name> <address>" ("VYX-A 10.1.2.3").
    static QStringList playersNotStored(const QList<VYXData> &players);
    // The summary page's line for one of them, and for a player another tool was at work on.
    static QString notStoredLine(const QString &player);
    static QString otherToolLine(const QString &player, quint32 tool);
    // The notice while the check waits.
    QString checkingLine() const;

public Q_SLOTS:
    // Starts (or starts again) the look at the current configuration list; lastCommands holds
    // the sequence number of the last command of the run's end for each player's address.
    void start(const QHash<quint32, quint32> &lastCommands);
    // A run started over: nothing is reported.
    void stop();

    // What the players said meanwhile: an acknowledgement of the command channel, an
    // announcement of a run player (as the walk merged it), a tool record.
    void acknowledged(quint32 ip, quint32 messageId, quint32 seqId);
    void announced(const VYXData &player);
    void toolRecordHeard(const ConfigToolRecord &record);

Q_SIGNALS:
    // Once per start.
    void finished(StoredRingCheck::Outcome outcome);

private:
    // What one player showed since the look started.
    struct Progress {
        quint32 lastCommand = 0;
        bool acknowledged = false;   // the last command of the run's end
        bool announcedSince = false; // announced itself after that
        bool recordSince = false;    // and its tool record
        quint32 tablesTool = 0;      // the tool whose tables that record names
        quint32 otherTool = 0;       // another tool at work on it during the look, 0 none
    };

    void check();
    bool hasStored(const Progress &progress) const;
    void report(const QList<VYXData> &players, const Outcome &outcome);

    WizardWalk &walk;
    WalkNotice &notice;
    const OwnAddress ownTool;
    const Clock clock;
    const std::chrono::milliseconds bound;
    QTimer timer;
    std::chrono::steady_clock::time_point startedAt;
    QHash<quint32, Progress> progress; // by player address
};

Q_DECLARE_METATYPE(StoredRingCheck::Outcome)
