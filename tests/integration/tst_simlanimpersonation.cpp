// Who speaks for a player, on the simulated LAN of scripts/simlan: a configured pair runs as
// real services, and a third host that forges nothing announces the partner's key from its
// own address for a minute, as often as a player announces itself; neither player takes a
// display over, and the players keep each other where they are. A player that really moves to
// a new address (as with a new lease) is followed: its backup finds it at the new address and
// still takes its display over when it falls silent.

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "protocol/ledrecords.h"

#include <QRegularExpression>
#include <QTest>

using namespace simlanplayer;

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);

// The player's device list as its local application gets it: "address key" per entry.
QStringList devices(const SimLan &lan, const SimLanNode &player)
{
    static const QRegularExpression line(QStringLiteral("^device ip=(\\S+) key=(\\S+) "));
    QStringList entries;
    for (const QString &text : deviceListLines(lan, player, probe)) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            entries << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }
    return entries;
}

QString entry(const QString &address, const SimLanNode &player)
{
    return address + QLatin1Char(' ') + keyOf(player);
}

// Whether the player holds the display of the player it backs up: its last switch went to port 2.
bool holdsTheDisplay(const SimLanNode &player, qint64 afterNs)
{
    const QList<qint64> taken = switchesTo(player, 2, afterNs);
    const QList<qint64> given = switchesTo(player, 1, afterNs);
    return !taken.isEmpty() && (given.isEmpty() || given.last() < taken.last());
}

} // namespace

class TestSimLanImpersonation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void aStrangerAnnouncingThePartnersKeyMovesNoDisplay()
    {
        SimLan lan(2, 1, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &partner = lan.players().at(1);
        const SimLanNode &stranger = lan.bareNodes().at(0);

        // Announced as the partner announces itself (its two displays), from the stranger's address.
        const qint64 startNs = monotonicNs();
        const auto impostor = lan.startAsNode(stranger, probe,
                                              {QStringLiteral("impersonate"), QStringLiteral("60"), keyOf(partner),
                                               displayId(partner), displayId(first)});
        QVERIFY(impostor->waitForStarted());
        QVERIFY(impostor->waitForFinished(120000));
        QCOMPARE(impostor->exitCode(), 0);

        for (const SimLanNode &player : lan.players())
            QVERIFY2(switchesTo(player, 2, startNs).isEmpty(),
                     qPrintable(QStringLiteral("player %1 took a display over").arg(player.index)));
        QCOMPARE(heartbeatLed(first), int(LED_NORMAL));
        QCOMPARE(heartbeatLed(partner), int(LED_NORMAL));
        QCOMPARE(devices(lan, first), (QStringList{entry(first.address, first), entry(partner.address, partner)}));
        const QString log = serviceLog(first);
        const QString refused = QStringLiteral("Announcement of [%1] came from [%2], while vyx ip[%3] announces it; "
                                               "refused")
                                    .arg(keyOf(partner), stranger.address, partner.address);
        // Logged at the bounded rate: the first in full, then a count every 10 s.
        const qsizetype refusals = log.count(refused);
        QVERIFY2(refusals >= 1 && refusals <= 8, qPrintable(QString::number(refusals)));
        QVERIFY(!log.contains(QStringLiteral("not from the address the player announces")));
        QVERIFY(lan.stop());
    }

    void aPlayerThatMovesIsFollowed()
    {
        SimLan lan(2, 0, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &moving = lan.players().at(0);
        const SimLanNode &backup = lan.players().at(1);

        const QString newAddress = QStringLiteral("10.43.21.22");
        const qint64 movedNs = monotonicNs();
        lan.runAsNode(moving, QStringLiteral("ip"), {"addr", "del", moving.address + "/24", "dev", "enp1s0"});
        lan.runAsNode(moving, QStringLiteral("ip"), {"addr", "add", newAddress + "/24", "dev", "enp1s0"});

        // Its old address falls silent, so its backup follows it to the new one and counts its
        // heartbeats from there. (The backup may take the display for a moment meanwhile: it
        // hears no heartbeat it may count for some seconds.)
        QTRY_COMPARE_WITH_TIMEOUT(devices(lan, backup),
                                  (QStringList{entry(backup.address, backup), entry(newAddress, moving)}),
                                  patience::busyMachineMs);
        QTRY_VERIFY_WITH_TIMEOUT(!holdsTheDisplay(backup, movedNs) && heartbeatLed(backup) == LED_NORMAL,
                                 patience::busyMachineMs);
        QTest::qWait(15000);
        QVERIFY(!holdsTheDisplay(backup, movedNs));
        QCOMPARE(heartbeatLed(backup), int(LED_NORMAL));

        // Silent at its new address: its backup takes the display over, and gives it back.
        Silenced silent(moving);
        QTRY_VERIFY_WITH_TIMEOUT(holdsTheDisplay(backup, silent.atNs), patience::busyMachineMs);
        const qint64 resumedNs = silent.resume();
        QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 1, resumedNs).isEmpty(), patience::busyMachineMs);
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanImpersonation)
#include "tst_simlanimpersonation.moc"
