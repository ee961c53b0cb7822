// scripts/install-deps as a newcomer meets it on a machine without sudo: a package is
// missing, the account is not root, and the script says what to do instead of failing on a
// command it does not find. Root runs it as nobody, from a copy in a folder nobody can read
// (the checkout may lie in a folder only root enters); the tools it needs (not sudo) are the
// only ones on its PATH.

#include "otheraccountsreach.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <unistd.h>

class TestInstallDeps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutSudoItSaysWhatToDo()
    {
        QTemporaryDir tools;
        QVERIFY(tools.isValid());
        QVERIFY(QFile::setPermissions(tools.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                        | QFileDevice::ExeOther));
        for (const QString &tool :
             {QStringLiteral("bash"), QStringLiteral("dpkg-query"), QStringLiteral("grep"), QStringLiteral("id")}) {
            const QString path = QStandardPaths::findExecutable(tool);
            QVERIFY2(!path.isEmpty(), qPrintable(tool));
            QVERIFY(QFile::link(path, tools.filePath(tool)));
        }
        const QString copy = tools.filePath(QStringLiteral("install-deps"));
        QVERIFY(QFile::copy(QStringLiteral(VESK_SCRIPTS_DIR "/install-deps"), copy));
        QVERIFY(QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther));
        if (::geteuid() == 0) {
            const QString barrier = otheraccountsreach::barrierTo(copy);
            QVERIFY2(barrier.isEmpty(), qPrintable(barrier));
        }
        QProcess script;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), tools.path());
        script.setProcessEnvironment(environment);
        if (::geteuid() == 0) {
            script.setChildProcessModifier([] {
                constexpr uid_t nobody = 65534;
                if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                    ::_exit(126);
            });
        }
        script.start(copy, {QStringLiteral("vesk-no-such-package")});
        QVERIFY(script.waitForFinished(30000));
        const QString errors = QString::fromUtf8(script.readAllStandardError());
        QCOMPARE(script.exitCode(), 1);
        QVERIFY2(errors.startsWith(QStringLiteral("install-deps: these packages are missing: vesk-no-such-package\n"
                                                  "install-deps: installing them needs root, and sudo is not "
                                                  "installed: run ")),
                 qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("or install sudo")), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("command not found")), qPrintable(errors));
    }
};

QTEST_GUILESS_MAIN(TestInstallDeps)
#include "tst_installdeps.moc"
