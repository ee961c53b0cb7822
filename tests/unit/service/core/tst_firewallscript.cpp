// The firewall script runs only when it is safe to run as root, by its absolute path
// and without a shell, and whatever it does is one log line.

#include "core/firewallscript.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// Each test puts firewall.sh in a folder, calls firewallscript::run with that folder and a timeout
// in milliseconds, and checks the single string it returns.
class TestFirewallScript : public QObject
{
    Q_OBJECT

private:
    // A program folder whose name a shell would take apart.
    QString folder(QTemporaryDir &dir)
    {
        // If this path went through a shell, the semicolon would start touch and create a file
        // named injected, which runsWhenSafe checks for.
        const QString path = dir.filePath(QStringLiteral("prog dir;touch injected"));
        QDir().mkpath(path);
        return path;
    }

    void writeScript(const QString &path, const QByteArray &content, mode_t mode)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        // Setting the mode after writing makes it exact, so bits such as group-write in 0775 are
        // not lost to the umask.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every row of runsWhenSafe changes the script's owner, which needs an effective uid of 0.
        if (::geteuid() != 0)
            QSKIP("the script must belong to root; run as root");
    }

    void runsWhenSafe_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<uint>("owner");
        QTest::addColumn<QString>("logged"); // after "Firewall " and the script's path

        // Only the owner can write with 0755, so the script runs; an empty logged value marks the
        // rows where it runs.
        QTest::newRow("owned by root, owner-writable") << 0755 << 0u << QString();
        QTest::newRow("group-writable") << 0775 << 0u
                                        << QStringLiteral(": not run, it must be a regular file owned by root that "
                                                          "group and others cannot write");
        QTest::newRow("writable by others") << 0757 << 0u
                                            << QStringLiteral(": not run, it must be a regular file owned by root "
                                                              "that group and others cannot write");
        // The mode passes here, so only the non-root owner causes the refusal.
        QTest::newRow("owned by another user") << 0755 << 65534u
                                               << QStringLiteral(": not run, it must be a regular file owned by root "
                                                                 "that group and others cannot write");
        // Owner and mode bits pass the ownership check, yet with no execute bit the start itself
        // fails.
        QTest::newRow("not executable") << 0644 << 0u << QStringLiteral(": could not be started");
    }

    void runsWhenSafe()
    {
        QFETCH(int, mode);
        QFETCH(uint, owner);
        QFETCH(QString, logged);
        QTemporaryDir dir;
        const QString program = folder(dir);
        const QString script = program + QStringLiteral("/firewall.sh");
        // The script prints its $0 and a stderr line, so a row that runs expects the absolute path
        // and both streams in one string.
        writeScript(script, "#!/bin/sh\necho \"rules $0\"\necho warning >&2\n", mode_t(mode));
        QCOMPARE(::chown(QFile::encodeName(script).constData(), owner, 0), 0);

        const QString line = firewallscript::run(program, 5000);
        if (logged.isEmpty())
            QCOMPARE(line, QStringLiteral("Firewall rules ") + script + QStringLiteral("\nwarning\n"));
        else
            QCOMPARE(line, QStringLiteral("Firewall ") + script + logged);
        // This is checked in every row, whether the script was refused or not.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("injected"))));
    }

    void aLinkInItsPlaceIsNotFollowed()
    {
        QTemporaryDir dir;
        const QString program = folder(dir);
        const QString target = dir.filePath(QStringLiteral("elsewhere.sh"));
        writeScript(target, "#!/bin/sh\necho ran\n", 0755);
        // The target is root-owned and 0755, so the refusal can only come from firewall.sh being a
        // link.
        QVERIFY(QFile::link(target, program + QStringLiteral("/firewall.sh")));
        QVERIFY(firewallscript::run(program, 5000)
                    .endsWith(QStringLiteral(": not run, it must be a regular file owned by "
                                             "root that group and others cannot write")));
    }

    void missingScript()
    {
        QTemporaryDir dir;
        QCOMPARE(firewallscript::run(dir.path(), 5000),
                 QStringLiteral("Firewall ") + dir.path() + QStringLiteral("/firewall.sh: No such file"));
    }

    void aHangingScriptIsCutOffAtTheTimeout()
    {
        QTemporaryDir dir;
        // exec makes sleep the script's own process, so the 500 ms timeout must stop it while the
        // earlier output is kept.
        writeScript(dir.filePath(QStringLiteral("firewall.sh")), "#!/bin/sh\necho started\nexec sleep 30\n", 0755);
        QElapsedTimer clock;
        clock.start();
        const QString line = firewallscript::run(dir.path(), 500);
        // Long before the script's own 30 s, however busy the machine.
        QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(line, QStringLiteral("Firewall started\n"));
    }
};

QTEST_GUILESS_MAIN(TestFirewallScript)
#include "tst_firewallscript.moc"
