/*
 * Data-driven helpers for QTest functions. addRows declares the columns and one row per
 * environment. start applies a row to a prepared process's environment and launches it, through
 * startWithReadOnlyFolder when the row asks for a read-only folder. answerRefusal answers the
 * refusal box and checks that the second start ends with status 1.
 */
#include "startenvironments.h"

#include "patience.h"
#include "readonlyfolder.h"
#include "xdotool.h"

#include <QProcess>
#include <QTest>

namespace startenvironments {

void addRows()
{
    QTest::addColumn<QString>("runtimeFolder");
    QTest::addColumn<QString>("temporaryFolder");
    // "same" leaves TMPDIR as the process inherited it.
    QTest::newRow("no runtime folder, as after su -") << QStringLiteral("unset") << QStringLiteral("same");
    QTest::newRow("no runtime folder, a read-only temporary folder")
        << QStringLiteral("unset") << QStringLiteral("read-only");
    QTest::newRow("a runtime folder it cannot write") << QStringLiteral("read-only") << QStringLiteral("same");
    QTest::newRow("other runtime and temporary folders") << QStringLiteral("other") << QStringLiteral("other");
}

bool needsReadOnlyFolder(const QString &runtimeFolder, const QString &temporaryFolder)
{
    return runtimeFolder == QLatin1String("read-only") || temporaryFolder == QLatin1String("read-only");
}

void start(QProcess &process, const QString &runtimeFolder, const QString &temporaryFolder, const QString &folder)
{
    QProcessEnvironment environment = process.processEnvironment();
    // Any value other than "unset" ("read-only" or "other") points XDG_RUNTIME_DIR at the given
    // folder.
    if (runtimeFolder == QLatin1String("unset"))
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder);
    // For "read-only" and "other", TMPDIR becomes the given folder too.
    if (temporaryFolder != QLatin1String("same"))
        environment.insert(QStringLiteral("TMPDIR"), folder);
    // The environment was read from the process first, so earlier settings on it are kept.
    process.setProcessEnvironment(environment);
    if (needsReadOnlyFolder(runtimeFolder, temporaryFolder))
        startWithReadOnlyFolder(process, folder);
    else
        process.start();
}

void answerRefusal(QProcess &process)
{
    // These macros return from this helper only: after a failed check the later steps are skipped,
    // and the caller goes on unless it checks for the failure.
    QVERIFY(process.waitForStarted(patience::busyMachineMs));
    const qulonglong box = xdotool::waitForWindow(process.processId());
    QVERIFY2(box, "no window");
    QVERIFY(xdotool::focusAndKey(box, QStringLiteral("Return")));
    QVERIFY2(process.waitForFinished(patience::busyMachineMs), "a second instance runs beside the first");
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // Exit code 1 is the refusal's end, as opposed to a crash or a normal run.
    QCOMPARE(process.exitCode(), 1);
}

} // namespace startenvironments
