// The configuration commands: what each step of the wizard queues for a player, the
// marks it leaves in the caller's record and the lines it logs. The queue is read off
// the wire: one flush tick sends every queued command, in order, to a fake player,
// followed by a marker command the test queues last.

#include "fakeplayer.h"
#include "logcapture.h"
#include "privatenetwork.h"
#include "vyxrecord.h"
#include "wirebytes.h"

#include "configuration/vyxconfigurationhandler.h"
#include "configuration/wizardcontroller.h"
#include "data/datametatypes.h"
#include "ipc/ipchandler.h"
#include "protocol/ipcmessageid.h"

#include <QTest>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>

using wirebytes::le;

namespace {

// The player listens here once initTestCase has added the address; dotted is how the handler
// writes it in its log lines.
const QHostAddress playerAddress(QStringLiteral("10.0.0.1"));
const QString dotted = playerAddress.toString();
// Queued after everything else; since the queue is sent in order, its arrival means every earlier
// command has arrived.
constexpr quint32 marker = 0x9000FFFF;

using Step = std::function<void(VyxConfigurationHandler &, VYXData &)>;

// "<name> <value>" per command: the int32 of port and state commands, the text of EDID
// commands, the payload size of the pair table.
QString describe(const FakePlayer::Command &command)
{
    // Reads the first four payload bytes as a qint32 in host byte order.
    const auto int32 = [&] {
        qint32 value = 0;
        std::memcpy(&value, command.payload.constData(), sizeof(value));
        return QString::number(value);
    };
    switch (command.messageId) {
    case MANAGE_HDMI_PORT: return QStringLiteral("port ") + int32();
    case CONFIGURATION_STATE: return QStringLiteral("state ") + int32();
    case PRIMARY_EDID: return QStringLiteral("primary ") + QString::fromUtf8(command.payload);
    case SECONDARY_EDID: return QStringLiteral("secondary ") + QString::fromUtf8(command.payload);
    case PAIRED_INFO: return QStringLiteral("pairs ") + QString::number(command.payload.size());
    // Unknown ids print in hex, so a failed comparison names the id that came.
    default: return QStringLiteral("id %1").arg(command.messageId, 0, 16);
    }
}

// Names the sent-marks in a fixed order; an empty string means none is set, matching the "" rows.
QString flags(const VYXData &vyx)
{
    QStringList set;
    if (vyx.persistentDisableMessageSent)
        set << QStringLiteral("disable");
    if (vyx.persistentEnableMessageSent)
        set << QStringLiteral("enable");
    if (vyx.connectPrimaryPortMessageSent)
        set << QStringLiteral("primary");
    if (vyx.disconnectSecondaryPortMessageSent)
        set << QStringLiteral("disconnect");
    if (vyx.getConnectSecondaryPortMessageSent())
        set << QStringLiteral("secondary");
    return set.join(QLatin1Char(' '));
}

// Three records built from two known keys and one 32-character key, so each key field is exactly
// 32 characters, as pairTableRecordsBackToBack checks.
QList<PairedInfoStruct> threePairs()
{
    return {vyxrecord::pairing(0, vyxrecord::keyB, vyxrecord::keyA, 0),
            vyxrecord::pairing(0, "22222222222222222222222222222222", vyxrecord::keyB, 0),
            vyxrecord::pairing(0, vyxrecord::keyA, "22222222222222222222222222222222", 0)};
}

} // namespace

// Needed so a Step can be a test data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Step)

class VyxConfigurationHandlerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commands_data();
    void commands();
    void pairTableRecordsBackToBack();
    void usesTheChannelCurrentAtTheCall();

private:
    // Everything queued on the current channel, in order, as the player receives it.
    QList<FakePlayer::Command> queuedCommands();

    std::unique_ptr<FakePlayer> player;
};

// The address is added before the player is made, because the player needs it; metatypes are
// registered before any tool data is queued.
void VyxConfigurationHandlerTest::initTestCase()
{
    tooldata::registerMetaTypes();
    QString error;
    QVERIFY2(FakePlayer::addAddress(playerAddress, &error), qPrintable(error));
    player = std::make_unique<FakePlayer>(playerAddress);
    QVERIFY(player->isValid());
    player->setSilent(true);
}

QList<FakePlayer::Command> VyxConfigurationHandlerTest::queuedCommands()
{
    // Looked up on every call, so the commands are read from whatever handler the controller holds
    // now.
    IPCHandler *channel = WizardController::getInst()->getHandler();
    ConfigSocketMessageFormatCommand end;
    end.ip = playerAddress.toIPv4Address();
    end.messageId = marker;
    channel->AddMessage(end);
    // Cleared before the flush, so only this flush's commands are returned.
    player->clearReceived();
    channel->sendAllMessageFromQueue();
    const auto endArrived = [this] {
        return !player->received().isEmpty() && player->received().last().messageId == marker;
    };
    // After ten seconds without the marker, the result is empty and the caller's comparison fails.
    if (!QTest::qWaitFor(endArrived, 10000))
        return {};
    QList<FakePlayer::Command> commands = player->received();
    // Drops the marker, leaving only what the step queued.
    commands.removeLast();
    return commands;
}

void VyxConfigurationHandlerTest::commands_data()
{
    // Port bits in the rows: 1 is the first port, 2 the second, 3 both, 0 none.
    QTest::addColumn<int>("ports");
    // The rows use 3 where persistent emulation is on and 1 where it is off.
    QTest::addColumn<int>("displayMode");
    QTest::addColumn<Step>("step");
    QTest::addColumn<int>("calls");
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QString>("flagsAfter");
    QTest::addColumn<QStringList>("logged");

    using H = VyxConfigurationHandler;
    const Step connectPrimary = [](H &h, VYXData &v) { h.ConnectPrimaryPort(v); };
    const Step disable = [](H &h, VYXData &v) { h.SendPersistentDisableMessage(v); };
    const Step enable = [](H &h, VYXData &v) { h.SendPersistentEnableMessage(v); };
    const Step disconnectSecond = [](H &h, VYXData &v) { h.DisconnectSecondaryPort(v); };
    const Step connectSecond = [](H &h, VYXData &v) { h.ConnectSecondaryPort(v); };
    const Step sameSecond = [](H &h, VYXData &v) { h.DisplayErrorMessage(v); };
    const Step state = [](H &h, VYXData &v) { h.updateVYXState(int(v.getIp()), TOOL_STARTED); };
    const Step primaryEdid = [](H &h, VYXData &v) {
        // The label has line breaks, a blank and a non-ASCII letter; the row expects breaks as
        // '_', the blank dropped and 'ä' kept.
        v.discoveryLabel = QStringLiteral("VYX-A:\nSp\u00e4t schicht\n(10.0.0.1)");
        h.UpdateEdid(v, PRIMARY, v.getDisplayId1());
    };
    const Step secondaryEdid = [](H &h, VYXData &v) { h.UpdateEdid(v, SECONDARY, QStringLiteral("DELL U2419H")); };
    // An empty EDID queues nothing but is still logged.
    const Step emptyEdid = [](H &h, VYXData &v) { h.UpdateEdid(v, PRIMARY, QString()); };
    const Step pairs = [](H &h, VYXData &v) { h.UpdateVyxPairTableMessage(int(v.getIp()), threePairs()); };
    const Step noPairs = [](H &h, VYXData &v) { h.UpdateVyxPairTableMessage(int(v.getIp()), {}); };

    // The expected log lines copy the handler's text exactly, double blanks and quotes included;
    // any change of wording fails these rows.
    const QString connectPrimaryLine = QStringLiteral("ConnectPrimary Port  Called for IP -  \"%1\"").arg(dotted);
    const auto stateLines = [](int state) {
        return QStringList{QStringLiteral("Setting MAVO ip[%1] State[%2]").arg(dotted).arg(state),
                           QStringLiteral("state sending to ip [%1] [%2]").arg(dotted).arg(state)};
    };
    const QString secondLine = QStringLiteral("Connect Seconday Message Sent To VYX ip[%1]").arg(dotted);

    // Ports 2, second only: connecting the first queues port 0, then state 1, and sets the primary
    // mark.
    QTest::newRow("primary port, second only connected")
        << 2 << 1 << connectPrimary << 1 << QStringList{"port 0", "state 1"} << "primary"
        << QStringList{connectPrimaryLine} + stateLines(1);
    // Called twice but queued once: the mark set by the first call stops the second.
    QTest::newRow("primary port, none connected, called twice")
        << 0 << 1 << connectPrimary << 2 << QStringList{"port 0", "state 1"} << "primary"
        << QStringList{connectPrimaryLine} + stateLines(1);
    // With bit 1 set the first port is already connected, so nothing is queued or logged.
    QTest::newRow("primary port, first connected")
        << 1 << 1 << connectPrimary << 1 << QStringList() << "" << QStringList();
    QTest::newRow("primary port, both connected")
        << 3 << 1 << connectPrimary << 1 << QStringList() << "" << QStringList();
    // Emulation on (mode 3): two calls queue port 3 and state 2 just once.
    QTest::newRow("disable persistent emulation, on")
        << 3 << 3 << disable << 2 << QStringList{"port 3", "state 2"} << "disable"
        << QStringList{QStringLiteral("Persistent Disable Mode  Called for IP -  \"%1\"").arg(dotted)} + stateLines(2);
    QTest::newRow("disable persistent emulation, off")
        << 3 << 1 << disable << 1 << QStringList() << "" << QStringList();
    QTest::newRow("enable persistent emulation, on") << 3 << 3 << enable << 1 << QStringList() << "" << QStringList();
    // The enable step acts only when emulation is off, the reverse of disable.
    QTest::newRow("enable persistent emulation, off")
        << 3 << 1 << enable << 2 << QStringList{"port 4", "state 7"} << "enable"
        << QStringList{QStringLiteral("PersistentEnableMode  Called for IP -  \"%1\"").arg(dotted)} + stateLines(7);
    QTest::newRow("disconnect second port, both connected")
        << 3 << 1 << disconnectSecond << 2 << QStringList{"port 2", "state 1"} << "disconnect"
        << QStringList{QStringLiteral("DisconnectSecondaryPort Port  Called for IP -  \"%1\"").arg(dotted)}
               + stateLines(1);
    QTest::newRow("disconnect second port, first only")
        << 1 << 1 << disconnectSecond << 1 << QStringList() << "" << QStringList();
    // Unlike the primary port, each of the two calls queues port 1 again.
    QTest::newRow("connect second port twice") << 1 << 1 << connectSecond << 2 << QStringList{"port 1", "port 1"}
                                               << "secondary" << QStringList{secondLine, secondLine};
    // Port 5 goes alone: no state command and no mark.
    QTest::newRow("second port on the same player")
        << 3 << 1 << sameSecond << 1 << QStringList{"port 5"} << ""
        << QStringList{QStringLiteral("Display SameVYXSecondartPortConnect Message MAVO ip[%1]").arg(dotted)};
    QTest::newRow("state") << 1 << 1 << state << 1 << QStringList{"state 8"} << "" << stateLines(8);
    QTest::newRow("primary EDID, non-ASCII host name")
        << 1 << 1 << primaryEdid << 1 << QStringList{"primary VYX-A:_Sp\u00e4tschicht_(10.0.0.1)"} << ""
        << QStringList{QStringLiteral("EDID Updating ip[%1] EDID[0][VYX-A:_Sp\u00e4tschicht_(10.0.0.1)]").arg(dotted)};
    QTest::newRow("secondary EDID") << 1 << 1 << secondaryEdid << 1 << QStringList{"secondary DELL U2419H"} << ""
                                    << QStringList{
                                           QStringLiteral("EDID Updating ip[%1] EDID[1][DELL U2419H]").arg(dotted)};
    QTest::newRow("empty EDID") << 1 << 1 << emptyEdid << 1 << QStringList() << ""
                                << QStringList{QStringLiteral("EDID Updating ip[%1] EDID[0][]").arg(dotted)};
    // 228 bytes are the three 76-byte records back to back.
    QTest::newRow("pair table") << 1 << 1 << pairs << 1 << QStringList{"pairs 228"} << ""
                                << QStringList{QStringLiteral("Setting MAVO IvyxpairedInfo for IP [%1] , paired info "
                                                              "size [3]")
                                                   .arg(dotted)};
    QTest::newRow("empty pair table") << 1 << 1 << noPairs << 1 << QStringList() << ""
                                      << QStringList{QStringLiteral("Setting MAVO IvyxpairedInfo for IP [%1] , "
                                                                    "paired info size [0]")
                                                         .arg(dotted)};
}

void VyxConfigurationHandlerTest::commands()
{
    QFETCH(int, ports);
    QFETCH(int, displayMode);
    QFETCH(Step, step);
    QFETCH(int, calls);
    QFETCH(QStringList, queued);
    QFETCH(QString, flagsAfter);
    QFETCH(QStringList, logged);

    // A fresh channel whose timer is stopped, so nothing leaves before queuedCommands flushes it.
    WizardController::getInst()->resetIPCSocket();
    WizardController::getInst()->getHandler()->findChild<QTimer *>()->stop();
    VYXData vyx(vyxrecord::make(vyxrecord::keyA, playerAddress.toIPv4Address(), {"E1"}, ports, displayMode));

    QStringList lines;
    {
        // Messages are read inside this scope, before the flush, so only the step's own lines are
        // compared.
        LogCapture log;
        // Repeated calls share one record, so marks set by the first call are seen by the next.
        for (int call = 0; call < calls; ++call)
            step(*VyxConfigurationHandler::getInst(), vyx);
        lines = LogCapture::messages();
    }
    QStringList sent;
    for (const FakePlayer::Command &command : queuedCommands())
        sent << describe(command);
    QCOMPARE(sent, queued);
    QCOMPARE(flags(vyx), flagsAfter);
    QCOMPARE(lines, logged);
}

// The payload is the records' own 76 bytes each: keys at offsets 8 and 41, ip and status 0.
void VyxConfigurationHandlerTest::pairTableRecordsBackToBack()
{
    // Same setup as commands(): a fresh channel with its timer stopped.
    WizardController::getInst()->resetIPCSocket();
    WizardController::getInst()->getHandler()->findChild<QTimer *>()->stop();
    const QList<PairedInfoStruct> pairs = threePairs();
    VyxConfigurationHandler::getInst()->UpdateVyxPairTableMessage(int(playerAddress.toIPv4Address()), pairs);
    const QList<FakePlayer::Command> commands = queuedCommands();
    QCOMPARE(commands.size(), 1);
    const QByteArray payload = commands.first().payload;
    // The 12 bytes that precede the payload plus 3 × 76 = 228 of payload.
    QCOMPARE(commands.first().datagram.size(), 12 + 228);
    for (int i = 0; i < 3; ++i) {
        const QByteArray record = payload.mid(76 * i, 76);
        // Two little-endian zero words fill the first 8 bytes.
        QCOMPARE(record.left(8), le(0) + le(0));
        // Each 33-byte key field is the 32 key characters plus a terminating NUL; the paired key
        // comes first. 74 bytes in all, then 2 zero bytes reach 76.
        QCOMPARE(record.mid(8, 33), QByteArray(pairs.at(i).PairedVYXKey, 32) + '\0');
        QCOMPARE(record.mid(41, 33), QByteArray(pairs.at(i).SelfVyxKey, 32) + '\0');
        QCOMPARE(record.mid(74), QByteArray(2, '\0'));
    }
}

// The connect goes on the first channel, which the reset then replaces; only port 5 from the
// second call arrives, so each call queues on the channel current at that moment.
void VyxConfigurationHandlerTest::usesTheChannelCurrentAtTheCall()
{
    WizardController *controller = WizardController::getInst();
    VYXData vyx(vyxrecord::make(vyxrecord::keyA, playerAddress.toIPv4Address(), {}, 1, 1));
    controller->resetIPCSocket();
    controller->getHandler()->findChild<QTimer *>()->stop();
    VyxConfigurationHandler::getInst()->ConnectSecondaryPort(vyx);
    controller->resetIPCSocket();
    controller->getHandler()->findChild<QTimer *>()->stop();
    VyxConfigurationHandler::getInst()->DisplayErrorMessage(vyx);
    const QList<FakePlayer::Command> commands = queuedCommands();
    QCOMPARE(commands.size(), 1);
    // Port 5 is the error step's command, as in the "second port on the same player" row.
    QCOMPARE(describe(commands.first()), QStringLiteral("port 5"));
}

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(VyxConfigurationHandlerTest)
#include "tst_vyxconfigurationhandler.moc"
