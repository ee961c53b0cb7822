// Other configuration tools at work on the LAN, as the players' tool records name them: the
// warning the person is told, by tool, its players in order; this tool's own records and a
// tool that only left its tables behind warn of nothing, nor does a host the discovery table
// does not list; what was heard stands for 10 s on a clock of the test's.

#include "discovery/toolpresencewatch.h"
#include "protocol/metatypes.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>

namespace {

quint32 address(int last)
{
    return QHostAddress(QStringLiteral("10.0.0.%1").arg(last)).toIPv4Address();
}

const quint32 thisTool = address(9);

bool everyoneListed(quint32)
{
    return true;
}

// Player `player` (address 10.0.0.<player>) names the tools.
ConfigToolRecord record(int player, quint32 running, quint32 commanding, quint32 tables = 0)
{
    ConfigToolRecord made;
    made.ip = address(player);
    made.runningTool = running;
    made.commandingTool = commanding;
    made.tablesTool = tables;
    return made;
}

} // namespace

class TestToolPresenceWatch : public QObject
{
    Q_OBJECT

    std::chrono::steady_clock::time_point now{};

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }

    void warnsOfOtherToolsOnly()
    {
        ToolPresenceWatch watch([] { return QList<quint32>{thisTool}; }, &everyoneListed, [this] { return now; });
        QSignalSpy changed(&watch, &ToolPresenceWatch::warningChanged);
        watch.hear(record(11, thisTool, thisTool, address(8)));
        QCOMPARE(watch.warning(), QString());
        QCOMPARE(changed.size(), 0);

        watch.hear(record(12, address(8), thisTool));
        watch.hear(record(11, thisTool, address(8)));
        watch.hear(record(102, 0, address(7)));
        const QString warning = QStringLiteral(
            "Another configuration tool (10.0.0.7) is configuring VYX 10.0.0.102; Another configuration tool "
            "(10.0.0.8) is configuring VYX 10.0.0.11, 10.0.0.12: configure the VYXs from one tool at a time");
        QCOMPARE(watch.warning(), warning);
        QCOMPARE(changed.last().first().toString(), warning);
        QCOMPARE(watch.otherToolsAtWork().size(), 3);

        // A player whose record names only this tool again no longer counts.
        watch.hear(record(102, thisTool, thisTool));
        QCOMPARE(watch.warning(),
                 QStringLiteral("Another configuration tool (10.0.0.8) is configuring VYX 10.0.0.11, 10.0.0.12: "
                                "configure the VYXs from one tool at a time"));
    }

    // Any host can send a player's tool record from its own address: only the players the table
    // lists count, and a player that loses its row no longer does.
    void warnsOnlyOfListedPlayers()
    {
        QList<quint32> listed{address(11)};
        ToolPresenceWatch watch([] { return QList<quint32>{thisTool}; },
                                [&listed](quint32 player) { return listed.contains(player); }, [this] { return now; });
        QSignalSpy changed(&watch, &ToolPresenceWatch::warningChanged);
        watch.hear(record(200, address(8), address(8)));
        QCOMPARE(watch.warning(), QString());
        QCOMPARE(changed.size(), 0);

        watch.hear(record(11, address(8), address(8)));
        QCOMPARE(watch.warning(), QStringLiteral("Another configuration tool (10.0.0.8) is configuring VYX 10.0.0.11: "
                                                 "configure the VYXs from one tool at a time"));
        listed.clear();
        QVERIFY(changed.wait(10000));
        QCOMPARE(watch.warning(), QString());
    }

    // A sighting stands for 10 s after it was heard, then the warning goes by itself.
    void aSightingLastsTenSeconds()
    {
        ToolPresenceWatch watch([] { return QList<quint32>{thisTool}; }, &everyoneListed, [this] { return now; });
        QSignalSpy changed(&watch, &ToolPresenceWatch::warningChanged);
        watch.hear(record(11, address(8), address(8)));
        QCOMPARE(changed.size(), 1);
        now += ToolPresenceWatch::holdFor;
        QVERIFY(!changed.wait(2 * ToolPresenceWatch::checkIntervalMs + 500));
        now += std::chrono::milliseconds(1);
        QVERIFY(changed.wait(10000));
        QCOMPARE(changed.last().first().toString(), QString());
        QVERIFY(watch.otherToolsAtWork().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestToolPresenceWatch)
#include "tst_toolpresencewatch.moc"
