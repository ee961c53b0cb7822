// scripts/check-format judges with clang-format 14 only, under either of its names; where a
// machine has another version alone it says what it needs and stops, rather than reporting
// the house's files as differing (or passing them) by another version's rules. Fakes of
// clang-format say which version they are and record that they ran; apt-cache names the
// release's clang-format packages; apt-get records any call.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the fake's text and makes it executable by its owner only; the chain stops at the first
// step that fails, so a failed open, a short write or a refused mode change each give false.
bool writeProgram(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size()
           && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TestCheckFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void judgesWithClangFormat14Only_data()
    {
        QTest::addColumn<QStringList>("installed"); // name=major version of each clang-format on PATH
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("ran"); // the program that checked the file, if any
        QTest::newRow("Debian 12: clang-format is 14")
            << QStringList{QStringLiteral("clang-format=14")} << 0 << QStringLiteral("clang-format");
        QTest::newRow("14 beside a newer clang-format")
            << QStringList{QStringLiteral("clang-format=19"), QStringLiteral("clang-format-14=14")} << 0
            << QStringLiteral("clang-format-14");
        QTest::newRow("Debian 13: clang-format 19 alone")
            << QStringList{QStringLiteral("clang-format=19")} << 2 << QString();
        QTest::newRow("clang-format-15 named clang-format-14")
            << QStringList{QStringLiteral("clang-format-14=15")} << 2 << QString();
    }

    void judgesWithClangFormat14Only()
    {
        QFETCH(QStringList, installed);
        QFETCH(int, status);
        QFETCH(QString, ran);

        QTemporaryDir tools;
        QVERIFY(tools.isValid());
        for (const QString &tool :
             {QStringLiteral("bash"), QStringLiteral("dirname"), QStringLiteral("sed"), QStringLiteral("grep"),
              QStringLiteral("xargs"), QStringLiteral("sort"), QStringLiteral("nproc"), QStringLiteral("basename")}) {
            const QString path = QStandardPaths::findExecutable(tool);
            QVERIFY2(!path.isEmpty(), qPrintable(tool));
            QVERIFY(QFile::link(path, tools.filePath(tool)));
        }
        // The fakes need an absolute interpreter path in their first line, since the script's PATH
        // holds only the tools folder.
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        const QString calls = tools.filePath(QStringLiteral("calls"));
        // A clang-format that finds every file formatted.
        for (const QString &entry : installed) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString version = entry.section(QLatin1Char('='), 1);
            QVERIFY(writeProgram(
                tools.filePath(name),
                QStringLiteral("#!%1\n"
                               "if [ \"$1\" = --version ]; then echo \"Debian clang-format version %2.0.6\"; exit; fi\n"
                               "echo \"%3 $*\" >>'%4'\n")
                    .arg(bash, version, name, calls)
                    .toUtf8()));
        }
        // The release's packages: Debian 13's clang-format and clang-format-19.
        QVERIFY(writeProgram(tools.filePath(QStringLiteral("apt-cache")),
                             QStringLiteral("#!%1\necho clang-format\necho clang-format-19\n").arg(bash).toUtf8()));
        // The apt-get fake only records its call; in the refusal rows calls must stay empty, so
        // any install attempt would fail the row.
        QVERIFY(writeProgram(tools.filePath(QStringLiteral("apt-get")),
                             QStringLiteral("#!%1\necho \"apt-get $*\" >>'%2'\n").arg(bash, calls).toUtf8()));

        QProcess script;
        // Starts from an empty environment, so PATH is the only variable the script sees.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), tools.path());
        script.setProcessEnvironment(environment);
        const QString file = QStringLiteral("common/network/accountdatabasecache.cpp");
        script.start(QStringLiteral(VESK_SCRIPTS_DIR "/check-format"), {file});
        QVERIFY(script.waitForFinished(30000));
        const QString errors = QString::fromUtf8(script.readAllStandardError());
        QCOMPARE(script.exitStatus(), QProcess::NormalExit);
        QVERIFY2(script.exitCode() == status, qPrintable(errors));
        QFile record(calls);
        // The calls file exists only if some fake wrote to it; when it is absent, run stays empty.
        const QString run = record.open(QIODevice::ReadOnly) ? QString::fromUtf8(record.readAll()) : QString();
        // An empty ran means refusal: no fake ran and standard error explains what is needed.
        if (ran.isEmpty()) {
            QCOMPARE(run, QString());
            QVERIFY2(errors.startsWith(QStringLiteral("check-format: needs clang-format 14, whose format is the "
                                                      "house's; this machine has ")),
                     qPrintable(errors));
            QVERIFY2(errors.contains(QStringLiteral("Debian 12 has the package clang-format-14")), qPrintable(errors));
        } else {
            QCOMPARE(run, QStringLiteral("%1 --dry-run --Werror %2\n").arg(ran, file));
            QCOMPARE(QString::fromUtf8(script.readAllStandardOutput()),
                     QStringLiteral("check-format: 1 files as .clang-format writes them\n"));
        }
    }
};

// The test only runs processes and needs no display.
QTEST_GUILESS_MAIN(TestCheckFormat)
#include "tst_checkformat.moc"
