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
    void hostNameIsCutToWholeCharactersIn32Bytes_data()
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
        // A character the 32nd byte would split is left out whole: the field stays UTF-8 that
        // reads as the name's beginning, not with a broken character at its end.
        QTest::newRow("two-byte character across the cut")
            << QString(31, QLatin1Char('a')) + QChar(0x00e9) << QByteArray(31, 'a');
        QTest::newRow("three-byte character across the cut")
            << QString(30, QLatin1Char('h')) + QChar(0x20ac) + QStringLiteral("x") << QByteArray(30, 'h');
        QTest::newRow("four-byte character across the cut")
            << QString(29, QLatin1Char('s')) + QString::fromUcs4(U"\U0001F600") << QByteArray(29, 's');
        QTest::newRow("four-byte character ending at the cut")
            << QString(28, QLatin1Char('s')) + QString::fromUcs4(U"\U0001F600") + QStringLiteral("t")
            << QByteArray(28, 's') + QByteArray("\xF0\x9F\x98\x80");
        // Hebrew letters are two bytes each: the 32nd byte would split the 17th of them.
        QTest::newRow("right-to-left name")
            << QStringLiteral("\u05E0\u05D2\u05DF-\u05DC\u05D5\u05D1\u05D9-\u05D4\u05E8\u05D0\u05E9\u05D9-"
                              "\u05D1\u05E7\u05D5\u05DE\u05D4")
            << QStringLiteral("\u05E0\u05D2\u05DF-\u05DC\u05D5\u05D1\u05D9-\u05D4\u05E8\u05D0\u05E9\u05D9-"
                              "\u05D1\u05E7")
                   .toUtf8();
    }

    void hostNameIsCutToWholeCharactersIn32Bytes()
    {
        QFETCH(QString, hostName);
        QFETCH(QByteArray, field);
        QCOMPARE(deviceidentity::hostNameFieldOf(hostName), field);
        QVERIFY(hostName.startsWith(QString::fromUtf8(field)));

        // In the record's 33-byte field the rest stays zero.
        ConfigVYXDetail record;
        record.setHostName(deviceidentity::hostNameFieldOf(hostName));
        QCOMPARE(QByteArray(record.hostName, sizeof(record.hostName)), field + QByteArray(33 - field.size(), '\0'));
    }

    void ownHostNameIsTheMachines()
    {
        QCOMPARE(deviceidentity::ownHostName(), deviceidentity::hostNameFieldOf(QSysInfo::machineHostName()));
    }
};

QTEST_GUILESS_MAIN(TestDeviceIdentity)
#include "tst_deviceidentity.moc"
