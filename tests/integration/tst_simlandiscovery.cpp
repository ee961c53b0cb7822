// The configuration tool's discovery on the simulated LAN of scripts/simlan: the tool's
// controller, model and table run on a bare node and list the real players, refuse a
// stranger's forged announcements, give a host announcing many keys one row, and relay the
// heartbeat statuses of configured pairs. Runs under Xvfb and writes screenshots of the table.

#include "discoveryrows.h"
#include "discoverytablewindow.h"
#include "messagecapture.h"
#include "networknamespacescope.h"
#include "patience.h"
#include "screenshots.h"
#include "simlan.h"
#include "simlanplayer.h"

#include "discovery/multicastmessagecontroller.h"
#include "discovery/vyxdiscoverymodel.h"
#include "wizard/wizardwalk.h"

#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTableView>
#include <QTest>

#include <csignal>

using discoveryrows::tickedRows;
using multicast::MulticastMessageController;

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);

void saveScreenshot(QWidget *window, const QString &name)
{
    QVERIFY2(screenshots::save(window, name + QStringLiteral(".png")), qPrintable(name));
}

// The rows' captions, in row order.
QStringList captions(const VYXDiscoveryModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, 1).data().toString();
    return texts;
}

QString captionOf(const QString &letter, const SimLanNode &node)
{
    return QStringLiteral("VYX-%1: %2 (%3)").arg(letter, node.hostName, node.address);
}

// The controller is one for the whole process, and so is the thread its receiver queues
// what it hears to: what the previous function's LAN announced before UpdateSocket stopped
// that receiver is still queued here. That LAN used the same addresses, so its players
// would take rows of this function's table; they are delivered now, before anything of
// this function listens. Called in the tool node, so that the new receiver listens there.
MulticastMessageController *listeningAfresh()
{
    MulticastMessageController *controller = MulticastMessageController::getInst();
    controller->UpdateSocket();
    QCoreApplication::sendPostedEvents(controller, QEvent::MetaCall);
    return controller;
}

} // namespace

class TestSimLanDiscovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void listsThePlayersAndRefusesForgedAnnouncements()
    {
        SimLan lan(4, 2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &tool = lan.bareNodes().at(0);
        const SimLanNode &stranger = lan.bareNodes().at(1);
        const SimLanNode &victim = lan.players().at(0);

        MessageCapture log;
        NetworkNamespaceScope inToolNode(QStringLiteral("/run/netns/") + tool.netns);
        QVERIFY(inToolNode.isEntered());
        VYXDiscoveryModel model(0, 4);
        MulticastMessageController *controller = listeningAfresh();
        connect(controller, &MulticastMessageController::notifyVYXInfoChanged, &model,
                &VYXDiscoveryModel::updateVyxInfo, Qt::DirectConnection);
        DiscoveryTableWindow window(&model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto forged = lan.startAsNode(stranger, probe, {"forge", "60", victim.address, QString(32, 'f')});
        const auto malformed = lan.startAsNode(stranger, probe, {"forge", "60", stranger.address, "NOT-A-VYX-KEY"});
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 4, 60000);
        // Drops are logged at a bounded rate per sender: the stranger's first refusal in full (whichever of
        // the two came first), the rest counted in its summary line.
        const QString forgedLine = QStringLiteral("Announcement of vyx ip[%1] came from [%2]; dropped")
                                       .arg(victim.address, stranger.address);
        const QString malformedLine = QStringLiteral("Announcement of vyx ip[%1] has a malformed key; dropped")
                                          .arg(stranger.address);
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(forgedLine) || log.contains(malformedLine), 30000);
        const QRegularExpression summary(QStringLiteral("^Dropped [0-9]+ more datagrams from \\[%1\\] in the last")
                                             .arg(QRegularExpression::escape(stranger.address)));
        QTRY_VERIFY_WITH_TIMEOUT(!log.messages().filter(summary).isEmpty(), 30000);
        QCOMPARE(model.rowCount(), 4);

        // Row letters follow the first announcements.
        QStringList expected;
        for (const SimLanNode &player : lan.players()) {
            const QString caption = captions(model).filter(QStringLiteral(": %1 (").arg(player.hostName)).value(0);
            QVERIFY2(!caption.isEmpty(), qPrintable(player.hostName));
            QCOMPARE(caption, captionOf(caption.mid(4, 1), player));
        }
        saveScreenshot(&window, QStringLiteral("discovery-table-players"));

        // The stranger, now announcing itself, is a fifth player.
        const auto announcer = lan.startAsNode(stranger, probe, {"announce", "60"});
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 5, 30000);
        QCOMPARE(model.index(4, 1).data().toString(), captionOf(QStringLiteral("E"), stranger));

        QTableView *table = window.table();
        const auto release = [&](int row) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, window.boxCentre(row));
        };
        release(0);
        release(1);
        QCOMPARE(tickedRows(model), (QList<int>{0, 1}));
        release(2);
        release(3);
        QCOMPARE(tickedRows(model), (QList<int>{0, 1, 2, 3}));
        release(4); // refused at four
        QCOMPARE(tickedRows(model), (QList<int>{0, 1, 2, 3}));
        saveScreenshot(&window, QStringLiteral("discovery-table-limit"));

        QVERIFY(lan.stop());
    }

    // A host announcing 26 keys from its own address, each every 30 s, holds one row; a
    // player that starts announcing meanwhile is listed the moment the tool has handled
    // its first announcement. The table and the walk beside it, as in the wizard's window.
    void oneHostTakesOneRow()
    {
        SimLan lan(1, 2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &flooder = lan.bareNodes().at(1);
        const SimLanNode &late = lan.players().at(0);
        simlanplayer::Silenced notYet(late);

        MessageCapture log;
        NetworkNamespaceScope inToolNode(QStringLiteral("/run/netns/") + lan.bareNodes().at(0).netns);
        QVERIFY(inToolNode.isEntered());
        VYXDiscoveryModel model(0, 4);
        WizardWalk walk(model.roster());
        MulticastMessageController *controller = listeningAfresh();
        QObject listening;
        connect(
            controller, &MulticastMessageController::notifyVYXInfoChanged, &listening,
            [&walk](const VYXData &record) { walk.mergeAnnouncement(record); }, Qt::DirectConnection);
        connect(controller, &MulticastMessageController::notifyVYXInfoChanged, &model,
                &VYXDiscoveryModel::updateVyxInfo, Qt::DirectConnection);
        // After the table: what it lists once it has handled the player's first announcement.
        QStringList listedWhenHandled;
        QElapsedTimer sinceStart;
        qint64 handledAfterMs = -1;
        connect(
            controller, &MulticastMessageController::notifyVYXInfoChanged, &listening,
            [&](const VYXData &record) {
                if (record.getKey() == simlanplayer::keyOf(late) && handledAfterMs < 0) {
                    handledAfterMs = sinceStart.elapsed();
                    listedWhenHandled = captions(model);
                }
            },
            Qt::DirectConnection);
        DiscoveryTableWindow window(&model);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const auto firstRound = lan.startAsNode(flooder, probe, {"storm", "30", "26-keys", "26"});
        QTRY_COMPARE_WITH_TIMEOUT(firstRound->state(), QProcess::NotRunning, 120000);
        QCOMPARE(firstRound->readAllStandardOutput().trimmed(), QByteArray("sent 26"));
        const auto rounds = lan.startAsNode(flooder, probe, {"storm", "300", "26-keys", "260"});
        sinceStart.start();
        notYet.resume();
        // The time-out only guards against a hang.
        QTRY_VERIFY_WITH_TIMEOUT(handledAfterMs >= 0, 60000);
        qInfo("The player's first announcement was handled %lld ms after it started announcing", handledAfterMs);
        // Players announce with and without their host name in turn: the first announcement
        // handled may lack it, and the name follows with the next.
        const QString flooderRow = QStringLiteral("VYX-A:  (%1)").arg(flooder.address);
        const QStringList named{flooderRow, captionOf(QStringLiteral("B"), late)};
        const QStringList nameless{flooderRow, QStringLiteral("VYX-B:  (%1)").arg(late.address)};
        QVERIFY2(listedWhenHandled == named || listedWhenHandled == nameless,
                 qPrintable(listedWhenHandled.join(QStringLiteral(" | "))));
        QTRY_COMPARE_WITH_TIMEOUT(captions(model), named, patience::busyMachineMs);
        QCOMPARE(walk.discoveryList().size(), 2);
        QCOMPARE(walk.discoveryList().at(1).getKey(), simlanplayer::keyOf(late));
        saveScreenshot(&window, QStringLiteral("discovery-table-one-row-per-host"));
        QVERIFY(!log.messages()
                     .filter(QStringLiteral("at [%1] not listed: the address announces VYX [").arg(flooder.address))
                     .isEmpty());
        QVERIFY(rounds->state() != QProcess::NotRunning);
        QVERIFY(lan.stop());
    }

    void relaysTheHeartbeatStatusOfConfiguredPairs()
    {
        SimLan lan(2, 1, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        NetworkNamespaceScope inToolNode(QStringLiteral("/run/netns/") + lan.bareNodes().at(0).netns);
        QVERIFY(inToolNode.isEntered());
        MulticastMessageController *controller = listeningAfresh();

        QMap<QString, qint32> lastStatus; // by reporting player's address
        QObject listening;
        connect(
            controller, &MulticastMessageController::signalToSendHBData, &listening,
            [&](const PairedInfoStruct &status) { lastStatus[QHostAddress(status.ip).toString()] = status.status; });
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus.value(first.address, -1), 1, 60000);
        QTRY_COMPARE_WITH_TIMEOUT(lastStatus.value(second.address, -1), 1, 60000);

        // The first player's service stops answering: the second reports its pair down.
        {
            QCOMPARE(::kill(pid_t(first.pid), SIGSTOP), 0);
            const auto resume = qScopeGuard([&] { ::kill(pid_t(first.pid), SIGCONT); });
            QElapsedTimer silent;
            silent.start();
            QTRY_COMPARE_WITH_TIMEOUT(lastStatus.value(second.address, -1), 0, 30000);
            qInfo("Pair reported down %lld ms after the first player stopped", silent.elapsed());
        }
        QVERIFY(lan.stop());
    }
};

QTEST_MAIN(TestSimLanDiscovery)
#include "tst_simlandiscovery.moc"
