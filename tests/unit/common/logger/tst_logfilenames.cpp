// The names of a program's log files and the order they stand in.

#include "logger/logfilenames.h"

#include <QTest>

class TestLogFileNames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Numbers are padded with zeros to six digits; longer numbers are written in full. The date
    // and time follow in the form yyyy_MM_dd__hh_mm_ss.
    void nameCarriesTheNumberAndTheStamp()
    {
        const LogFileNames names(QStringLiteral("VeskMavoServices"));
        const QDateTime started(QDate(1970, 1, 1), QTime(0, 0, 7));
        QCOMPARE(names.name(42, started), QStringLiteral("VeskMavoServices_Log_000042_1970_01_01__00_00_07.txt"));
        QCOMPARE(names.name(1234567, started), QStringLiteral("VeskMavoServices_Log_1234567_1970_01_01__00_00_07.txt"));
        // numberOf must read back exactly the number that name() wrote, seven digits included.
        QCOMPARE(names.numberOf(names.name(1234567, started)).value_or(0), quint64(1234567));
    }

    // numberOf accepts only the exact program name, then "_Log_", a number of at least six digits
    // above zero, the stamp, and ".txt". A name from an older release has no number and reads as
    // 0. Any other prefix, ending, leading dot or short number gives no value.
    void numberOfOwnNamesOnly_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<qint64>("number"); // -1: not one of the program's
        QTest::newRow("numbered") << "Svc_Log_000042_2026_12_17__07_10_28.txt" << qint64(42);
        // Number 0 is refused below, so the 0 given to older names can stand for nothing else and
        // sorts them before every numbered name.
        QTest::newRow("older release") << "Svc_Log_2026_12_17__07_10_28.txt" << qint64(0);
        QTest::newRow("number 0") << "Svc_Log_000000_2026_12_17__07_10_28.txt" << qint64(-1);
        QTest::newRow("number too short") << "Svc_Log_42_2026_12_17__07_10_28.txt" << qint64(-1);
        QTest::newRow("another program") << "Svc2_Log_000042_2026_12_17__07_10_28.txt" << qint64(-1);
        // The program name must match whole; ending in "Svc" is not enough.
        QTest::newRow("a program of a longer name") << "XSvc_Log_000042_2026_12_17__07_10_28.txt" << qint64(-1);
        QTest::newRow("another ending") << "Svc_Log_000042_2026_12_17__07_10_28.txt.gz" << qint64(-1);
        QTest::newRow("hidden") << ".Svc_Log_000042_2026_12_17__07_10_28.txt" << qint64(-1);
    }

    void numberOfOwnNamesOnly()
    {
        QFETCH(QString, fileName);
        QFETCH(qint64, number);
        // A number of -1 in the table means numberOf must return no value at all.
        const std::optional<quint64> found = LogFileNames(QStringLiteral("Svc")).numberOf(fileName);
        QCOMPARE(found.has_value(), number >= 0);
        if (found)
            QCOMPARE(qint64(*found), number);
    }

    // By number, whatever the stamps say; names of an older release first, by their stamps.
    void oldestFirstFollowsTheNumbers()
    {
        // Here the stamps run against the numbers: 9 carries 2040, while 10 and 1000000 carry
        // 1970. "Other_" and "notes.txt" are not this program's, so only five of the seven names
        // come back.
        const QStringList names{
            QStringLiteral("Svc_Log_1000000_1970_01_01__00_00_00.txt"),
            QStringLiteral("Other_Log_000001_2020_01_01__00_00_00.txt"),
            QStringLiteral("Svc_Log_000010_1970_01_01__00_00_00.txt"),
            QStringLiteral("Svc_Log_2030_01_01__00_00_00.txt"),
            QStringLiteral("Svc_Log_000009_2040_01_01__00_00_00.txt"),
            QStringLiteral("Svc_Log_2020_01_01__00_00_00.txt"),
            QStringLiteral("notes.txt"),
        };
        QCOMPARE(LogFileNames(QStringLiteral("Svc")).oldestFirst(names),
                 (QStringList{QStringLiteral("Svc_Log_2020_01_01__00_00_00.txt"),
                              QStringLiteral("Svc_Log_2030_01_01__00_00_00.txt"),
                              QStringLiteral("Svc_Log_000009_2040_01_01__00_00_00.txt"),
                              QStringLiteral("Svc_Log_000010_1970_01_01__00_00_00.txt"),
                              QStringLiteral("Svc_Log_1000000_1970_01_01__00_00_00.txt")}));
    }
};

QTEST_GUILESS_MAIN(TestLogFileNames)
#include "tst_logfilenames.moc"
