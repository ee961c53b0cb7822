// The key a machine is known by.

#include "messagecapture.h"

#include "protocol/failoverrecords.h"
#include "protocol/vyxuid.h"

#include <QCryptographicHash>
#include <QSysInfo>
#include <QTest>

class TestVyxUid : public QObject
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
        QCOMPARE(vyxUidOf(machineId), key);
    }

    void emptyMachineIdYieldsTheSharedKeyAndIsCritical()
    {
        MessageCapture capture;
        QCOMPARE(vyxUidOf(QByteArray()), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(capture.messages(QtCriticalMsg),
                 QStringList{"Machine unique id is empty: this device announces the key "
                             "[d41d8cd98f00b204e9800998ecf8427e], shared by every device without one"});
        // Once per process: the record is rebuilt often.
        vyxUidOf(QByteArray());
        QCOMPARE(capture.messages(QtCriticalMsg).size(), 1);
    }

    void ownKeyIsStableAndWellFormed()
    {
        const QByteArray key = ownVyxUid();
        QVERIFY2(isWellFormedVyxUid(key), key.constData());
        QCOMPARE(ownVyxUid(), key);
        QCOMPARE(key, QCryptographicHash::hash(QSysInfo::machineUniqueId(), QCryptographicHash::Md5).toHex());
    }
};

QTEST_GUILESS_MAIN(TestVyxUid)
#include "tst_vyxuid.moc"
