// scripts/install-deps as a newcomer meets it on a machine without sudo: a package is
// missing, the account is not root, and the script says what to do instead of failing on a
// command it does not find. Root runs it as nobody, from a copy in a folder that account can read
// (the checkout may lie in a folder only root enters); the tools it needs (not sudo) are the
// only ones on its PATH. And what it asks apt for on each Debian release: fakes of dpkg-query,
// apt-cache, apt-get and id stand in for a release's archive and a machine's packages.

#include "otheraccountsreach.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include <grp.h>
#include <unistd.h>

namespace {

// Package name to version, one a line, as the fakes read them.
using Versions = QMap<QString, QString>;

bool writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.setPermissions(permissions);
}

QByteArray table(const Versions &versions)
{
    QByteArray text;
    for (auto entry = versions.cbegin(); entry != versions.cend(); ++entry)
        text += entry.key().toUtf8() + ' ' + entry.value().toUtf8() + '\n';
    return text;
}

} // namespace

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

    void asksOnlyForWhatTheReleaseHas_data()
    {
        QTest::addColumn<QStringList>("absent"); // names the release's archive does not have
        QTest::addColumn<Versions>("archive");   // candidates other than "1.0"
        QTest::addColumn<Versions>("installed"); // what the machine has already
        QTest::addColumn<QString>("svgPlugins"); // the package asked for the SVG plug-ins, if any

        const QStringList debian12Lacks{QStringLiteral("qt6-svg-plugins"), QStringLiteral("libclang-rt-19-dev")};
        const QStringList debian13Lacks{QStringLiteral("libclang-rt-14-dev"), QStringLiteral("clang-format-14")};
        const Versions debian12{{QStringLiteral("libqt6svg6"), QStringLiteral("6.4.2-2")}};
        const Versions debian13{{QStringLiteral("libqt6svg6"), QStringLiteral("6.8.2-3")},
                                {QStringLiteral("qt6-svg-plugins"), QStringLiteral("6.8.2-3")}};
        QTest::newRow("Debian 12, a fresh machine")
            << debian12Lacks << debian12 << Versions{} << QStringLiteral("libqt6svg6");
        QTest::newRow("Debian 12, the plug-ins' package installed")
            << debian12Lacks << debian12 << Versions{{QStringLiteral("libqt6svg6"), QStringLiteral("6.4.2-2")}}
            << QString();
        QTest::newRow("Debian 13, a fresh machine")
            << debian13Lacks << debian13 << Versions{} << QStringLiteral("qt6-svg-plugins");
        // Upgraded from 12: the library is 13's, which has no plug-ins in it.
        QTest::newRow("Debian 13, libqt6svg6 installed")
            << debian13Lacks << debian13 << Versions{{QStringLiteral("libqt6svg6"), QStringLiteral("6.8.2-3")}}
            << QStringLiteral("qt6-svg-plugins");
    }

    void asksOnlyForWhatTheReleaseHas()
    {
        QFETCH(QStringList, absent);
        QFETCH(Versions, archive);
        QFETCH(Versions, installed);
        QFETCH(QString, svgPlugins);

        QTemporaryDir tools;
        QVERIFY(tools.isValid());
        const QFileDevice::Permissions program = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                 | QFileDevice::ExeOwner;
        for (const QString &tool :
             {QStringLiteral("bash"), QStringLiteral("dpkg"), QStringLiteral("grep"), QStringLiteral("sed")}) {
            const QString path = QStandardPaths::findExecutable(tool);
            QVERIFY2(!path.isEmpty(), qPrintable(tool));
            QVERIFY(QFile::link(path, tools.filePath(tool)));
        }
        const QString bash = QStandardPaths::findExecutable(QStringLiteral("bash"));
        Versions candidates = archive;
        for (const QString &name : absent)
            candidates.insert(name, QStringLiteral("(none)"));
        QVERIFY(writeFile(tools.filePath(QStringLiteral("installed")), table(installed), program));
        QVERIFY(writeFile(tools.filePath(QStringLiteral("archive")), table(candidates), program));
        const std::pair<QString, QString> fakes[] = {
            // -W -f=FORMAT NAME: the machine's packages.
            {QStringLiteral("dpkg-query"),
             QStringLiteral(
                 "while read -r name version; do\n"
                 "    [ \"$name\" = \"${!#}\" ] && { printf 'install ok installed %s' \"$version\"; exit 0; }\n"
                 "done <\"$TOOLS/installed\"\n"
                 "exit 1\n")},
            // policy NAME: the archive's candidate, 1.0 unless its table says otherwise.
            {QStringLiteral("apt-cache"),
             QStringLiteral("candidate=1.0\n"
                            "while read -r name version; do [ \"$name\" = \"$2\" ] && candidate=$version; done "
                            "<\"$TOOLS/archive\"\n"
                            "printf '%s:\\n  Installed: (none)\\n  Candidate: %s\\n' \"$2\" \"$candidate\"\n")},
            {QStringLiteral("apt-get"), QStringLiteral("echo \"$*\" >>\"$TOOLS/calls\"\n")},
            {QStringLiteral("id"), QStringLiteral("echo 0\n")}};
        for (const auto &[name, body] : fakes)
            QVERIFY(writeFile(tools.filePath(name), QStringLiteral("#!%1\n%2").arg(bash, body).toUtf8(), program));

        QProcess script;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), tools.path());
        environment.insert(QStringLiteral("TOOLS"), tools.path());
        script.setProcessEnvironment(environment);
        script.start(QStringLiteral(VESK_SCRIPTS_DIR "/install-deps"), {});
        QVERIFY(script.waitForFinished(30000));
        const QString errors = QString::fromUtf8(script.readAllStandardError());
        QVERIFY2(script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0, qPrintable(errors));
        QVERIFY2(errors.isEmpty(), qPrintable(errors));

        QFile calls(tools.filePath(QStringLiteral("calls")));
        QVERIFY(calls.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(calls.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.first(), QStringLiteral("update"));
        const QString prefix = QStringLiteral("install -y --no-install-recommends ");
        QVERIFY2(lines.last().startsWith(prefix), qPrintable(lines.last()));
        const QStringList asked = lines.last().mid(prefix.size()).split(QLatin1Char(' '));
        for (const QString &name : asked) {
            QVERIFY2(!absent.contains(name), qPrintable(name + QStringLiteral(": not in the release")));
            QVERIFY2(!installed.contains(name), qPrintable(name + QStringLiteral(": installed already")));
        }
        for (const QString &plugins : {QStringLiteral("qt6-svg-plugins"), QStringLiteral("libqt6svg6")})
            QCOMPARE(asked.contains(plugins), plugins == svgPlugins);
        // The tests' own tools: mkfs.ext4 for the power-cut test's disk image.
        QVERIFY2(asked.contains(QStringLiteral("e2fsprogs")), qPrintable(lines.last()));
    }
};

QTEST_GUILESS_MAIN(TestInstallDeps)
#include "tst_installdeps.moc"
