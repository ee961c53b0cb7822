// The key a machine is known by.

#include "messagecapture.h"

#include "protocol/failoverrecords.h"
#include "protocol/vyxuid.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

class TestVyxUid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // vyxUidOf gives the lower-case hex MD5 digest of the machine id; each row pairs an input with
    // its known digest.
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
        // MessageCapture collects the messages logged while it exists, so the critical message can
        // be checked word for word.
        MessageCapture capture;
        // An empty id still yields a key, the one every device without an id shares, and logs a
        // critical message that names the files it looked in.
        QCOMPARE(vyxUidOf(QByteArray()), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
        QCOMPARE(capture.messages(QtCriticalMsg),
                 QStringList{"Machine unique id is empty (/var/lib/dbus/machine-id, /etc/machine-id: none holds "
                             "one; systemd-machine-id-setup makes one): this device announces the key "
                             "[d41d8cd98f00b204e9800998ecf8427e], shared by every device without one"});
        // Once per process: the record is rebuilt often.
        vyxUidOf(QByteArray());
        // Still only one message after the second call. This relies on nothing earlier in the
        // process having asked for the key of an empty id, and QtTest runs the slots in the order
        // they are declared.
        QCOMPARE(capture.messages(QtCriticalMsg).size(), 1);
    }

    // The first file that holds an id gives it: a machine without D-Bus's copy (its package is
    // not installed) is still known by systemd's, and one with both keeps the key it had.
    void idComesFromTheFirstFileThatHoldsOne_data()
    {
        QTest::addColumn<QByteArray>("dbusCopy"); // absent when null
        QTest::addColumn<QByteArray>("systemdCopy");
        QTest::addColumn<QByteArray>("id");
        // Two distinct 32-character ids, so each row shows which file its result came from.
        const QByteArray first = "0123456789abcdef0123456789abcdef";
        const QByteArray second = "fedcba9876543210fedcba9876543210";
        QTest::newRow("both") << first + '\n' << second + '\n' << first;
        QTest::newRow("systemd's alone") << QByteArray() << second + '\n' << second;
        QTest::newRow("D-Bus's alone") << first + '\n' << QByteArray() << first;
        // QByteArray("") is not null, so this row writes an empty D-Bus file, and the id falls
        // through to systemd's copy.
        QTest::newRow("D-Bus's empty") << QByteArray("") << second + '\n' << second;
        // A file holding "uninitialized" gives no id, and the result is empty.
        QTest::newRow("systemd's not yet set up") << QByteArray() << QByteArray("uninitialized\n") << QByteArray();
        // 16 characters are not taken as an id, and with no systemd copy the result is empty.
        QTest::newRow("cut short") << QByteArray("0123456789abcdef") << QByteArray() << QByteArray();
        QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
    }

    void idComesFromTheFirstFileThatHoldsOne()
    {
        QFETCH(QByteArray, dbusCopy);
        QFETCH(QByteArray, systemdCopy);
        QFETCH(QByteArray, id);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QStringList files{root.filePath(QStringLiteral("dbus-machine-id")),
                                root.filePath(QStringLiteral("machine-id"))};
        // The copies are listed in the same order as files: D-Bus's copy first, then systemd's.
        const QByteArray copies[] = {dbusCopy, systemdCopy};
        for (int i = 0; i < 2; ++i) {
            // A null copy stands for a file that is never created.
            if (copies[i].isNull())
                continue;
            QFile file(files.at(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(copies[i]), qint64(copies[i].size()));
        }
        // The result never includes the trailing newline that each file carries.
        QCOMPARE(machineUniqueIdFrom(files), id);
    }

    void ownKeyIsStableAndWellFormed()
    {
        // The real machine's key; it must be well formed and the same on every call.
        const QByteArray key = ownVyxUid();
        QVERIFY2(isWellFormedVyxUid(key), key.constData());
        QCOMPARE(ownVyxUid(), key);
        // Where D-Bus's copy is installed, the key is the one QSysInfo's id has always given.
        if (QFile::exists(machineIdFiles.first()))
            QCOMPARE(key, QCryptographicHash::hash(QSysInfo::machineUniqueId(), QCryptographicHash::Md5).toHex());
    }
};

QTEST_GUILESS_MAIN(TestVyxUid)
#include "tst_vyxuid.moc"
