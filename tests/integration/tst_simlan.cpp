// The simulated LAN of scripts/simlan: players as real service processes, each in its
// own network namespace with its own machine id and host name, announcements crossing
// the bridge between namespaces, every player's device list holding the others, and
// everything gone again after the tear-down.

#include "patience.h"
#include "simlan.h"
#include "simlanplayer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <algorithm>

namespace {

const QString probe = QStringLiteral(VESK_MULTICAST_PROBE);

// The probe's "key=value ..." output line as a map.
QMap<QString, QString> fields(const QString &line)
{
    QMap<QString, QString> map;
    for (const QString &field : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        map.insert(field.section(QLatin1Char('='), 0, 0), field.section(QLatin1Char('='), 1));
    return map;
}

QString hex(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

bool processRuns(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

QStringList lines(const QByteArray &output)
{
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The displays of player i of a configured ring: its own, then that of the player it backs up.
QStringList ringDisplays(const QList<SimLanNode> &players, int i)
{
    return {simlanplayer::displayId(players.at(i)), simlanplayer::displayId(players.at((i + 1) % players.size()))};
}

// One entry of a device list as the probe prints it.
QString device(const SimLanNode &node, const QStringList &displays = {})
{
    QStringList hexDisplays;
    for (const QString &display : displays)
        hexDisplays << hex(display);
    return QStringLiteral("device ip=%1 key=%2 displays=%3")
        .arg(node.address, simlanplayer::keyOf(node), hexDisplays.join(QLatin1Char(',')));
}

// A device list with this device first and the others in any order.
QStringList ownFirst(QStringList list)
{
    if (list.size() > 2)
        std::sort(list.begin() + 1, list.end());
    return list;
}

// The device list the player's service gives its local application.
QStringList deviceList(const SimLan &lan, const SimLanNode &player)
{
    return ownFirst(simlanplayer::deviceListLines(lan, player, probe));
}

// The last announcement of each player that the node heard within the time, by address.
QMap<QString, QMap<QString, QString>> announcementsHeard(const SimLan &lan, const SimLanNode &node, int seconds)
{
    QMap<QString, QMap<QString, QString>> heard;
    for (const QString &line : lines(lan.runAsNode(node, probe, {"receive", QString::number(seconds)}))) {
        const auto record = fields(line);
        if (!record.value("host").isEmpty()) // the announcement with the host name
            heard.insert(record.value("ip"), record);
    }
    return heard;
}

// What the service logged from the moment it came up on.
bool serviceLogged(const SimLanNode &player, const QString &text)
{
    return serviceLog(player).contains(QStringLiteral(":: ") + text + QLatin1Char('\n'));
}

} // namespace

class TestSimLan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void twoNewPlayersComeUpSeeEachOtherAndGoDown()
    {
        SimLan lan(2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QSet<QString> keys;
        for (const SimLanNode &player : lan.players()) {
            QVERIFY(QFileInfo::exists(QStringLiteral("/run/netns/") + player.netns));
            QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(player.pid)).symLinkTarget(),
                     player.folder + QStringLiteral("/VeskMavoService"));
            QTRY_VERIFY_WITH_TIMEOUT(serviceLog(player).contains(QStringLiteral(" :: End\n")), patience::busyMachineMs);

            // What the product reads as this machine's id, name and address is the player's own.
            const auto identity = fields(QString::fromUtf8(lan.runAsNode(player, probe, {"identity"})).trimmed());
            QCOMPARE(identity.value("key"), simlanplayer::keyOf(player));
            QCOMPARE(identity.value("host"), hex(player.hostName));
            QCOMPARE(identity.value("ip"), player.address);
            keys.insert(identity.value("key"));
        }
        QCOMPARE(keys.size(), 2);

        // New players announce no displays; each lists itself first and then the other.
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);
        QTRY_COMPARE_WITH_TIMEOUT(deviceList(lan, first), (QStringList{device(first), device(second)}), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(deviceList(lan, second), (QStringList{device(second), device(first)}), 30000);
        // The list carries no ports, mode or state: those the other player announces.
        const auto heard = announcementsHeard(lan, first, 3);
        QCOMPARE(heard.keys(), QStringList{second.address});
        const auto announced = heard.value(second.address);
        QCOMPARE(announced.value("key"), simlanplayer::keyOf(second));
        QCOMPARE(announced.value("host"), hex(second.hostName));
        QCOMPARE(announced.value("ports"), QStringLiteral("1"));
        QCOMPARE(announced.value("mode"), QStringLiteral("1"));
        QCOMPARE(announced.value("state"), QStringLiteral("0"));
        QCOMPARE(announced.value("displays"), QString());

        QVERIFY(lan.stop());
        for (const SimLanNode &player : lan.players()) {
            QVERIFY(!QFileInfo::exists(QStringLiteral("/run/netns/") + player.netns));
            QVERIFY(!processRuns(player.pid));
            // Ended by SIGTERM, which disarms the watchdog first.
            QVERIFY(serviceLog(player).contains(QStringLiteral(":: **********Drive Available**************")));
        }
    }

    void announcementsCrossTheLanAndForgedOnesDoNot()
    {
        SimLan lan(2, 1);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &listening = lan.players().at(0);
        const SimLanNode &announcing = lan.players().at(1);
        const SimLanNode &stranger = lan.bareNodes().at(0);
        const QString forgedKey = QStringLiteral("0123456789abcdef0123456789abcdef");

        const auto receiver = lan.startAsNode(listening, probe, {"receive", "7"});
        QVERIFY(receiver->waitForStarted());
        QTest::qWait(500);
        const auto announcer = lan.startAsNode(announcing, probe, {"announce", "5", "DEL-A1B2", "SAM-0042"});
        // The stranger claims the announcing player's address.
        const auto forger = lan.startAsNode(stranger, probe, {"forge", "5", announcing.address, forgedKey});
        QVERIFY(receiver->waitForFinished(patience::busyMachineMs));
        QVERIFY(announcer->waitForFinished(patience::busyMachineMs));
        QVERIFY(forger->waitForFinished(patience::busyMachineMs));

        const QStringList heard = QString::fromUtf8(receiver->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        int announced = 0;
        int withHostName = 0;
        for (const QString &line : heard) {
            const auto record = fields(line);
            QCOMPARE(record.value("ip"), announcing.address);
            QCOMPARE(record.value("key"), simlanplayer::keyOf(announcing));
            // The player's own service announces itself too once it is up: new, without displays.
            if (record.value("displays").isEmpty() && record.value("mode") == QLatin1String("1"))
                continue;
            QCOMPARE(record.value("displays"), hex("DEL-A1B2") + ',' + hex("SAM-0042"));
            QCOMPARE(record.value("ports"), QStringLiteral("1"));
            QCOMPARE(record.value("mode"), QStringLiteral("3"));
            ++announced;
            if (!record.value("host").isEmpty()) {
                QCOMPARE(record.value("host"), hex(announcing.hostName));
                ++withHostName;
            }
        }
        QVERIFY2(announced >= 4, qPrintable(heard.join('\n')));
        // Types 2 and 1 alternate.
        QVERIFY(withHostName >= 2);
        QVERIFY(announced - withHostName >= 2);
        QVERIFY(lan.stop());
    }

    void configuredPlayersListEachOtherAndForgeriesChangeNothing()
    {
        SimLan lan(3, 1, {"--configured"});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const QList<SimLanNode> &players = lan.players();
        const SimLanNode &stranger = lan.bareNodes().at(0);

        QList<QStringList> expected;
        for (int i = 0; i < players.size(); ++i) {
            QStringList list{device(players.at(i), ringDisplays(players, i))};
            for (int j = 0; j < players.size(); ++j)
                if (j != i)
                    list << device(players.at(j), ringDisplays(players, j));
            expected << ownFirst(list);
        }
        QTRY_COMPARE_WITH_TIMEOUT(deviceList(lan, players.at(0)), expected.at(0), 60000);
        for (int i = 1; i < players.size(); ++i)
            QTRY_COMPARE_WITH_TIMEOUT(deviceList(lan, players.at(i)), expected.at(i), 30000);

        // What each announces besides: both ports, persistent display emulation, fully configured.
        const auto heard = announcementsHeard(lan, stranger, 3);
        QCOMPARE(heard.size(), players.size());
        for (int i = 0; i < players.size(); ++i) {
            const auto announced = heard.value(players.at(i).address);
            QCOMPARE(announced.value("key"), simlanplayer::keyOf(players.at(i)));
            QCOMPARE(announced.value("host"), hex(players.at(i).hostName));
            QCOMPARE(announced.value("ports"), QStringLiteral("3"));
            QCOMPARE(announced.value("mode"), QStringLiteral("3"));
            QCOMPARE(announced.value("state"), QStringLiteral("6"));
            QCOMPARE(announced.value("displays"),
                     hex(ringDisplays(players, i).at(0)) + ',' + hex(ringDisplays(players, i).at(1)));
        }

        // A stranger claiming the second player's address, with another key and display.
        const SimLanNode &claimed = players.at(1);
        lan.runAsNode(stranger, probe, {"forge", "4", claimed.address, "0123456789abcdef0123456789abcdef"});
        for (int i = 0; i < players.size(); ++i)
            QCOMPARE(deviceList(lan, players.at(i)), expected.at(i));
        QVERIFY(serviceLogged(players.at(0), QStringLiteral("Announcement of vyx ip[%1] came from [%2]; dropped")
                                                 .arg(claimed.address, stranger.address)));

        // A stranger announcing itself honestly with the first player's display at the first
        // port is listed, and reported to that player's application as an incorrect connection.
        const SimLanNode &first = players.at(0);
        // The notice is sent once, when the condition begins: the application listens before.
        const auto notices = lan.startAsNode(first, probe, {"notices", "120"});
        QByteArray noticesOutput;
        const auto noticesSay = [&](const QString &line) {
            noticesOutput += notices->readAllStandardOutput();
            return lines(noticesOutput).contains(line);
        };
        QTRY_VERIFY_WITH_TIMEOUT(noticesSay(QStringLiteral("listening")), patience::busyMachineMs);
        lan.runAsNode(stranger, probe, {"announce", "3", simlanplayer::displayId(first)});
        QTRY_VERIFY_WITH_TIMEOUT(noticesSay(QStringLiteral("notice command=0x50000004")), patience::busyMachineMs);
        notices->terminate();
        QVERIFY(notices->waitForFinished(patience::busyMachineMs));
        const QStringList withStranger = ownFirst(expected.at(0)
                                                  + QStringList{device(stranger, {simlanplayer::displayId(first)})});
        QTRY_COMPARE_WITH_TIMEOUT(deviceList(lan, first), withStranger, patience::busyMachineMs);
        QVERIFY(lan.stop());
    }

    void anAddressChangeRestartsTheDeviceList()
    {
        SimLan lan(2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &moving = lan.players().at(1);
        QTRY_COMPARE_WITH_TIMEOUT(deviceList(lan, first), (QStringList{device(first), device(moving)}), 60000);

        SimLanNode moved = moving;
        moved.address = QStringLiteral("10.43.21.22");
        lan.runAsNode(moving, QStringLiteral("ip"), {"addr", "del", moving.address + "/24", "dev", "enp1s0"});
        lan.runAsNode(moving, QStringLiteral("ip"), {"addr", "add", moved.address + "/24", "dev", "enp1s0"});

        // The moved player starts its list afresh at the new address; the other follows it by its key.
        QTRY_COMPARE_WITH_TIMEOUT(deviceList(lan, moving), (QStringList{device(moved), device(first)}),
                                  patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(deviceList(lan, first), (QStringList{device(first), device(moved)}),
                                  patience::busyMachineMs);
        QVERIFY(serviceLogged(moving, QStringLiteral("Network is change 10.43.21.22")));
        QVERIFY(serviceLog(moving).contains(
            QStringLiteral("Current IP - [10.43.21.22]. Multicast Controller's VYX IP Refresh Called.\n")));
        QVERIFY(
            serviceLogged(moving, QStringLiteral("Player Failover enabled. Initializing MulticastControlle5r Called")));
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLan)
#include "tst_simlan.moc"
