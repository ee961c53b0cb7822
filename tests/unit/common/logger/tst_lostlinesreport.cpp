// What is said on stderr while log lines cannot be written, on an injected clock.

#include "logger/lostlinesreport.h"

#include <QTest>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Holds a report whose sink collects each text it says and whose clock reads the time point the
// tests move by hand, with an interval of 60 s; both lambdas copy the shared pointers, so they
// reach the same list and time point as the fields.
struct Harness {
    std::shared_ptr<std::chrono::steady_clock::time_point> now =
        std::make_shared<std::chrono::steady_clock::time_point>();
    std::shared_ptr<QList<QByteArray>> said = std::make_shared<QList<QByteArray>>();
    LostLinesReport report{[said = said](const QByteArray &text) { said->append(text); }, [now = now] { return *now; },
                           60s};
};

// A file path and cause as the report's callers pass them; the expected texts are built from both.
const QString path = QStringLiteral("/logs/Svc_Log_000001_2026_12_17__07_10_28.txt");
const QString full = QStringLiteral("No space left on device");

} // namespace

class TestLostLinesReport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Trace: info 1 opens with the cause line, warning 1 is passed on, and both are counted with
    // the ten debug lines, giving 12; after 61 s the critical line first brings that count, then
    // is passed on and counted, so written() reports 13 lost; the next loss starts afresh with the
    // cause line.
    void saysItOnceThenCountsPerInterval()
    {
        Harness h;
        h.report.lost(QtInfoMsg, "info 1\n", path, full);
        h.report.lost(QtWarningMsg, "warning 1\n", path, full);
        for (int i = 0; i < 10; ++i)
            h.report.lost(QtDebugMsg, "debug\n", path, full);
        *h.now += 61s;
        h.report.lost(QtCriticalMsg, "critical 1\n", path, full);
        *h.now += 5s;
        h.report.written(path);
        h.report.lost(QtInfoMsg, "info 2\n", path, full);

        QCOMPARE(*h.said,
                 (QList<QByteArray>{
                     "Log file " + path.toUtf8()
                         + " not written: No space left on device; warnings and errors go to standard error until it "
                           "can be written again\n",
                     "warning 1\n",
                     "12 log lines not written to " + path.toUtf8() + " in the last 61 s: No space left on device\n",
                     "critical 1\n",
                     "Log file " + path.toUtf8() + " written again: 13 log lines were lost\n",
                     "Log file " + path.toUtf8()
                         + " not written: No space left on device; warnings and errors go to standard error until it "
                           "can be written again\n",
                 }));
        // Still failing, because the last call was a loss after written().
        QVERIFY(h.report.failing());
    }

    // A flood of warnings passes at most the bound per interval; the rest are counted.
    void warningsAreBoundedPerInterval()
    {
        Harness h;
        for (int i = 0; i < 500; ++i)
            h.report.lost(QtWarningMsg, "warning\n", path, full);
        // One cause line, then the warnings passed on up to the bound.
        QCOMPARE(h.said->size(), 1 + LostLinesReport::maxPassedOn);
        *h.now += 60s;
        h.report.lost(QtWarningMsg, "warning\n", path, full);
        // After the interval, one warning brings the count line and is passed on itself: two more
        // texts.
        QCOMPARE(h.said->size(), 1 + LostLinesReport::maxPassedOn + 2);
        // The count covers all 500 warnings, the ones passed on included.
        QCOMPARE(h.said->at(h.said->size() - 2),
                 "500 log lines not written to " + path.toUtf8() + " in the last 60 s: No space left on device\n");
    }

    // Another cause is said as it comes, after the count of the lines the first one cost.
    void anotherCauseIsSaid()
    {
        Harness h;
        h.report.lost(QtInfoMsg, "info\n", path, full);
        h.report.lost(QtInfoMsg, "info\n", path, QStringLiteral("it could not be opened (Read-only file system)"));
        // The first cause line, the count of the one line lost under it, and the new cause line.
        QCOMPARE(h.said->size(), 3);
        QVERIFY(h.said->at(1).startsWith("1 log lines not written to "));
        QVERIFY(h.said->at(2).contains(" not written: it could not be opened (Read-only file system); "));
    }

    void nothingIsSaidWhileLinesAreWritten()
    {
        Harness h;
        h.report.written(path);
        // Writing before any loss says nothing and leaves the report not failing.
        QVERIFY(h.said->isEmpty());
        QVERIFY(!h.report.failing());
    }
};

QTEST_GUILESS_MAIN(TestLostLinesReport)
#include "tst_lostlinesreport.moc"
