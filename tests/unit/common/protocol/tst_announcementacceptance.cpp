// Which announcements a receiver takes: only from the address they announce, over IPv4,
// naming their player by a VyxUid; refusals are logged with the sender.

#include "messagecapture.h"
#include "vyxrecord.h"

#include "logger/ratelimitedlog.h"
#include "protocol/announcementacceptance.h"

#include <QTest>

using vyxrecord::keyA;
using vyxrecord::keyB;

namespace {

// The address every record names as its vyx ip, and the only sender that is accepted for it.
const QHostAddress player("10.43.21.11");
const quint32 playerIp = player.toIPv4Address();

} // namespace

class TestAnnouncementAcceptance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A device record naming playerIp is accepted only when the sender is that address and the key
    // is well formed. Each refusal logs exactly one warning naming both addresses.
    void devicesAreTakenOnlyFromTheirOwnAddress_data()
    {
        QTest::addColumn<ConfigVYXDetail>("device");
        QTest::addColumn<QHostAddress>("source");
        QTest::addColumn<QString>("warning"); // empty: accepted

        QTest::newRow("from its own address") << vyxrecord::make(keyA, playerIp, {}) << player << QString();
        QTest::newRow("naming another player")
            << vyxrecord::make(keyA, playerIp, {}) << QHostAddress("10.43.21.12")
            << "Announcement of vyx ip[10.43.21.11] came from [10.43.21.12]; dropped";
        // An IPv6 sender can never equal an IPv4 record address, so it is refused like any other
        // address.
        QTest::newRow("over IPv6") << vyxrecord::make(keyA, playerIp, {}) << QHostAddress("fe80::1")
                                   << "Announcement of vyx ip[10.43.21.11] came from [fe80::1]; dropped";
        // Blanks around a key make it malformed, even though the sender matches.
        QTest::newRow("key padded with blanks") << vyxrecord::make(" " + keyA.left(30) + " ", playerIp, {}) << player
                                                << "Announcement of vyx ip[10.43.21.11] has a malformed key; dropped";
    }

    void devicesAreTakenOnlyFromTheirOwnAddress()
    {
        QFETCH(ConfigVYXDetail, device);
        QFETCH(QHostAddress, source);
        QFETCH(QString, warning);
        MessageCapture capture;
        // The result has to agree with the log: true exactly when no warning was captured during
        // the call.
        QCOMPARE(announcement::acceptDevice(device, source), warning.isEmpty());
        QCOMPARE(capture.messages(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // Five display strings are cut to the first two in place, and the record is still accepted,
    // with one warning giving the count.
    void displayStringsPastFourAreCut()
    {
        ConfigVYXDetail device = vyxrecord::make(keyA, playerIp, {"a", "b", "c", "d", "e"});
        MessageCapture capture;
        QVERIFY(announcement::acceptDevice(device, player));
        QCOMPARE(device.edidList, (QList<QByteArray>{"a", "b"}));
        QCOMPARE(
            capture.messages(QtWarningMsg),
            QStringList{"Announcement of vyx ip[10.43.21.11] carries 5 display strings; only the first 2 are kept"});
    }

    // A host repeating an oversized announcement writes one line per interval of the drop log,
    // not one per datagram; every copy is still cut.
    void cutsOfAFloodAreLoggedAtTheBoundedRate()
    {
        // With a one-hour interval all 500 calls fall into one interval, so only the first warning
        // gets through.
        RateLimitedLog dropLog(std::chrono::hours(1));
        MessageCapture capture;
        for (int i = 0; i < 500; ++i) {
            ConfigVYXDetail device = vyxrecord::make(keyA, playerIp, {"a", "b", "c", "d", "e", "f", "g", "h"});
            QVERIFY(announcement::acceptDevice(device, player, &dropLog));
            // Every copy is cut to MAX_DISPLAY_STRINGS, whether or not its warning is logged.
            QCOMPARE(device.edidList.size(), announcement::MAX_DISPLAY_STRINGS);
        }
        QCOMPARE(
            capture.messages(QtWarningMsg),
            QStringList{"Announcement of vyx ip[10.43.21.11] carries 8 display strings; only the first 2 are kept"});
    }

    // A heartbeat status is checked like a device record: sender against the named ip, and both
    // keys for form. An empty partner key is accepted.
    void heartbeatStatusesAreTakenOnlyFromTheAnnouncingPlayer_data()
    {
        QTest::addColumn<PairedInfoStruct>("status");
        QTest::addColumn<QHostAddress>("source");
        QTest::addColumn<QString>("warning"); // empty: accepted

        QTest::newRow("paired") << vyxrecord::pairing(playerIp, keyB, keyA, 1) << player << QString();
        QTest::newRow("no partner yet") << vyxrecord::pairing(playerIp, QByteArray(), keyA, 0) << player << QString();
        QTest::newRow("forged for another player")
            << vyxrecord::pairing(playerIp, keyB, keyA, 0) << QHostAddress("10.43.21.12")
            << "Heartbeat status of vyx ip[10.43.21.11] came from [10.43.21.12]; dropped";
        // An upper-cased key counts as malformed, so the check is case-sensitive.
        QTest::newRow("malformed own key") << vyxrecord::pairing(playerIp, keyB, keyA.toUpper(), 1) << player
                                           << "Heartbeat status of vyx ip[10.43.21.11] has a malformed key; dropped";
        QTest::newRow("malformed partner key")
            << vyxrecord::pairing(playerIp, "partner", keyA, 1) << player
            << "Heartbeat status of vyx ip[10.43.21.11] has a malformed key; dropped";
    }

    void heartbeatStatusesAreTakenOnlyFromTheAnnouncingPlayer()
    {
        QFETCH(PairedInfoStruct, status);
        QFETCH(QHostAddress, source);
        QFETCH(QString, warning);
        MessageCapture capture;
        QCOMPARE(announcement::acceptHeartbeatDetails(status, source), warning.isEmpty());
        QCOMPARE(capture.messages(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
    }

    // A tool record speaks for the player that announces it, as every other kind does.
    void toolRecordsAreTakenOnlyFromTheAnnouncingPlayer_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QHostAddress>("source");
        QTest::addColumn<QString>("warning"); // empty: accepted
        QTest::newRow("its own") << keyA << player << QString();
        QTest::newRow("forged for another player")
            << keyA << QHostAddress("10.43.21.12")
            << "Configuration tool record of vyx ip[10.43.21.11] came from [10.43.21.12]; dropped";
        QTest::newRow("malformed key") << QByteArray(
            "player") << player << "Configuration tool record of vyx ip[10.43.21.11] has a malformed key; dropped";
    }

    // The tool record's key is set through setKey and checked like the other kinds, so "player" is
    // refused although the sender matches.
    void toolRecordsAreTakenOnlyFromTheAnnouncingPlayer()
    {
        QFETCH(QByteArray, key);
        QFETCH(QHostAddress, source);
        QFETCH(QString, warning);
        ConfigToolRecord record;
        record.ip = playerIp;
        record.runningTool = 0x0A2B15CA;
        record.setKey(key);
        MessageCapture capture;
        QCOMPARE(announcement::acceptToolDetails(record, source), warning.isEmpty());
        QCOMPARE(capture.messages(QtWarningMsg), warning.isEmpty() ? QStringList() : QStringList{warning});
    }
};

QTEST_GUILESS_MAIN(TestAnnouncementAcceptance)
#include "tst_announcementacceptance.moc"
