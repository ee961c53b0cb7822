// The record a stopping service leaves so that the next start sends heartbeats at once:
// used once, in its own boot, shortly after the stop, and never when it is anything else.

#include "heartbeat/heartbeatresumerecord.h"
#include "programdirectory.h"

#include <QFile>
#include <QTest>

using heartbeat::HeartbeatResumeRecord;
using namespace std::chrono_literals;

class TestHeartbeatResumeRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Writes a record of 3 connected ports, then takes it: the file exists with read and write for
    // owner and user and read only for group and others, the value returns with 3 ports, and the
    // file is gone afterwards. A second take finds nothing, and a record that is written and then
    // removed is never taken.
    void writtenRecordIsTakenOnce()
    {
        ProgramDirectory dir;
        const HeartbeatResumeRecord record(dir.path());
        QVERIFY(record.write(3));
        QVERIFY(dir.exists(QLatin1String(HeartbeatResumeRecord::fileName)));
        QCOMPARE(QFile::permissions(dir.filePath(QLatin1String(HeartbeatResumeRecord::fileName))),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup
                     | QFile::ReadOther);
        const std::optional<HeartbeatResumeRecord::Resume> resume = record.take();
        QVERIFY(resume);
        QCOMPARE(resume->portsConnected, 3);
        // sinceStop counts from the write a moment earlier, so it must be at least zero and no
        // more than maxAge.
        QVERIFY(resume->sinceStop >= 0ms && resume->sinceStop <= HeartbeatResumeRecord::maxAge);
        QVERIFY(!dir.exists(QLatin1String(HeartbeatResumeRecord::fileName)));
        QVERIFY(!record.take());

        QVERIFY(record.write(1));
        // remove() throws a written record away unread, so the take after it returns nothing.
        record.remove();
        QVERIFY(!record.take());
    }

    // Another boot, a stop too long ago or in the future, and anything that is not the
    // record's layout give nothing, and the file goes all the same.
    void recordOfAnotherTimeOrFormIsNotUsed_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The current boot id and boot-clock time make each row valid in every field except the
        // one that row changes.
        const QString boot = HeartbeatResumeRecord::currentBootId();
        const auto now = HeartbeatResumeRecord::bootTimeNow();
        const auto record = [&](const QString &bootId, std::chrono::nanoseconds at, int ports) {
            return HeartbeatResumeRecord::format({bootId, at, ports});
        };
        QTest::newRow("another boot") << record(QStringLiteral("0f0e0d0c-0000-4000-8000-000000000000"), now, 1);
        // One second beyond maxAge before now puts the stop just outside the accepted age.
        QTest::newRow("stopped too long ago") << record(boot, now - HeartbeatResumeRecord::maxAge - 1s, 1);
        QTest::newRow("stopped in the future") << record(boot, now + 60s, 1);
        // Only the ports count in the formatted text changes, from 1 to 7, and 7 must fall outside
        // the accepted range.
        QTest::newRow("ports out of range") << record(boot, now, 1).replace("ports 1", "ports 7");
        QTest::newRow("a line more") << record(boot, now, 1) + "sending 1\n";
        // Cutting the last three bytes leaves the layout incomplete.
        QTest::newRow("truncated") << record(boot, now, 1).chopped(3);
        QTest::newRow("empty") << QByteArray();
    }

    void recordOfAnotherTimeOrFormIsNotUsed()
    {
        QFETCH(QByteArray, text);
        ProgramDirectory dir;
        // The text goes straight into the file without write(), so even forms write() would not
        // produce are on disk before take().
        dir.write(QLatin1String(HeartbeatResumeRecord::fileName), text);
        // take() refuses every row and deletes the file all the same.
        QVERIFY(!HeartbeatResumeRecord(dir.path()).take());
        QVERIFY(!dir.exists(QLatin1String(HeartbeatResumeRecord::fileName)));
    }

    void linkInItsPlaceIsNotFollowed()
    {
        ProgramDirectory dir;
        const HeartbeatResumeRecord record(dir.path());
        QVERIFY(record.write(1));
        // The real record is moved aside and a symbolic link with the record's name points to it.
        // take() must not read through the link, so the valid contents behind it give nothing.
        QVERIFY(QFile::rename(dir.filePath(QLatin1String(HeartbeatResumeRecord::fileName)),
                              dir.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("elsewhere")),
                            dir.filePath(QLatin1String(HeartbeatResumeRecord::fileName))));
        QVERIFY(!record.take());
    }
};

QTEST_GUILESS_MAIN(TestHeartbeatResumeRecord)
#include "tst_heartbeatresumerecord.moc"
