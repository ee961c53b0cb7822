// This device's key and host name as the announcement fields carry them.

#include "messagecapture.h"

#include "failover/deviceidentity.h"
#include "protocol/failoverrecords.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QtTest>

using namespace playerfailover;

class TestDeviceIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyIsTheLowerCaseMd5OfTheMachineId_data()
    {
        QTest::addColumn<QByteArray>("machineId");
        QTest::addColumn<QByteArray>("key");
        // Digests from RFC 1321's test suite.
        QTest::newRow("abc") << QByteArray("abc") << QByteArray("900150983cd24fb0d6963f7d28e17f72");
        QTest::newRow("message digest") << QByteArray("message digest")
                                        << QByteArray("f96b697d7cb7938d525a2f31aaf161d0");
    }

    void keyIsTheLowerCaseMd5OfTheMachineId()
    {
        QFETCH(QByteArray, machineId);
        QFETCH(QByteArray, key);
        QCOMPARE(deviceidentity::vyxUidOf(machineId), key);
    }

    void emptyMachineIdYieldsTheSharedKeyAndIsCritical()
    {
        MessageCapture capture;
        QCOMPARE(deviceidentity::vyxUidOf(QByteArray()), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(capture.messages(QtCriticalMsg),
                 QStringList{"Machine unique id is empty: this device announces the key "
                             "[d41d8cd98f00b204e9800998ecf8427e], shared by every device without one"});
        // Once per process: the record is rebuilt often.
        deviceidentity::vyxUidOf(QByteArray());
        QCOMPARE(capture.messages(QtCriticalMsg).size(), 1);
    }

    void ownKeyIsStableAndWellFormed()
    {
        const QByteArray key = deviceidentity::ownVyxUid();
        QVERIFY2(isWellFormedVyxUid(key), key.constData());
        QCOMPARE(deviceidentity::ownVyxUid(), key);
        QCOMPARE(key, QCryptographicHash::hash(QSysInfo::machineUniqueId(), QCryptographicHash::Md5).toHex());
    }

    void hostNameIsCutAt32Bytes_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("5 bytes") << QStringLiteral("vyx-1") << QByteArray("vyx-1");
        QTest::newRow("32 bytes") << QString(32, QLatin1Char('h')) << QByteArray(32, 'h');
        QTest::newRow("40 bytes") << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789wxyz")
                                  << QByteArray("abcdefghijklmnopqrstuvwxyz012345");
        // The cut counts bytes of UTF-8, not characters.
        QTest::newRow("20 two-byte characters") << QString(20, QChar(0x00e9)) << QString(20, QChar(0x00e9)).toUtf8().left(32);
        QTest::newRow("empty") << QString() << QByteArray();
    }

    void hostNameIsCutAt32Bytes()
    {
        QFETCH(QString, hostName);
        QFETCH(QByteArray, field);
        QCOMPARE(deviceidentity::hostNameFieldOf(hostName), field);

        // In the record's 33-byte field the rest stays zero.
        ConfigVYXDetail record;
        record.setHostName(deviceidentity::hostNameFieldOf(hostName));
        QCOMPARE(QByteArray(record.hostName, sizeof(record.hostName)), field + QByteArray(33 - field.size(), '\0'));
    }

    void ownHostNameIsTheMachines()
    {
        QCOMPARE(deviceidentity::ownHostName(), QSysInfo::machineHostName().toUtf8().left(32));
    }
};

QTEST_GUILESS_MAIN(TestDeviceIdentity)
#include "tst_deviceidentity.moc"
