// The record of one monitored application: defaults, the time-out range and the 512-byte text fields.

#include "appmonitor/wdtapplicationdata.h"

#include <QTest>

using appMonitor::WDTApplicationData;

class TestWdtApplicationData : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordFromNameAndPathStartsCleared()
    {
        // A record built from a name and a path has a time-out of 0 and every flag false, in the
        // NOT_RUNNING state.
        const WDTApplicationData added(QStringLiteral("player"), QStringLiteral("/opt/player"));
        QCOMPARE(added.getTimeOutValue(), 0);
        QCOMPARE(added.getMonitoringEnabled(), false);
        QCOMPARE(added.getLedMonitoringEnabled(), false);
        QCOMPARE(added.getFirstFailure(), false);
        QCOMPARE(added.getState(), NOT_RUNNING);
        QCOMPARE(added.getName(), QStringLiteral("player"));
        QCOMPARE(added.getPath(), QStringLiteral("/opt/player"));

        // A plain record carries the defaults a file entry starts from.
        WDTApplicationData fromDefaults{QString(), QString()};
        // Setting a default Wdt_Application brings the file defaults: a 60-second time-out, both
        // kinds of monitoring on and the first-failure flag set.
        fromDefaults.setApp(Wdt_Application());
        QCOMPARE(fromDefaults.getTimeOutValue(), 60);
        QCOMPARE(fromDefaults.getMonitoringEnabled(), true);
        QCOMPARE(fromDefaults.getLedMonitoringEnabled(), true);
        QCOMPARE(fromDefaults.getFirstFailure(), true);
        QCOMPARE(fromDefaults.getPreviousState(), NOT_RUNNING);
        QCOMPARE(fromDefaults.getName(), QString());
    }

    void timeOutIsKeptWithinItsRange_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("stored");
        // The setter keeps time-outs within 60 to 300 seconds, so values below are raised and
        // values above are lowered; 0 is raised to 60 as well.
        QTest::newRow("below") << 59 << 60;
        QTest::newRow("negative") << -5 << 60;
        QTest::newRow("zero, an unreadable number") << 0 << 60;
        QTest::newRow("lowest") << 60 << 60;
        QTest::newRow("inside") << 150 << 150;
        QTest::newRow("highest") << 300 << 300;
        QTest::newRow("above") << 301 << 300;
    }

    void timeOutIsKeptWithinItsRange()
    {
        QFETCH(int, set);
        QFETCH(int, stored);
        WDTApplicationData application(QStringLiteral("a"), QString());
        application.setTimeOutValue(set);
        QCOMPARE(application.getTimeOutValue(), stored);
    }

    // Name and path are stored in 512-byte fields and measured in UTF-8 bytes; text longer than
    // 512 bytes is expected to read back empty, not cut short.
    void textFields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("ascii") << QStringLiteral("player") << QStringLiteral("player");
        QTest::newRow("umlauts") << QStringLiteral("Prüfgerät-Ölpumpe") << QStringLiteral("Prüfgerät-Ölpumpe");
        const QString full(512, QLatin1Char('n'));
        QTest::newRow("512 bytes fill the field") << full << full;
        QTest::newRow("513 bytes are not stored") << QString(513, QLatin1Char('n')) << QString();
        // 510 letters and a two-byte letter: 512 bytes; one letter more does not fit.
        const QString wide = QString(510, QLatin1Char('n')) + QStringLiteral("ü");
        QTest::newRow("512 bytes ending in a two-byte letter") << wide << wide;
        QTest::newRow("513 bytes ending in a two-byte letter") << QLatin1Char('n') + wide << QString();
    }

    void textFields()
    {
        QFETCH(QString, text);
        QFETCH(QString, readBack);
        // Longer text stored first shows that text that does not fit replaces it with an empty
        // field instead of leaving the old one.
        WDTApplicationData application(QStringLiteral("earlier-and-longer-name"),
                                       QStringLiteral("/earlier/and/longer/path"));
        application.setName(text);
        application.setPath(text);
        QCOMPARE(application.getName(), readBack);
        QCOMPARE(application.getPath(), readBack);

        // The copy must give back the same text as the record it was made from.
        const WDTApplicationData copy(application);
        QCOMPARE(copy.getName(), readBack);
        QCOMPARE(copy.getPath(), readBack);
    }

    void shorterTextReplacesLongerOne()
    {
        // A shorter value must read back without any leftover tail of the longer one.
        WDTApplicationData application(QStringLiteral("longname"), QStringLiteral("/opt/longname"));
        application.setName(QStringLiteral("ab"));
        application.setPath(QStringLiteral("/x"));
        QCOMPARE(application.getName(), QStringLiteral("ab"));
        QCOMPARE(application.getPath(), QStringLiteral("/x"));
    }

    void copiesCarryEveryField()
    {
        WDTApplicationData application(QStringLiteral("Übersicht"), QStringLiteral("/opt/übersicht"));
        application.setTimeOutValue(120);
        application.setMonitoringEnabled(true);
        application.setLedMonitoringEnabled(false);
        application.setState(NOT_RESPONDING);
        application.setPreviousState(RUNNING);
        application.setFailureCount(3);
        application.setFailureMax(7);
        application.setFirstFailure(true);

        // Both ways of copying, the copy constructor and setApp(getApp()), must carry every field,
        // including a non-ASCII name and path.
        const WDTApplicationData copy(application);
        WDTApplicationData assigned(QStringLiteral("other"), QString());
        assigned.setApp(application.getApp());
        for (const WDTApplicationData &record : {copy, assigned}) {
            QCOMPARE(record.getName(), QStringLiteral("Übersicht"));
            QCOMPARE(record.getPath(), QStringLiteral("/opt/übersicht"));
            QCOMPARE(record.getTimeOutValue(), 120);
            QCOMPARE(record.getMonitoringEnabled(), true);
            QCOMPARE(record.getLedMonitoringEnabled(), false);
            QCOMPARE(record.getState(), NOT_RESPONDING);
            QCOMPARE(record.getPreviousState(), RUNNING);
            QCOMPARE(record.getFailureCount(), 3);
            QCOMPARE(record.getFailureMax(), 7);
            QCOMPARE(record.getFirstFailure(), true);
        }
    }
};

QTEST_GUILESS_MAIN(TestWdtApplicationData)
#include "tst_wdtapplicationdata.moc"
