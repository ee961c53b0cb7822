// A host of the simulated LAN with many addresses of its own, forging nothing, announces
// itself from each of them in turn with a key never heard before, 500 times a second, while
// player 1 of a configured pair restarts. Player 1's device list fills with the host's keys,
// one row per address, mostly before its partner is heard again (on a busy machine the
// partner's first announcement can come first); either way the partner has its place in
// the full list, player 1 sends it heartbeats again, so the partner does not keep player
// 1's display, and the host's flood gives the log a bounded number of lines.

#include "simlan.h"
#include "simlanplayer.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>

using namespace simlanplayer;

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);
constexpr int floodPerSecond = 500;
constexpr int listSize = 64;
// The host's addresses: more than the list has places.
constexpr int strangerAddressCount = listSize + 8;

QString strangerAddress(int n)
{
    return QStringLiteral("10.43.21.%1").arg(100 + n);
}
// Players announce themselves every 1 to 1.5 s: the partner gets its place with one of its
// next announcements, on a busy machine too, long before the host's keys would age out of
// the list (after 60 s) and make room. How soon on an idle machine is for bench/responsiveness.
constexpr qint64 beforeStrangersAgeOutMs = 30000;

// Player 1's device list as its local application gets it: the addresses, in order.
QStringList deviceAddresses(const SimLan &lan, const SimLanNode &player)
{
    QStringList addresses;
    static const QRegularExpression line(QStringLiteral("^device ip=(\\S+) "));
    for (const QString &text : deviceListLines(lan, player, probe)) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            addresses << match.captured(1);
    }
    return addresses;
}

// Monotonic times as seconds after a start, for the record.
QString secondsAfter(const QList<qint64> &timesNs, qint64 startNs)
{
    QStringList seconds;
    for (const qint64 t : timesNs)
        seconds << QString::number((t - startNs) / 1e9, 'f', 1);
    return QLatin1Char('[') + seconds.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

class TestSimLanStrangerFlood : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void partnerKeepsItsPlaceWhileAStrangerFloodsNewKeys()
    {
        SimLan lan(2, 1, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QVERIFY(settled(lan, {1, 2}));
        const SimLanNode &partner = lan.players().at(1);
        const SimLanNode &stranger = lan.bareNodes().at(0);
        QTemporaryFile batch;
        QVERIFY(batch.open());
        QStringList strangerAddresses{stranger.address};
        for (int n = 0; n < strangerAddressCount; ++n) {
            strangerAddresses << strangerAddress(n);
            batch.write(QStringLiteral("addr add %1/24 dev enp1s0\n").arg(strangerAddress(n)).toUtf8());
        }
        batch.close();
        lan.runAsNode(stranger, QStringLiteral("ip"), {QStringLiteral("-batch"), batch.fileName()});

        const auto flood = lan.startAsNode(
            stranger, probe,
            {QStringLiteral("flood-addresses"), QStringLiteral("600"), QString::number(floodPerSecond)});
        QVERIFY(flood->waitForStarted());
        const qint64 restartNs = monotonicNs();
        QVERIFY(lan.rebootPlayer(1));
        const SimLanNode &player = lan.players().at(0);

        // Polled as the application would ask, until the partner is seen in a full list: the
        // first time the list is seen full of the host's keys without the partner, and the
        // first time the partner is in it.
        QElapsedTimer clock;
        clock.start();
        qint64 seenFullWithoutPartnerMs = -1;
        qint64 partnerListedMs = -1;
        qint64 partnerInFullListMs = -1;
        int mostStrangers = 0;
        while (partnerInFullListMs < 0 && clock.elapsed() < 120000) {
            QStringList addresses = deviceAddresses(lan, player);
            const qint64 now = clock.elapsed();
            mostStrangers = std::max(
                mostStrangers, int(std::count_if(addresses.cbegin(), addresses.cend(), [&](const QString &address) {
                    return strangerAddresses.contains(address);
                })));
            // One row per address, whatever an address announces.
            QCOMPARE(addresses.removeDuplicates(), qsizetype(0));
            const bool full = addresses.size() >= listSize;
            if (addresses.contains(partner.address)) {
                if (partnerListedMs < 0)
                    partnerListedMs = now;
                if (full)
                    partnerInFullListMs = now;
            } else if (full && seenFullWithoutPartnerMs < 0) {
                seenFullWithoutPartnerMs = now;
            }
        }
        QVERIFY2(partnerListedMs >= 0, "the partner never got into player 1's device list");
        QVERIFY2(partnerInFullListMs >= 0,
                 qPrintable(QStringLiteral("the partner was not seen in a full list (at most %1 of the host's keys)")
                                .arg(mostStrangers)));
        // The flood did fill the list.
        QVERIFY2(mostStrangers >= listSize - 2, qPrintable(QString::number(mostStrangers)));
        if (seenFullWithoutPartnerMs >= 0)
            QVERIFY2(partnerInFullListMs - seenFullWithoutPartnerMs < beforeStrangersAgeOutMs,
                     qPrintable(QStringLiteral("full at %1 ms, partner in the full list at %2 ms")
                                    .arg(seenFullWithoutPartnerMs)
                                    .arg(partnerInFullListMs)));

        // Player 1 heartbeats its partner again. A restart outlasts the partner's judgement
        // (7 s without heartbeats), so the partner may take the display for a moment; it
        // gives it back once the heartbeats return and does not hold it a minute on.
        QTest::qWait(60000);
        const QList<qint64> taken = switchesTo(partner, 2, restartNs);
        const QList<qint64> given = switchesTo(partner, 1, restartNs);
        qInfo("partner listed %lld ms into the polling (list seen full without it at %lld ms); since the restart "
              "the partner took the display at %s s and gave it back at %s s",
              partnerListedMs, seenFullWithoutPartnerMs, qPrintable(secondsAfter(taken, restartNs)),
              qPrintable(secondsAfter(given, restartNs)));
        QVERIFY2(taken.isEmpty() || (!given.isEmpty() && given.last() > taken.last()),
                 "the partner still shows player 1's display");
        QCOMPARE(switchesTo(player, 2, restartNs), QList<qint64>{});
        const QString log = serviceLog(player);
        QVERIFY(!log.contains(QStringLiteral("vyx ip[%1] is not listed").arg(partner.address)));

        // Tens of thousands of announcements were left out; the log holds a line per
        // sender and interval of 10 s (with its count), in both runs of the service.
        qsizetype leftOut = 0;
        for (const QString &address : std::as_const(strangerAddresses)) {
            const qsizetype lines = log.count(
                QStringLiteral("vyx list holds 64 players; vyx ip[%1] is not listed").arg(address));
            QVERIFY2(lines <= 20, qPrintable(QStringLiteral("%1: %2").arg(address).arg(lines)));
            leftOut += lines;
        }
        QVERIFY(leftOut >= 1);

        flood->kill();
        flood->waitForFinished();
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLanStrangerFlood)
#include "tst_simlanstrangerflood.moc"
