// Which announcements abandon a run, phase by phase, and the lines the decision logs.

#include "logcapture.h"
#include "vyxrecord.h"

#include "wizard/hotplugrule.h"

#include <QTest>

using hotplugrule::Phase;

// Registers the Phase enum with Qt's meta-type system. Without it, addColumn<Phase> and
// QFETCH(Phase, ...) would not compile.
Q_DECLARE_METATYPE(Phase)

class HotPlugRuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rule_data();
    void rule();
};

void HotPlugRuleTest::rule_data()
{
    QTest::addColumn<Phase>("phase");
    QTest::addColumn<int>("ports");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("abandons");
    QTest::addColumn<QStringList>("log");

    // This address must match the record built in rule(), because every expected log line names
    // it.
    const QString ip = QStringLiteral("192.168.1.21");
    // Builds the line expected in the RingWalk phase before any decision is logged. It carries the
    // state the player announced, so a row at state 2 expects "... current State :: 2".
    const auto walkLine = [&](int state) {
        return QStringLiteral("Hot plug for IP :: %1 current State :: %2").arg(ip).arg(state);
    };

    // Outside a watched phase even a full rewiring (ports 2, mode 3) keeps the run and logs
    // nothing.
    QTest::newRow("primary checks: any change") << Phase::Unwatched << 2 << 3 << 0 << false << QStringList();
    QTest::newRow("primary displays: unchanged wiring") << Phase::PrimaryEdid << 1 << 1 << 0 << false << QStringList();
    // A mode of 0 counts as not yet read, so it is not taken as a change from mode 1.
    QTest::newRow("primary displays: mode not read yet") << Phase::PrimaryEdid << 1 << 0 << 0 << false << QStringList();
    QTest::newRow("primary displays: second port plugged")
        << Phase::PrimaryEdid << 3 << 1 << 0 << true << QStringList{"Hot plug 1 :: " + ip};
    QTest::newRow("primary displays: first port pulled")
        << Phase::PrimaryEdid << 0 << 1 << 0 << true << QStringList{"Hot plug 1 :: " + ip};
    QTest::newRow("primary displays: emulation on")
        << Phase::PrimaryEdid << 1 << 3 << 0 << true << QStringList{"Hot plug 1 :: " + ip};
    // The same wiring that abandons in the row above is let through once the player announces
    // state 3 or later.
    QTest::newRow("primary displays: player already further")
        << Phase::PrimaryEdid << 3 << 1 << 3 << false << QStringList();
    // In the walk, ports 3 at state 1 is still accepted. The walk line is logged even when nothing
    // is abandoned.
    QTest::newRow("walk: second port plugged at port check")
        << Phase::RingWalk << 3 << 1 << 1 << false << QStringList{walkLine(1)};
    QTest::newRow("walk: first port pulled")
        << Phase::RingWalk << 2 << 1 << 1 << true << QStringList{"Hot plug 2 :: " + ip};
    QTest::newRow("walk: no port") << Phase::RingWalk << 0 << 3 << 6 << true << QStringList{"Hot plug 2 :: " + ip};
    QTest::newRow("walk: first port only at port check")
        << Phase::RingWalk << 1 << 1 << 1 << false << QStringList{walkLine(1)};
    QTest::newRow("walk: first port only after emulation off")
        << Phase::RingWalk << 1 << 1 << 2 << false << QStringList{walkLine(2)};
    // For states 3 to 7, ports 1 with mode 3 abandons. Two lines are logged, the walk line first
    // and then "Hot plug 3".
    for (int state = 3; state <= 7; ++state)
        QTest::addRow("walk: second port pulled at state %d", state)
            << Phase::RingWalk << 1 << 3 << state << true << QStringList{walkLine(state), "Hot plug 3 :: " + ip};
    // The same ports and mode at state 8 keep the run.
    QTest::newRow("walk: second port pulled at tool started")
        << Phase::RingWalk << 1 << 1 << 8 << false << QStringList{walkLine(8)};
    QTest::newRow("walk: emulation switched on, both ports")
        << Phase::RingWalk << 3 << 3 << 7 << false << QStringList{walkLine(7)};
}

void HotPlugRuleTest::rule()
{
    QFETCH(Phase, phase);
    QFETCH(int, ports);
    QFETCH(int, mode);
    QFETCH(int, state);
    QFETCH(bool, abandons);
    QFETCH(QStringList, log);

    // Only ports, mode and state vary between rows. The key, address and display are fixed.
    const VYXData player(
        vyxrecord::make(vyxrecord::keyB, vyxrecord::ipv4("192.168.1.21"), {"EDID-B"}, ports, mode, state));
    // The capture starts just before the call, so its messages hold only what abandonsRun logged,
    // in order.
    LogCapture capture;
    QCOMPARE(hotplugrule::abandonsRun(phase, player), abandons);
    QCOMPARE(capture.messages(), log);
}

QTEST_GUILESS_MAIN(HotPlugRuleTest)
#include "tst_hotplugrule.moc"
