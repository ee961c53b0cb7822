// The heartbeat-status record this player announces: its address and key, its own
// backup from the pairing map, and the status, which a player whose first HDMI port is
// not connected turns to 1 when asked to check the port.

#include "vyxrecord.h"

#include "failover/sendhbdownnotification.h"

#include <QTest>

using playerfailover::SendHBDownNotification;

namespace {

// The own key fills the record's self key, and the backup key is what the pairing map must give
// back as its paired key.
const QByteArray ownKey = vyxrecord::keyA;
const QByteArray backupKey = vyxrecord::keyB;

} // namespace

class TestSendHBDownNotification : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // ports reads as a bit mask, 1 for the first port and 2 for the second: a down state (0)
    // checked with bit 1 clear, as with 0 or 2, is announced as 1, while 1 or 3 keep 0.
    void announcesTheStatus_data()
    {
        QTest::addColumn<int>("ports");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("portCheck");
        QTest::addColumn<int>("status");
        QTest::newRow("down, first port connected") << 1 << 0 << true << 0;
        QTest::newRow("down, both ports") << 3 << 0 << true << 0;
        QTest::newRow("down, no port") << 0 << 0 << true << 1;
        QTest::newRow("down, second port only") << 2 << 0 << true << 1;
        QTest::newRow("down, no port, unchecked") << 0 << 0 << false << 0;
        QTest::newRow("alive, no port") << 0 << 1 << true << 1;
        QTest::newRow("alive, first port") << 1 << 1 << false << 1;
    }

    void announcesTheStatus()
    {
        QFETCH(int, ports);
        QFETCH(int, state);
        QFETCH(bool, portCheck);
        QFETCH(int, status);
        QList<PairedInfoStruct> announced;
        const ConfigVYXDetail own = vyxrecord::make(ownKey, vyxrecord::ipv4("10.43.21.11"), {}, ports);
        // One callback supplies the own record and the other collects every announced record, so
        // the test sees exactly what each call sends.
        SendHBDownNotification notification(
            {[own] { return own; }, [&announced](const PairedInfoStruct &r) { announced << r; }});
        notification.pubSetPairedInfoMap({{QString::fromLatin1(ownKey), QString::fromLatin1(backupKey)}});
        notification.sendHBStatus(state, portCheck);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().status, status);
        QCOMPARE(announced.first().ip, own.ip);
        QCOMPARE(announced.first().selfKey(), ownKey);
        QCOMPARE(announced.first().pairedKey(), backupKey);
    }

    // Three sends with three maps: with no map the paired key is empty; a value padded with spaces
    // is announced as the bare backup key; and a map holding only the backup's own entry empties
    // it again, since the lookup goes by the own key.
    void theOwnBackupComesFromTheLatestMap()
    {
        QList<PairedInfoStruct> announced;
        const ConfigVYXDetail own = vyxrecord::make(ownKey, vyxrecord::ipv4("10.43.21.11"), {}, 1);
        SendHBDownNotification notification(
            {[own] { return own; }, [&announced](const PairedInfoStruct &r) { announced << r; }});
        notification.sendHBStatus(0, false);
        notification.pubSetPairedInfoMap(
            {{QString::fromLatin1(ownKey), QStringLiteral("  %1 ").arg(QString::fromLatin1(backupKey))}});
        notification.sendHBStatus(0, false);
        notification.pubSetPairedInfoMap({{QString::fromLatin1(backupKey), QString::fromLatin1(ownKey)}});
        notification.sendHBStatus(0, false);
        QCOMPARE(announced.size(), 3);
        QCOMPARE(announced.at(0).pairedKey(), QByteArray());
        QCOMPARE(announced.at(1).pairedKey(), backupKey);
        QCOMPARE(announced.at(2).pairedKey(), QByteArray());
        // The 33-byte field holds the key followed by a zero byte.
        QCOMPARE(QByteArray(announced.at(1).PairedVYXKey, 33), backupKey + QByteArray(1, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestSendHBDownNotification)
#include "tst_sendhbdownnotification.moc"
