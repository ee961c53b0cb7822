#pragma once

#include "protocol/configtoolrecord.h"
#include "protocol/socketmessageformat.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

namespace ipc {

// The configuration tools as this player hears them, from the commands they send (each
// command carries its sender's address): the tool whose run the player is in, the tool that
// commanded it lately and the tool whose pair table and display ids it holds, for the
// player's announcements (ConfigToolRecord). And the end of a run whose tool fell silent: a
// player in the tool-running state that has taken no command of any tool for quietLimit
// leaves it (toolQuiet, logged), so a run abandoned by a tool that went away, or that stopped
// sending to a player it took for dead, leaves no player locked. Lives in the main thread;
// times are read from a monotonic clock, once a second.
class ConfigToolPresence : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds quietLimit{300};
    // A tool that sent a command within this long is at work on the player.
    static constexpr std::chrono::seconds commandingWindow{30};
    static constexpr int checkIntervalMs = 1000;
    static constexpr char quietText[] = "No command from a configuration tool for %d s: leaving the tool-running state";

    // toolRunning: the stored tool-running state (ConfigStatus 1); pairTableHeld: the player holds
    // a pair table, stored or handed over by a tool.
    ConfigToolPresence(std::function<bool()> toolRunning, std::function<bool()> pairTableHeld,
                       Clock clock = &std::chrono::steady_clock::now, QObject *parent = nullptr);

    // The tools as they stand: the record's address and key are the announcer's to fill in.
    ConfigToolRecord record() const { return current; }

Q_SIGNALS:
    // The record changed; also once at the first check. Looked at once a second.
    void recordChanged(ConfigToolRecord record);
    // No tool command for quietLimit while the tool-running state holds: the player leaves it.
    void toolQuiet();

public Q_SLOTS:
    // A command that reached the player; its ip field is the address of the tool that sent it.
    void noteCommand(ConfigSocketMessageFormatCommand command);
    // Ages what it knows and leaves a quiet run; every checkIntervalMs.
    void check();

private:
    void publish();

    const std::function<bool()> toolRunning;
    const std::function<bool()> pairTableHeld;
    const Clock clock;
    QTimer timer;
    std::chrono::steady_clock::time_point lastCommandAt; // of any tool; the service's start before the first
    quint32 runner = 0;                                  // sent the last state 8
    quint32 commander = 0;                               // sent the last command, within commandingWindow
    quint32 tables = 0;                                  // sent what the player holds as its pair table and display ids
    ConfigToolRecord current;                            // as last published
    bool published = false;
};

} // namespace ipc
