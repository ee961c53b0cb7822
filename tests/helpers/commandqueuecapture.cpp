/*
 * Captures the wizard's command queue on the wire. Silent fake players are set up at the given
 * addresses; take then appends a marker command for each player, flushes the queue and waits until
 * every player has its marker. Commands are then gathered by sequence number, which both orders
 * them and drops repeats, and anything at or below the previous take's highest number is skipped.
 */
#include "commandqueuecapture.h"

#include "patience.h"

#include "configuration/wizardcontroller.h"
#include "ipc/ipchandler.h"
#include "protocol/ipcmessageid.h"

#include <QTest>

#include <algorithm>
#include <cstring>
#include <map>

namespace {

constexpr quint32 marker = 0x9000FFFF;

QString describe(const FakePlayer::Command &command)
{
    qint32 value = 0;
    // Reads up to the first four payload bytes into a zeroed value, so a shorter payload fills
    // only part of it.
    std::memcpy(&value, command.payload.constData(), std::min<size_t>(sizeof(value), command.payload.size()));
    switch (command.messageId) {
    case MANAGE_HDMI_PORT: return QStringLiteral("port %1").arg(value);
    case CONFIGURATION_STATE: return QStringLiteral("state %1").arg(value);
    case PRIMARY_EDID: return QStringLiteral("primary ") + QString::fromUtf8(command.payload);
    case SECONDARY_EDID: return QStringLiteral("secondary ") + QString::fromUtf8(command.payload);
    case PAIRED_INFO: return QStringLiteral("pairs %1").arg(command.payload.size());
    default: return QStringLiteral("id %1").arg(command.messageId, 0, 16);
    }
}

} // namespace

CommandQueueCapture::CommandQueueCapture(const QList<QHostAddress> &players)
{
    for (const QHostAddress &address : players) {
        // A failed address stops construction and sets problem, and the players made so far are
        // kept.
        if (!FakePlayer::addAddress(address, &problem)) {
            valid = false;
            return;
        }
        auto fake = std::make_unique<FakePlayer>(address);
        fake->setSilent(true);
        valid = valid && fake->isValid();
        fakes.push_back(std::move(fake));
    }
}

CommandQueueCapture::~CommandQueueCapture() = default;

void CommandQueueCapture::setAnswering(bool answering)
{
    for (const auto &fake : fakes)
        fake->setSilent(!answering);
}

QStringList CommandQueueCapture::take()
{
    IPCHandler *channel = WizardController::getInst()->getHandler();
    for (const auto &fake : fakes) {
        ConfigSocketMessageFormatCommand end;
        // Each marker goes to its own player's address, and the player's record is cleared before
        // the flush so that only this flush is counted.
        end.ip = fake->address().toIPv4Address();
        end.messageId = marker;
        channel->AddMessage(end);
        fake->clearReceived();
    }
    channel->sendAllMessageFromQueue();
    const auto allEnded = [this] {
        return std::all_of(fakes.begin(), fakes.end(), [](const auto &fake) {
            return std::any_of(fake->received().begin(), fake->received().end(),
                               [](const FakePlayer::Command &c) { return c.messageId == marker; });
        });
    };
    // The queue is dropped whether or not the markers arrived, so a failed take still leaves the
    // channel empty.
    const bool arrived = QTest::qWaitFor(allEnded, patience::busyMachineMs);
    channel->pubClearP2POnStartover();
    if (!arrived) {
        problem = QStringLiteral("the flush did not reach every fake player");
        return {};
    }
    // The channel's own tick may have sent its head once more: one line per sequence number.
    std::map<quint32, QString> bySequence;
    for (const auto &fake : fakes) {
        for (const FakePlayer::Command &command : fake->received()) {
            // A repeat of an earlier head may still arrive late from the channel's own tick.
            if (command.messageId != marker && (!taken || command.seqId > lastTaken))
                bySequence.emplace(command.seqId, fake->address().toString() + QLatin1Char(' ') + describe(command));
        }
    }
    QStringList lines;
    for (const auto &entry : bySequence)
        lines << entry.second;
    for (const auto &fake : fakes) {
        for (const FakePlayer::Command &command : fake->received()) {
            // Counts markers too, so in the next take a late repeat of anything sent here, for
            // example sequence 5 after a highest of 7, is left out.
            lastTaken = taken ? std::max(lastTaken, command.seqId) : command.seqId;
            taken = true;
        }
    }
    return lines;
}
