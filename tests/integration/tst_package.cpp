// The Debian package as a player gets it: made by cpack from this build tree, unpacked
// with dpkg-deb into a temporary root, its maintainer scripts run against that root
// (DPKG_ROOT), then the installed service and monitoring application run from there on
// the simulated firmware, under the unit's own environment and working folder. What
// the package and the programs put where, with which modes, is the README's table.
// Needs root (real root, not the root of a user namespace): exit status 77 otherwise.

#include "patience.h"
#include "screenshots.h"
#include "trayhost.h"
#include "veskversion.h"
#include "xdotool.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString installRoot = QStringLiteral("/opt/vesk-mavo");
const QString programFolder = installRoot + QStringLiteral("/bin");
const QString unitPath = QStringLiteral("/lib/systemd/system/vesk-mavo.service");
const QString enabledLink = QStringLiteral("/etc/systemd/system/multi-user.target.wants/vesk-mavo.service");
const QString suiteName = QStringLiteral("VESK VYX Tarsel Suite");
#ifdef VESK_SIMULATED_FIRMWARE
constexpr bool simulatedFirmware = true;
#else
constexpr bool simulatedFirmware = false;
#endif
// The monitoring application runs as the desktop session's user: here "nobody".
constexpr uid_t desktopUser = 65534;
constexpr char noFirmware[] = "the package for real players has no firmware to run on";

bool realRoot()
{
    QFile map(QStringLiteral("/proc/self/uid_map"));
    return ::geteuid() == 0 && map.open(QIODevice::ReadOnly)
           && map.readAll().simplified() == QByteArrayLiteral("0 0 4294967295");
}

// One row of the README's table of installed files: a path pattern (`*` within one
// name; a trailing slash names a folder), its mode ("0644", or "link") and who puts it there.
struct FileRow {
    QString pattern;
    QString mode;
    QString from;
    QRegularExpression expression;

    bool fromPackage() const { return from.startsWith(QLatin1String("package")); }
    bool fromPostinst() const { return from.startsWith(QLatin1String("postinst")); }
    bool simulatedOnly() const { return from.contains(QLatin1String("simulated firmware only")); }
};

QList<FileRow> readmeTable()
{
    QFile readme(QStringLiteral(VESK_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QLatin1String("\n## Install on a player\n"));
    const qsizetype end = text.indexOf(QLatin1String("\n## "), start + 1);
    static const QRegularExpression row(QStringLiteral("^\\| `([^`]+)` \\| (\\S+) \\| (.+) \\|$"),
                                        QRegularExpression::MultilineOption);
    QList<FileRow> rows;
    for (const QRegularExpressionMatch &match : row.globalMatch(text.mid(start, end - start))) {
        FileRow entry{match.captured(1), match.captured(2), match.captured(3), {}};
        QString pattern = entry.pattern;
        if (pattern.endsWith(QLatin1Char('/')))
            pattern.chop(1);
        entry.expression = QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern));
        rows.append(entry);
    }
    return rows;
}

QString modeText(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("link");
    return QStringLiteral("0%1").arg(info.st_mode & 07777, 3, 8, QLatin1Char('0'));
}

uid_t ownerOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

// Every file, link and folder below root, as paths on the player ("/opt/...").
QSet<QString> treeEntries(const QString &root)
{
    QSet<QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries.insert(it.next().mid(root.size()));
    return entries;
}

int run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr,
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(), int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir work;
    QString root;    // the unpacked package: the player's "/"
    QString control; // its maintainer scripts
    QList<FileRow> table;
    QSet<QString> unpacked;
    QSet<QString> afterPostinst;
    QProcessEnvironment unitEnvironment;
    TrayHost trayHost;
    QProcess service;
    QProcess application;

    QString onPlayer(const QString &path) const { return root + path; }

    // The first row of the table that names the path decides.
    const FileRow *rowFor(const QString &path) const
    {
        for (const FileRow &row : table)
            if (row.expression.match(path).hasMatch())
                return &row;
        return nullptr;
    }

    static bool rowExpected(const FileRow &row) { return simulatedFirmware || !row.simulatedOnly(); }

    // New entries must each be named by an expected row of the right kind, with its mode;
    // with `complete`, every such row must name one of them.
    void compareWithTable(const QSet<QString> &entries, bool (FileRow::*kind)() const, bool complete) const
    {
        QSet<const FileRow *> used;
        for (const QString &path : entries) {
            const QString where = onPlayer(path);
            if (QFileInfo(where).isDir() && !QFileInfo(where).isSymLink() && !rowFor(path)) {
                QCOMPARE(modeText(where), QStringLiteral("0755"));
                continue;
            }
            const FileRow *row = rowFor(path);
            QVERIFY2(row, qPrintable(path + QStringLiteral(": not in the README's table")));
            QVERIFY2(kind == nullptr || (row->*kind)(), qPrintable(path + QStringLiteral(" comes from ") + row->from));
            QVERIFY2(rowExpected(*row), qPrintable(path + QStringLiteral(": only in the simulated package")));
            QVERIFY2(modeText(where) == row->mode, qPrintable(path + QStringLiteral(": mode ") + modeText(where)));
            if (kind)
                QCOMPARE(ownerOf(where), uid_t(0));
            used.insert(row);
        }
        if (!complete)
            return;
        for (const FileRow &row : table)
            if (kind && (row.*kind)() && rowExpected(row))
                QVERIFY2(used.contains(&row), qPrintable(row.pattern + QStringLiteral(": no such file")));
    }

    QString simctlWatchdog() const
    {
        QProcess simctl;
        simctl.setProcessEnvironment(unitEnvironment);
        simctl.setProcessChannelMode(QProcess::MergedChannels);
        simctl.start(onPlayer(programFolder + QStringLiteral("/vesk-simctl")), {QStringLiteral("watchdog")});
        simctl.waitForFinished(10000);
        return QString::fromUtf8(simctl.readAll());
    }

    QString applicationLog() const
    {
        QDir logs(onPlayer(programFolder + QStringLiteral("/logs")));
        QString text;
        for (const QString &name :
             logs.entryList({QStringLiteral("VeskMavoApplications_Phase3_Log_*")}, QDir::Files, QDir::Name)) {
            QFile file(logs.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    void runScript(const QString &script, const QString &argument)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DPKG_ROOT"), root);
        QByteArray output;
        QCOMPARE(run(control + QLatin1Char('/') + script, {argument}, &output, environment), 0);
        QVERIFY2(output.isEmpty(), output.constData());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        table = readmeTable();
        QVERIFY2(table.size() > 10, "no table in the README's section \"Install on a player\"");

        QByteArray output;
        QCOMPARE(run(QStringLiteral("cpack"),
                     {QStringLiteral("--config"), QStringLiteral(VESK_CPACK_CONFIG), QStringLiteral("-G"),
                      QStringLiteral("DEB"), QStringLiteral("-B"), work.filePath(QStringLiteral("out"))},
                     &output, QProcessEnvironment::systemEnvironment(), 600000),
                 0);
        const QString package = work.filePath(
            QStringLiteral("out/vesk-mavo_%1_amd64.deb").arg(QLatin1String(VESK_VERSION)));
        QVERIFY2(QFile::exists(package), output.constData());
        qInfo("package: %lld bytes", QFileInfo(package).size());

        root = work.filePath(QStringLiteral("root"));
        control = work.filePath(QStringLiteral("control"));
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), package, root}), 0);
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), package, control}), 0);
        unpacked = treeEntries(root);

        // The service's environment as the unit sets it, moved into the unpacked root;
        // the simulated BIOS of the package first on PATH, then the test's recording fakes.
        unitEnvironment = QProcessEnvironment::systemEnvironment();
        QFile unit(onPlayer(unitPath));
        QVERIFY(unit.open(QIODevice::ReadOnly));
        static const QRegularExpression setting(QStringLiteral("^Environment=([A-Z_]+)=(.*)$"),
                                                QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &match : setting.globalMatch(QString::fromUtf8(unit.readAll()))) {
            if (match.captured(1) == QLatin1String("PATH"))
                continue;
            unitEnvironment.insert(match.captured(1),
                                   QString(match.captured(2)).replace(installRoot, onPlayer(installRoot)));
        }
        unitEnvironment.insert(QStringLiteral("PATH"),
                               onPlayer(installRoot + QStringLiteral("/simulator:")) + qEnvironmentVariable("PATH"));
    }

    // The desktop programs hand log files, the licence page and saved pictures to the
    // desktop's opener: the package brings it.
    void dependsOnTheDesktopsOpener()
    {
        QFile fields(control + QStringLiteral("/control"));
        QVERIFY(fields.open(QIODevice::ReadOnly));
        static const QRegularExpression depends(QStringLiteral("^Depends: (.*)$"), QRegularExpression::MultilineOption);
        const QString line = depends.match(QString::fromUtf8(fields.readAll())).captured(1);
        QStringList packages;
        for (const QString &entry : line.split(QLatin1Char(',')))
            packages << entry.trimmed().section(QLatin1Char(' '), 0, 0);
        QVERIFY2(packages.contains(QStringLiteral("xdg-utils")), qPrintable(line));
    }

    void filesAndModesAreTheReadmesTable()
    {
        compareWithTable(unpacked, &FileRow::fromPackage, true);
        QVERIFY(!unpacked.contains(QStringLiteral("/opt/vesk-mavo/bin/logs")));
    }

    void unitAndDesktopEntriesValidate()
    {
        QByteArray output;
        const QStringList entries{
            onPlayer(QStringLiteral("/etc/xdg/autostart/vesk-mavo-application.desktop")),
            onPlayer(QStringLiteral("/usr/share/applications/vesk-mavo-configuration-tool.desktop"))};
        QCOMPARE(run(QStringLiteral("desktop-file-validate"), entries, &output), 0);
        QVERIFY2(output.isEmpty(), output.constData());
        // Each entry starts a program of the package.
        for (const QString &entry : entries) {
            QFile file(entry);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QRegularExpressionMatch exec = QRegularExpression(QStringLiteral("^Exec=(\\S+)$"),
                                                                    QRegularExpression::MultilineOption)
                                                     .match(QString::fromUtf8(file.readAll()));
            QVERIFY(exec.hasMatch());
            QVERIFY2(QFileInfo(onPlayer(exec.captured(1))).isExecutable(), qPrintable(exec.captured(1)));
        }

        // systemd-analyze checks that ExecStart= exists: the unpacked folder is mounted where
        // the unit names it, in a mount namespace of its own.
        const QString script = QStringLiteral("mount -t tmpfs vesk-package /opt && mkdir /opt/vesk-mavo"
                                              " && mount --bind \"$1/opt/vesk-mavo\" /opt/vesk-mavo"
                                              " && systemd-analyze verify \"$1%1\"")
                                   .arg(unitPath);
        QCOMPARE(run(QStringLiteral("unshare"),
                     {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                      QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), root},
                     &output),
                 0);
        QVERIFY2(output.isEmpty(), output.constData());
    }

    void postinstSeedsTheSettingsAndEnablesTheUnit()
    {
        runScript(QStringLiteral("postinst"), QStringLiteral("configure"));
        afterPostinst = treeEntries(root);
        compareWithTable(afterPostinst - unpacked, &FileRow::fromPostinst, true);
        QCOMPARE(QFileInfo(onPlayer(enabledLink)).symLinkTarget(), unitPath);

        // An upgrade keeps what the user set.
        QFile file(onPlayer(programFolder + QStringLiteral("/Advanced.settings.xml")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray changed = file.readAll().replace("TimeOutValue=\"300\"", "TimeOutValue=\"120\"");
        QVERIFY(changed.contains("TimeOutValue=\"120\""));
        QVERIFY(file.resize(0) && file.write(changed) == changed.size());
        file.close();
        runScript(QStringLiteral("postinst"), QStringLiteral("configure"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), changed);
    }

    void installedServiceArmsTheWatchdog()
    {
        if (!simulatedFirmware)
            QSKIP(noFirmware);
        service.setProcessEnvironment(unitEnvironment);
        service.setWorkingDirectory(onPlayer(programFolder));
        service.setProcessChannelMode(QProcess::ForwardedChannels);
        service.start(onPlayer(programFolder + QStringLiteral("/VeskMavoService")), {});
        QVERIFY2(service.waitForStarted(patience::busyMachineMs), qPrintable(service.errorString()));
        QTRY_VERIFY2_WITH_TIMEOUT(simctlWatchdog().contains(QLatin1String("armed:                yes")),
                                  qPrintable(simctlWatchdog()), 30000);
        QVERIFY(QFile::exists(onPlayer(programFolder + QStringLiteral("/Dependency.settings.xml"))));
        // The platform came from the package's simulated BIOS.
        QFile commands(unitEnvironment.value(QStringLiteral("VESK_FAKEBIN_LOG")));
        QVERIFY(commands.open(QIODevice::ReadOnly));
        QVERIFY(commands.readAll().contains("dmidecode -s bios-version"));
    }

    void applicationWindowListsTheServiceVersion()
    {
        if (!simulatedFirmware)
            QSKIP(noFirmware);
        QVERIFY(service.state() == QProcess::Running);
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
        // The desktop session's user, not root: a home of its own with the X server's cookie.
        QVERIFY(QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
        const QString home = work.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QString cookie = home + QStringLiteral("/Xauthority");
        if (environment.contains(QStringLiteral("XAUTHORITY"))) {
            QVERIFY(QFile::copy(environment.value(QStringLiteral("XAUTHORITY")), cookie));
            environment.insert(QStringLiteral("XAUTHORITY"), cookie);
            QCOMPARE(::chown(QFile::encodeName(cookie).constData(), desktopUser, desktopUser), 0);
        }
        QCOMPARE(::chown(QFile::encodeName(home).constData(), desktopUser, desktopUser), 0);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("TMPDIR"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        application.setProcessEnvironment(environment);
        application.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(desktopUser) != 0 || ::setuid(desktopUser) != 0)
                ::_exit(126);
        });
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start(onPlayer(programFolder + QStringLiteral("/VeskMavoApplication")), {});
        QVERIFY2(application.waitForStarted(patience::busyMachineMs), qPrintable(application.errorString()));

        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = TrayHost::visibleWindow(application.processId(), false, suiteName)) != 0,
                                 30000);
        const QString versionLine = QStringLiteral("Service Version :%1").arg(QLatin1String(VESK_VERSION));
        QTRY_VERIFY_WITH_TIMEOUT(applicationLog().contains(versionLine), 30000);
        QVERIFY(screenshots::saveScreen(QStringLiteral("installed-window.png")));

        QVERIFY2(TrayHost::openMenu(application.processId(), window), "the tray menu did not open");
        // From the bottom: Exit, then About, whose submenu lists the versions.
        QVERIFY(xdotool::key({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Right")}));
        QTest::qWait(1000);
        QVERIFY(screenshots::saveScreen(QStringLiteral("installed-about-versions.png")));
        QVERIFY(xdotool::key({QStringLiteral("Escape"), QStringLiteral("Escape")}));
    }

    void programsLeaveTheirFilesWhereTheTableSays()
    {
        if (!simulatedFirmware)
            QSKIP(noFirmware);
        QVERIFY(application.state() == QProcess::Running);
        application.terminate();
        QVERIFY(application.waitForFinished(patience::busyMachineMs));
        QCOMPARE(application.exitCode(), 0);
        service.terminate();
        QVERIFY(service.waitForFinished(30000));
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QVERIFY2(simctlWatchdog().contains(QLatin1String("armed:                no")), qPrintable(simctlWatchdog()));

        const QSet<QString> made = treeEntries(root) - afterPostinst;
        QVERIFY(made.contains(programFolder + QStringLiteral("/logs")));
        compareWithTable(made, nullptr, false);
        const QStringList applicationLogs = QDir(onPlayer(programFolder + QStringLiteral("/logs")))
                                                .entryList({QStringLiteral("VeskMavoApplications_*")}, QDir::Files);
        QVERIFY(!applicationLogs.isEmpty());
        for (const QString &name : applicationLogs)
            QCOMPARE(ownerOf(onPlayer(programFolder + QStringLiteral("/logs/") + name)), desktopUser);
    }

    void removeKeepsTheSettingsAndPurgeDeletesThem()
    {
        const QString advanced = onPlayer(programFolder + QStringLiteral("/Advanced.settings.xml"));
        QVERIFY(QFile::exists(advanced));
        runScript(QStringLiteral("prerm"), QStringLiteral("remove"));
        runScript(QStringLiteral("postrm"), QStringLiteral("remove"));
        const QFileInfo enabled(onPlayer(enabledLink));
        QVERIFY(!enabled.exists() && !enabled.isSymLink());
        QVERIFY(QFile::exists(advanced));
        QVERIFY(QFileInfo(onPlayer(programFolder + QStringLiteral("/logs"))).isDir());

        runScript(QStringLiteral("postrm"), QStringLiteral("purge"));
        QVERIFY(!QFileInfo::exists(onPlayer(installRoot)));
    }

    void cleanupTestCase()
    {
        for (QProcess *process : {&application, &service}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(30000)) {
                    process->kill();
                    process->waitForFinished();
                }
            }
        }
    }
};

int main(int argc, char **argv)
{
    if (!realRoot()) {
        std::fputs("tst_package: skipped: unpacking and running the package needs root\n", stderr);
        return 77;
    }
    QApplication app(argc, argv);
    TestPackage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_package.moc"
