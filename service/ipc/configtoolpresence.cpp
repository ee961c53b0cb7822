#include "configtoolpresence.h"

#include "protocol/configurationstates.h"
#include "protocol/ipcmessageid.h"
#include "protocol/ipcpayloads.h"

#include <optional>
#include <utility>

namespace ipc {

namespace {

std::optional<qint32> stateOf(const ConfigSocketMessageFormatCommand &command)
{
    if (command.messageId != CONFIGURATION_STATE)
        return std::nullopt;
    return wire::fromBytes<qint32>(command.data);
}

// After these the player holds the sender's pair table or display ids, or none at all.
bool setsTables(const ConfigSocketMessageFormatCommand &command, std::optional<qint32> state)
{
    switch (command.messageId) {
    case PAIRED_INFO:
    case PRIMARY_EDID:
    case SECONDARY_EDID: return true;
    default: return state == TOOL_STARTED || state == NOT_CONFIGURED || state == RESET_TO_UNCONFIGURED;
    }
}

} // namespace

ConfigToolPresence::ConfigToolPresence(std::function<bool()> toolRunning, std::function<bool()> pairTableHeld,
                                       Clock clock, QObject *parent)
    : QObject(parent),
      toolRunning(std::move(toolRunning)),
      pairTableHeld(std::move(pairTableHeld)),
      clock(std::move(clock)),
      lastCommandAt(this->clock())
{
    timer.setInterval(checkIntervalMs);
    connect(&timer, &QTimer::timeout, this, &ConfigToolPresence::check);
    timer.start();
}

void ConfigToolPresence::noteCommand(ConfigSocketMessageFormatCommand command)
{
    lastCommandAt = clock();
    const std::optional<qint32> state = stateOf(command);
    commander = command.ip;
    if (state == TOOL_STARTED)
        runner = command.ip;
    if (setsTables(command, state))
        tables = command.ip;
    publish();
}

void ConfigToolPresence::check()
{
    const auto now = clock();
    if (now - lastCommandAt > commandingWindow)
        commander = 0;
    if (toolRunning() && now - lastCommandAt >= quietLimit) {
        qInfo(quietText, int(quietLimit.count()));
        // Once a quiet period, however the state is left.
        lastCommandAt = now;
        runner = 0;
        Q_EMIT toolQuiet();
    }
    publish();
}

void ConfigToolPresence::publish()
{
    ConfigToolRecord next;
    // The run's tool only while the run holds: a stop or a reset ends it, whoever sent it.
    next.runningTool = toolRunning() ? runner : 0;
    next.commandingTool = commander;
    next.tablesTool = tables;
    next.pairTableHeld = pairTableHeld() ? 1 : 0;
    if (published && next == current)
        return;
    current = next;
    published = true;
    Q_EMIT recordChanged(current);
}

} // namespace ipc
