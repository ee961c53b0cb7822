// System commands run by name without a shell, and tests only ever reach the fakes.

#include "commandrecord.h"
#include "system/systemcommand.h"

#include <QStandardPaths>
#include <QTest>

// Each test calls the real systemcommand functions; only the programs they start are fakes, found
// first on the search path.
class TestSystemCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Guards the rest of the suite: if a lookup resolved elsewhere, a later test could start the
    // real program.
    void testsReachOnlyTheRecordingFakes()
    {
        for (const QString &program :
             {QStringLiteral("shutdown"), QStringLiteral("reboot"), QStringLiteral("dmidecode")})
            QCOMPARE(QStandardPaths::findExecutable(program), QStringLiteral(VESK_FAKEBIN_DIR "/") + program);
        QVERIFY(!CommandRecord::path().isEmpty());
    }

    void scheduleRebootRunsShutdownInOneMinute()
    {
        // Cleared first, so the wait below can only be met by the line this call records.
        CommandRecord::clear();
        QVERIFY(systemcommand::scheduleReboot());
        QVERIFY(CommandRecord::waitFor(QStringLiteral("shutdown -r +1")));
    }

    void argumentsAreDataNotShell()
    {
        // Blanks, semicolon, pipe, $$, backticks and quotes would each change the command under a
        // shell; printf echoes the text unchanged only if it arrives as one argument.
        const QString hostile = QStringLiteral("a b; touch /tmp/vesk-never-created-$$ | `id` \"q\"");
        const systemcommand::Result result = systemcommand::run(QStringLiteral("printf"),
                                                                {QStringLiteral("%s"), hostile});
        QVERIFY(result.started && result.finished);
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(QString::fromUtf8(result.standardOutput), hostile);
    }

    void failuresAreReported()
    {
        // A program the lookup cannot find is reported as never started.
        const systemcommand::Result missing = systemcommand::run(QStringLiteral("vesk-no-such-program"), {});
        QVERIFY(!missing.started);

        const systemcommand::Result failing = systemcommand::run(
            QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo err >&2; exit 3")});
        QCOMPARE(failing.exitCode, 3);
        QCOMPARE(failing.standardError, QByteArray("err\n"));

        // The third argument bounds the wait: sleep 5 outlasts 200, so the result shows a start
        // without a finish.
        const systemcommand::Result slow = systemcommand::run(QStringLiteral("sleep"), {QStringLiteral("5")}, 200);
        QVERIFY(slow.started);
        QVERIFY(!slow.finished);
    }
};

QTEST_GUILESS_MAIN(TestSystemCommand)
#include "tst_systemcommand.moc"
