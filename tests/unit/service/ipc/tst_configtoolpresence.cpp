// What a player announces of the configuration tools that command it (the tool whose run it
// is in, the tool that commanded it lately, the tool whose tables it holds, and whether it
// holds a pair table at all), and the end of
// a run whose tool fell silent: on a clock of the test's, with the tool-running state as the
// test sets it.

#include "messagecapture.h"

#include "ipc/configtoolpresence.h"
#include "protocol/configurationstates.h"
#include "protocol/ipcmessageid.h"
#include "protocol/metatypes.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>

namespace {

const quint32 toolA = QHostAddress(QStringLiteral("10.1.0.8")).toIPv4Address();
const quint32 toolB = QHostAddress(QStringLiteral("10.1.0.9")).toIPv4Address();

ConfigSocketMessageFormatCommand command(quint32 from, quint32 messageId, qint32 value = 0)
{
    ConfigSocketMessageFormatCommand made;
    made.ip = from;
    made.messageId = messageId;
    made.data = QByteArray(reinterpret_cast<const char *>(&value), sizeof(value));
    return made;
}

ConfigSocketMessageFormatCommand state(quint32 from, MAVO_STATE value)
{
    return command(from, CONFIGURATION_STATE, value);
}

ConfigToolRecord tools(quint32 running, quint32 commanding, quint32 tables)
{
    ConfigToolRecord record;
    record.runningTool = running;
    record.commandingTool = commanding;
    record.tablesTool = tables;
    return record;
}

QString text(const ConfigToolRecord &record)
{
    return QStringLiteral("running %1, commanding %2, tables %3")
        .arg(QHostAddress(record.runningTool).toString(), QHostAddress(record.commandingTool).toString(),
             QHostAddress(record.tablesTool).toString());
}

} // namespace

class TestConfigToolPresence : public QObject
{
    Q_OBJECT

    std::chrono::steady_clock::time_point now{};
    bool running = false;
    bool tableHeld = false;

    std::unique_ptr<ipc::ConfigToolPresence> makePresence()
    {
        return std::make_unique<ipc::ConfigToolPresence>([this] { return running; }, [this] { return tableHeld; },
                                                         [this] { return now; });
    }

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }
    void init()
    {
        now = {};
        running = false;
        tableHeld = false;
    }

    // The record follows the commands: a start names its tool as the run's, until the run
    // ends (whoever ends it); every command names its sender as the commanding tool, for 30 s;
    // the pair table, display ids, a start, a reset and "not configured" name the tool whose
    // tables the player holds, the port actions and the other states do not.
    void recordFollowsTheCommands()
    {
        const auto presence = makePresence();
        QSignalSpy changed(presence.get(), &ipc::ConfigToolPresence::recordChanged);
        presence->noteCommand(state(toolA, TOOL_STARTED));
        running = true;
        presence->check();
        QCOMPARE(text(presence->record()), text(tools(toolA, toolA, toolA)));
        const QList<std::pair<ConfigSocketMessageFormatCommand, ConfigToolRecord>> steps{
            {command(toolB, PRIMARY_EDID), tools(toolA, toolB, toolB)},
            {command(toolA, MANAGE_HDMI_PORT, WAIT_SECOND_PORT_CONNECTED), tools(toolA, toolA, toolB)},
            {command(toolA, SECONDARY_EDID), tools(toolA, toolA, toolA)},
            {state(toolB, PORT_CHECK), tools(toolA, toolB, toolA)},
            {state(toolB, NOT_CONFIGURED), tools(toolA, toolB, toolB)},
            {command(toolA, PAIRED_INFO), tools(toolA, toolA, toolA)},
            {state(toolB, RESET_TO_UNCONFIGURED), tools(toolA, toolB, toolB)},
            {state(toolB, TOOL_STARTED), tools(toolB, toolB, toolB)},
        };
        for (const auto &[sent, expected] : steps) {
            presence->noteCommand(sent);
            QCOMPARE(text(presence->record()), text(expected));
            QCOMPARE(text(changed.last().first().value<ConfigToolRecord>()), text(expected));
        }
        presence->noteCommand(state(toolA, TOOL_STOPPED));
        running = false;
        presence->check();
        QCOMPARE(text(presence->record()), text(tools(0, toolA, toolB)));
        now += ipc::ConfigToolPresence::commandingWindow;
        presence->check();
        QCOMPARE(text(presence->record()), text(tools(0, toolA, toolB)));
        now += std::chrono::milliseconds(1);
        presence->check();
        QCOMPARE(text(presence->record()), text(tools(0, 0, toolB)));
        const qsizetype published = changed.size();
        presence->check();
        QCOMPARE(changed.size(), published);
        // Whether the player holds a pair table goes with the record too.
        QCOMPARE(presence->record().pairTableHeld, 0);
        tableHeld = true;
        presence->check();
        QCOMPARE(changed.last().first().value<ConfigToolRecord>().pairTableHeld, 1);
    }

    // A player in the tool-running state that hears no tool command for 300 s leaves it, once,
    // and says so; every command, whatever it is, starts the 300 s again.
    void aQuietRunEndsAfter300Seconds()
    {
        running = true;
        const auto presence = makePresence();
        QSignalSpy quiet(presence.get(), &ipc::ConfigToolPresence::toolQuiet);
        MessageCapture log;
        now += ipc::ConfigToolPresence::quietLimit - std::chrono::seconds(1);
        presence->check();
        presence->noteCommand(command(toolA, MANAGE_HDMI_PORT, TOOL_STOPPING));
        now += ipc::ConfigToolPresence::quietLimit - std::chrono::milliseconds(1);
        presence->check();
        QCOMPARE(quiet.size(), 0);
        now += std::chrono::milliseconds(1);
        presence->check();
        QCOMPARE(quiet.size(), 1);
        QVERIFY(log.contains(
            QStringLiteral("No command from a configuration tool for 300 s: leaving the tool-running state")));
        presence->check();
        QCOMPARE(quiet.size(), 1);
        QCOMPARE(presence->record().runningTool, 0u);
    }

    // Outside a run, silence is nothing to end.
    void noRunNothingToEnd()
    {
        const auto presence = makePresence();
        QSignalSpy quiet(presence.get(), &ipc::ConfigToolPresence::toolQuiet);
        now += 10 * ipc::ConfigToolPresence::quietLimit;
        presence->check();
        QCOMPARE(quiet.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestConfigToolPresence)
#include "tst_configtoolpresence.moc"
