// The simulated LAN of scripts/simlan: players as real service processes, each in its
// own network namespace with its own machine id and host name, announcements crossing
// the bridge between namespaces, and everything gone again after the tear-down.

#include "simlan.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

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

QString expectedKey(const SimLanNode &node)
{
    return QString::fromLatin1(QCryptographicHash::hash(node.machineId.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString hex(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex());
}

QString serviceLog(const SimLanNode &player)
{
    QString text;
    const QDir logs(player.folder + QStringLiteral("/logs"));
    for (const QString &name : logs.entryList(QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

bool processRuns(qint64 pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace

class TestSimLan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoPlayersComeUpWithTheirOwnIdentityAndGoDown()
    {
        SimLan lan(2);
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        QSet<QString> keys;
        for (const SimLanNode &player : lan.players()) {
            QVERIFY(QFileInfo::exists(QStringLiteral("/run/netns/") + player.netns));
            QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(player.pid)).symLinkTarget(),
                     player.folder + QStringLiteral("/VeskMavoService"));
            QTRY_VERIFY_WITH_TIMEOUT(serviceLog(player).contains(QStringLiteral(" :: End\n")), 20000);

            // What the product reads as this machine's id, name and address is the player's own.
            const auto identity = fields(QString::fromUtf8(lan.runAsNode(player, probe, {"identity"})).trimmed());
            QCOMPARE(identity.value("key"), expectedKey(player));
            QCOMPARE(identity.value("host"), hex(player.hostName));
            QCOMPARE(identity.value("ip"), player.address);
            keys.insert(identity.value("key"));
        }
        QCOMPARE(keys.size(), 2);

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
        QVERIFY(receiver->waitForFinished(20000));
        QVERIFY(announcer->waitForFinished(10000));
        QVERIFY(forger->waitForFinished(10000));

        const QStringList heard = QString::fromUtf8(receiver->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(heard.size() >= 4, qPrintable(heard.join('\n')));
        int withHostName = 0;
        for (const QString &line : heard) {
            const auto record = fields(line);
            QCOMPARE(record.value("ip"), announcing.address);
            QCOMPARE(record.value("key"), expectedKey(announcing));
            QCOMPARE(record.value("displays"), hex("DEL-A1B2") + ',' + hex("SAM-0042"));
            QCOMPARE(record.value("ports"), QStringLiteral("1"));
            QCOMPARE(record.value("mode"), QStringLiteral("3"));
            if (!record.value("host").isEmpty()) {
                QCOMPARE(record.value("host"), hex(announcing.hostName));
                ++withHostName;
            }
        }
        // Types 2 and 1 alternate.
        QVERIFY(withHostName >= 2);
        QVERIFY(heard.size() - withHostName >= 2);
        QVERIFY(lan.stop());
    }
};

QTEST_GUILESS_MAIN(TestSimLan)
#include "tst_simlan.moc"
