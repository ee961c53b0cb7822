// This device's host name as the announcement field carries it.

#include "failover/deviceidentity.h"
#include "protocol/failoverrecords.h"

#include <QSysInfo>
#include <QTest>

using namespace playerfailover;

class TestDeviceIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hostNameIsCutAt32Bytes_data()
    {
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("5 bytes") << QStringLiteral("vyx-1") << QByteArray("vyx-1");
        QTest::newRow("32 bytes") << QString(32, QLatin1Char('h')) << QByteArray(32, 'h');
        QTest::newRow("40 bytes") << QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789wxyz")
                                  << QByteArray("abcdefghijklmnopqrstuvwxyz012345");
        // The cut counts bytes of UTF-8, not characters.
        QTest::newRow("20 two-byte characters")
            << QString(20, QChar(0x00e9)) << QString(20, QChar(0x00e9)).toUtf8().left(32);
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
