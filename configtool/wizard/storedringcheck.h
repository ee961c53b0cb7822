#pragma once

#include "data/vyxdata.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>

class WalkNotice;
class WizardWalk;

// The last look at the players before the summary of a run: each player's latest
// announcement must carry the display ids it was given, its own first and then that of
// the player it backs up in the ring (the display on its second port), and the fully
// configured state that follows its pair table. A player's reboot can lose what it had
// not yet stored; the summary then names it instead of calling the run complete.
// Reads the walk's configuration list (merged announcements) at once and every
// checkIntervalMs until every player shows it all or the bound has passed on the
// monotonic clock it is given; the wizard's notice says meanwhile what it waits for.
// GUI thread.
class StoredRingCheck : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr int checkIntervalMs = 1000;
    static constexpr std::chrono::milliseconds defaultBound{30000};

    StoredRingCheck(WizardWalk &walk, WalkNotice &notice, Clock clock = &std::chrono::steady_clock::now,
                    std::chrono::milliseconds bound = defaultBound, QObject *parent = nullptr);

    // The players of the ring (in run order) whose announcement lacks any of it, each as
    // "<name> <address>" ("VYX-A 10.1.2.3").
    static QStringList playersNotStored(const QList<VYXData> &players);
    // The summary page's line for one of them.
    static QString notStoredLine(const QString &player);
    // The notice while the check waits.
    QString checkingLine() const;

public Q_SLOTS:
    // Starts (or starts again) the look at the current configuration list.
    void start();
    // A run started over: nothing is reported.
    void stop();

Q_SIGNALS:
    // Once per start: the players that did not show what they stored (empty: all did).
    void finished(QStringList notStored);

private:
    void check();

    WizardWalk &walk;
    WalkNotice &notice;
    const Clock clock;
    const std::chrono::milliseconds bound;
    QTimer timer;
    std::chrono::steady_clock::time_point startedAt;
};
