// The Debian package as a player gets it: made by cpack from this build tree, unpacked
// with dpkg-deb into a temporary root, its maintainer scripts run as dpkg runs them on a
// booted system, in a mount namespace of their own where that root's /opt is /opt and
// copies of /etc and /var/lib/systemd stand in for the machine's (Debian's real
// deb-systemd-helper keeps its state there; systemctl and deb-systemd-invoke are fakes
// that record what they were asked). Then the installed service and monitoring
// application run from there on the simulated firmware, under the unit's own environment
// and working folder, and another local account tries what the modes must refuse. What
// the package and the programs put where, with which owners and modes, is the README's
// table. Needs root (real root, not the root of a user namespace): exit status 77 otherwise.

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

#include <algorithm>
#include <functional>

#include <cstdio>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString installRoot = QStringLiteral("/opt/vesk-mavo");
const QString programFolder = installRoot + QStringLiteral("/bin");
const QString unitFolder = QStringLiteral("/usr/lib/systemd/system");
const QString unitPath = unitFolder + QStringLiteral("/vesk-mavo.service");
// The service's unit and the socket units that bind its fixed ports.
const QStringList unitNames = {QStringLiteral("vesk-mavo.service"), QStringLiteral("vesk-mavo-ipc.socket"),
                               QStringLiteral("vesk-mavo-configuration.socket"),
                               QStringLiteral("vesk-mavo-heartbeat.socket")};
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
// name; a trailing slash names a folder), its owner ("root:vesk-mavo"; "desktop user" for
// the account of the desktop session), its mode ("0644", or "link") and who puts it there.
struct FileRow {
    QString pattern;
    QString owner;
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
    static const QRegularExpression row(QStringLiteral("^\\| `([^`]+)` \\| ([^|]+) \\| (\\S+) \\| (.+) \\|$"),
                                        QRegularExpression::MultilineOption);
    QList<FileRow> rows;
    for (const QRegularExpressionMatch &match : row.globalMatch(text.mid(start, end - start))) {
        FileRow entry{match.captured(1), match.captured(2), match.captured(3), match.captured(4), {}};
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
    return QStringLiteral("%1").arg(info.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

uid_t ownerOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

gid_t groupOf(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_gid : gid_t(-1);
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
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
    QString package;
    QString root;    // the unpacked package: the player's "/opt" and the package's other files
    QString control; // its maintainer scripts
    QString system;  // the player's /etc and /var/lib/systemd, copies of this machine's
    QString calls;   // what the fake systemctl and deb-systemd-invoke were asked
    QList<FileRow> table;
    QSet<QString> unpacked;
    QSet<QString> afterPostinst;
    QProcessEnvironment unitEnvironment;
    gid_t suiteGroup = gid_t(-1);
    TrayHost trayHost;
    QProcess service;
    QProcess application;

    // Where a path of the player is: the unit's state in the copy of /etc, the rest unpacked.
    QString onPlayer(const QString &path) const
    {
        if (path.startsWith(QLatin1String("/etc/systemd/")))
            return system + path;
        return root + path;
    }

    // The first row of the table that names the path decides.
    const FileRow *rowFor(const QString &path) const
    {
        for (const FileRow &row : table)
            if (row.expression.match(path).hasMatch())
                return &row;
        return nullptr;
    }

    static bool rowExpected(const FileRow &row) { return simulatedFirmware || !row.simulatedOnly(); }

    QString ownerText(const QString &path) const
    {
        const auto name = [this](uint id, bool group) {
            if (id == 0)
                return QStringLiteral("root");
            if (group && id == suiteGroup)
                return QStringLiteral("vesk-mavo");
            if (id == desktopUser)
                return QStringLiteral("desktop user");
            return QString::number(id);
        };
        return name(ownerOf(path), false) + QLatin1Char(':') + name(groupOf(path), true);
    }

    void compareRow(const QString &path, const FileRow &row) const
    {
        const QString where = onPlayer(path);
        QVERIFY2(modeText(where) == row.mode, qPrintable(path + QStringLiteral(": mode ") + modeText(where)));
        // A row may name owners as "a or b": a file either may leave.
        if (row.mode != QLatin1String("link"))
            QVERIFY2(row.owner.split(QStringLiteral(" or ")).contains(ownerText(where)),
                     qPrintable(path + QStringLiteral(": owner ") + ownerText(where)));
    }

    // New entries must each be named by an expected row of the right kind, with its owner
    // and mode; with `complete`, every such row must name one of them.
    void compareWithTable(const QSet<QString> &entries, bool (FileRow::*kind)() const, bool complete) const
    {
        QSet<const FileRow *> used;
        for (const QString &path : entries) {
            const QString where = onPlayer(path);
            if (QFileInfo(where).isDir() && !QFileInfo(where).isSymLink() && !rowFor(path)) {
                QCOMPARE(modeText(where), QStringLiteral("0755"));
                QCOMPARE(ownerText(where), QStringLiteral("root:root"));
                continue;
            }
            const FileRow *row = rowFor(path);
            QVERIFY2(row, qPrintable(path + QStringLiteral(": not in the README's table")));
            QVERIFY2(kind == nullptr || (row->*kind)(), qPrintable(path + QStringLiteral(" comes from ") + row->from));
            QVERIFY2(rowExpected(*row), qPrintable(path + QStringLiteral(": only in the simulated package")));
            compareRow(path, *row);
            used.insert(row);
        }
        if (!complete)
            return;
        for (const FileRow &row : table)
            if (kind && (row.*kind)() && rowExpected(row))
                QVERIFY2(used.contains(&row), qPrintable(row.pattern + QStringLiteral(": no such file")));
    }

    // Every file, link and folder of the player that the package or its scripts may make.
    QSet<QString> playerEntries() const
    {
        QSet<QString> entries = treeEntries(root);
        for (const QString &path : treeEntries(system + QStringLiteral("/etc/systemd")))
            entries.insert(QStringLiteral("/etc/systemd") + path);
        return entries;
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
             logs.entryList({QStringLiteral("VeskMavoApplications_Phase3_Log_*")}, QDir::Files, QDir::Name))
            text += readText(logs.filePath(name));
        return text;
    }

    // Runs a command as on the booted player: in a mount namespace where the unpacked
    // root's /opt, copies of /etc, /var/lib/systemd and the units' folder, and a
    // /run/systemd/system stand in for the machine's, with the fakes first on PATH. The
    // calls are what the fakes were asked meanwhile.
    struct PlayerRun {
        int status = -1;
        QByteArray output;
        QStringList calls;
    };
    PlayerRun runOnPlayer(const QStringList &command, const QString &script = QString())
    {
        QFile::remove(calls);
        const QString setup = QStringLiteral("set -e; mount --bind \"$VESK_ROOT/opt\" /opt"
                                             " && mount --bind \"$VESK_SYSTEM/units\" \"$VESK_UNITS\""
                                             " && mount --bind \"$VESK_SYSTEM/etc\" /etc"
                                             " && mount --bind \"$VESK_SYSTEM/var-lib-systemd\" /var/lib/systemd"
                                             " && mount -t tmpfs vesk-run /run && mkdir -p /run/systemd/system"
                                             " && PATH=\"$VESK_FAKES:$PATH\" exec \"$@\"");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DPKG_ROOT"));
        environment.insert(QStringLiteral("VESK_ROOT"), root);
        environment.insert(QStringLiteral("VESK_SYSTEM"), system);
        environment.insert(QStringLiteral("VESK_UNITS"), unitFolder);
        environment.insert(QStringLiteral("VESK_FAKES"), work.filePath(QStringLiteral("fakes")));
        if (!script.isEmpty()) {
            // As dpkg calls a maintainer script (deb-systemd-helper masks and purges only then).
            environment.insert(QStringLiteral("DPKG_MAINTSCRIPT_PACKAGE"), QStringLiteral("vesk-mavo"));
            environment.insert(QStringLiteral("DPKG_MAINTSCRIPT_NAME"), script);
        }
        PlayerRun result;
        result.status = run(QStringLiteral("unshare"),
                            QStringList{QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                        QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"), setup,
                                        QStringLiteral("sh")}
                                + command,
                            &result.output, environment);
        result.calls = readText(calls).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return result;
    }

    // A maintainer script as dpkg runs it: it must succeed and print nothing but what
    // systemctl says when deb-systemd-helper enables a unit on a first install.
    QStringList runScript(const QString &script, const QStringList &arguments)
    {
        const PlayerRun result = runOnPlayer(QStringList{control + QLatin1Char('/') + script} + arguments, script);
        QStringList output = QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        output.removeIf([](const QString &line) { return line.startsWith(QLatin1String("Created symlink ")); });
        if (result.status == 0 && output.isEmpty())
            return result.calls;
        qWarning("%s %s: status %d: %s", qPrintable(script), qPrintable(arguments.join(QLatin1Char(' '))),
                 result.status, qPrintable(output.join(QLatin1Char('\n'))));
        return {QStringLiteral("failed")};
    }

    // The services started or stopped, in order, once systemd has reloaded its units.
    static QStringList invocations(const QStringList &calls)
    {
        QStringList invoked;
        bool reloaded = false;
        for (const QString &call : calls) {
            reloaded = reloaded || call == QLatin1String("systemctl --system daemon-reload");
            if (call.startsWith(QLatin1String("deb-systemd-invoke ")))
                invoked.append(reloaded ? call : QStringLiteral("before daemon-reload: ") + call);
            if (call == QLatin1String("failed"))
                invoked.append(call);
        }
        return invoked;
    }

    // What dpkg does when it unpacks the package: its files in place, the units beside the
    // machine's units.
    void unpack()
    {
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), package, root}), 0);
        for (const QString &name : unitNames) {
            QFile::remove(system + QStringLiteral("/units/") + name);
            QVERIFY(
                QFile::copy(root + unitFolder + QLatin1Char('/') + name, system + QStringLiteral("/units/") + name));
        }
    }

    // What dpkg does between prerm and postrm on remove: the package's files go, and its
    // folders in the program folder where they are empty (the system's folders stay).
    void removePackageFiles()
    {
        QStringList paths = unpacked.values();
        std::sort(paths.begin(), paths.end(), std::greater<QString>());
        for (const QString &path : std::as_const(paths)) {
            const QString where = root + path;
            if (!QFileInfo(where).isDir() || QFileInfo(where).isSymLink())
                QFile::remove(where);
            else if (path.startsWith(installRoot))
                QDir().rmdir(where);
        }
        for (const QString &name : unitNames)
            QVERIFY(QFile::remove(system + QStringLiteral("/units/") + name));
    }

    void remove()
    {
        QCOMPARE(runScript(QStringLiteral("prerm"), {QStringLiteral("remove")}),
                 QStringList{QStringLiteral("deb-systemd-invoke stop ") + unitNames.join(QLatin1Char(' '))});
        removePackageFiles();
        const QStringList postrmCalls = runScript(QStringLiteral("postrm"), {QStringLiteral("remove")});
        QVERIFY2(postrmCalls.contains(QStringLiteral("systemctl --system daemon-reload")),
                 qPrintable(postrmCalls.join(QLatin1Char('\n'))));
        QCOMPARE(invocations(postrmCalls), QStringList());
    }

    // The package installed again over what a remove left: unpacked, then configured (dpkg
    // names the version last configured).
    void installAgain()
    {
        unpack();
        QCOMPARE(invocations(
                     runScript(QStringLiteral("postinst"), {QStringLiteral("configure"), QLatin1String(VESK_VERSION)})),
                 QStringList{QStringLiteral("deb-systemd-invoke restart vesk-mavo.service")});
    }

    // The enabled unit's file; deb-systemd-helper may name it under /lib, which is /usr/lib.
    QString unitLink() const
    {
        const QFileInfo target(QFileInfo(onPlayer(enabledLink)).symLinkTarget());
        return target.filePath().isEmpty()
                   ? QString()
                   : QFileInfo(target.path()).canonicalFilePath() + QLatin1Char('/') + target.fileName();
    }
    QString maskLink() const
    {
        return QFileInfo(system + QStringLiteral("/etc/systemd/system/vesk-mavo.service")).symLinkTarget();
    }

    // systemctl itself, as an admin runs it on the player.
    void admin(const QString &verb)
    {
        const PlayerRun result = runOnPlayer({QStringLiteral("/usr/bin/systemctl"), QStringLiteral("--root=/"), verb,
                                              QStringLiteral("vesk-mavo.service")});
        QVERIFY2(result.status == 0, result.output.constData());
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
        package = work.filePath(QStringLiteral("out/vesk-mavo_%1_amd64.deb").arg(QStringLiteral(VESK_PACKAGE_VERSION)));
        QVERIFY2(QFile::exists(package), output.constData());
        qInfo("package: %lld bytes", QFileInfo(package).size());

        root = work.filePath(QStringLiteral("root"));
        control = work.filePath(QStringLiteral("control"));
        // The player's /etc, /var/lib/systemd and units: this machine's copied, without ours.
        system = work.filePath(QStringLiteral("system"));
        QVERIFY(QDir().mkpath(system + QStringLiteral("/var-lib-systemd")));
        QCOMPARE(run(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("/etc"), system}), 0);
        QCOMPARE(run(QStringLiteral("cp"), {QStringLiteral("-a"), unitFolder, system + QStringLiteral("/units")}), 0);
        for (const QString &path : treeEntries(system))
            QVERIFY2(!path.contains(QLatin1String("vesk-mavo")), qPrintable(path));

        unpack();
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), package, control}), 0);
        unpacked = treeEntries(root);
        calls = work.filePath(QStringLiteral("calls"));
        const QString fakes = work.filePath(QStringLiteral("fakes"));
        QVERIFY(QDir().mkpath(fakes));
        for (const QString &name : {QStringLiteral("systemctl"), QStringLiteral("deb-systemd-invoke")}) {
            QFile fake(fakes + QLatin1Char('/') + name);
            QVERIFY(fake.open(QIODevice::WriteOnly));
            // systemctl works on files alone with --root (deb-systemd-helper's preset): that
            // is passed on; whatever would reach a running systemd is recorded.
            fake.write(QStringLiteral("#!/bin/sh\n"
                                      "case \"$*\" in *--root=*) exec /usr/bin/systemctl \"$@\" ;; esac\n"
                                      "echo \"%1 $*\" >>'%2'\n")
                           .arg(name, calls)
                           .toUtf8());
            fake.close();
            QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }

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

    // The SVG pictures need Qt's SVG plug-ins, which no program links: Debian 12's libqt6svg6
    // holds them, Debian 13's does not (qt6-svg-plugins does). The dependency is met on each
    // release only where they are installed, so apt brings them on a fresh install and on the
    // upgrade from 12 to 13.
    void dependsOnTheSvgPlugins_data()
    {
        QTest::addColumn<QStringList>("installed"); // name=version
        QTest::addColumn<bool>("met");
        QTest::newRow("Debian 12") << QStringList{QStringLiteral("libqt6svg6=6.4.2-2")} << true;
        QTest::newRow("Debian 13, libqt6svg6 alone") << QStringList{QStringLiteral("libqt6svg6=6.8.2-3")} << false;
        QTest::newRow("Debian 13, qt6-svg-plugins")
            << QStringList{QStringLiteral("libqt6svg6=6.8.2-3"), QStringLiteral("qt6-svg-plugins=6.8.2-3")} << true;
    }

    void dependsOnTheSvgPlugins()
    {
        QFETCH(QStringList, installed);
        QFETCH(bool, met);
        QByteArray field;
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package, QStringLiteral("Depends")}, &field),
                 0);
        // The choice that names the plug-ins' packages: met where one alternative is installed
        // in a version its relation allows.
        QStringList choices;
        for (const QString &choice : QString::fromUtf8(field).split(QLatin1Char(','))) {
            if (choice.contains(QLatin1String("svg")))
                choices.append(choice.trimmed());
        }
        QCOMPARE(choices.size(), 1);
        static const QRegularExpression alternative(QStringLiteral("^(\\S+)(?: \\((\\S+) (\\S+)\\))?$"));
        bool isMet = false;
        for (const QString &text : choices.constFirst().split(QLatin1Char('|'))) {
            const QRegularExpressionMatch parts = alternative.match(text.trimmed());
            QVERIFY2(parts.hasMatch(), qPrintable(text));
            for (const QString &entry : installed) {
                if (entry.section(QLatin1Char('='), 0, 0) != parts.captured(1))
                    continue;
                isMet = isMet || !parts.hasCaptured(2)
                        || run(QStringLiteral("dpkg"),
                               {QStringLiteral("--compare-versions"), entry.section(QLatin1Char('='), 1),
                                parts.captured(2), parts.captured(3)})
                               == 0;
            }
        }
        QVERIFY2(isMet == met, qPrintable(choices.constFirst()));
    }

    void filesAndModesAreTheReadmesTable()
    {
        compareWithTable(unpacked, &FileRow::fromPackage, true);
        QVERIFY(!unpacked.contains(QStringLiteral("/opt/vesk-mavo/bin/logs")));
        // /opt is the base system's: a package that lists it makes dpkg delete it, empty, on purge.
        QByteArray contents;
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), package}, &contents), 0);
        QVERIFY(contents.contains(" ./opt/vesk-mavo/\n"));
        QVERIFY2(!contents.contains(" ./opt/\n"), contents.constData());
    }

    void controlFilesOfATrustedPackage()
    {
        // An admin's Hidden=true in the autostart entry survives upgrades.
        QCOMPARE(readText(control + QStringLiteral("/conffiles")),
                 QStringLiteral("/etc/xdg/autostart/vesk-mavo-application.desktop\n"));
        QByteArray field;
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package, QStringLiteral("Maintainer")}, &field),
                 0);
        QVERIFY2(!field.contains("@localhost") && field.contains('@'), field.constData());
        // The package's version is its changelog's newest entry: the programs' version with a
        // revision above the previous release's, which was 4.0.0.6 and holds the entry below.
        QByteArray version;
        QCOMPARE(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package, QStringLiteral("Version")}, &version),
                 0);
        QCOMPARE(version.trimmed(), QByteArray(VESK_PACKAGE_VERSION));
        QVERIFY2(version.startsWith(QByteArray(VESK_VERSION) + '-'), version.constData());
        QCOMPARE(
            run(QStringLiteral("dpkg"), {QStringLiteral("--compare-versions"), QString::fromLatin1(version.trimmed()),
                                         QStringLiteral("gt"), QStringLiteral("4.0.0.6")}),
            0);
        QByteArray changelog;
        QCOMPARE(run(QStringLiteral("dpkg-parsechangelog"),
                     {QStringLiteral("-l"), onPlayer(QStringLiteral("/usr/share/doc/vesk-mavo/changelog.Debian.gz")),
                      QStringLiteral("--all"), QStringLiteral("--format"), QStringLiteral("rfc822")},
                     &changelog),
                 0);
        QList<QByteArray> entries;
        for (const QByteArray &line : changelog.split('\n')) {
            if (line.startsWith("Version: "))
                entries.append(line.mid(9));
        }
        QVERIFY2(entries.size() >= 2 && entries.constFirst() == version.trimmed() && entries.contains("4.0.0.6"),
                 changelog.constData());
        // Built with Debian's hardening: full RELRO with BIND_NOW, a position-independent
        // executable, the stack protector and _FORTIFY_SOURCE's checked functions.
        for (const QString &program : {QStringLiteral("VeskMavoService"), QStringLiteral("VeskMavoApplication"),
                                       QStringLiteral("VeskMavoConfigurationTool")}) {
            const QString path = onPlayer(programFolder + QLatin1Char('/') + program);
            QByteArray headers;
            QCOMPARE(run(QStringLiteral("readelf"), {QStringLiteral("-hdlW"), path}, &headers), 0);
            QVERIFY2(headers.contains("GNU_RELRO") && headers.contains("BIND_NOW"), qPrintable(program));
            QVERIFY2(headers.contains("DYN (Position-Independent Executable file)"), qPrintable(program));
            QByteArray symbols;
            QCOMPARE(
                run(QStringLiteral("readelf"), {QStringLiteral("--dyn-syms"), QStringLiteral("-W"), path}, &symbols),
                0);
            QVERIFY2(symbols.contains("__stack_chk_fail"), qPrintable(program));
            QVERIFY2(QRegularExpression(QStringLiteral("__\\w+_chk@")).match(QString::fromLatin1(symbols)).hasMatch(),
                     qPrintable(program));
        }
    }

    // lintian, as a Debian developer reads the package: no error and no warning but for the
    // self-contained folder under /opt and /opt itself, which the package leaves unlisted
    // (docs/install.md says why).
    void lintianFindsNothingButTheOptFolder()
    {
        QByteArray output;
        // Its status is 1 for the errors on /opt: the lines are judged one by one.
        QVERIFY(run(QStringLiteral("lintian"), {QStringLiteral("--pedantic"), QStringLiteral("-I"), package}, &output,
                    QProcessEnvironment::systemEnvironment(), 600000)
                >= 0);
        static const QRegularExpression tag(QStringLiteral("^[EW]: vesk-mavo: (\\S+) ?(.*)$"),
                                            QRegularExpression::MultilineOption);
        QStringList others;
        int underOpt = 0;
        for (const QRegularExpressionMatch &match : tag.globalMatch(QString::fromUtf8(output))) {
            const QString name = match.captured(1);
            const QString where = match.captured(2);
            if ((name == QLatin1String("dir-or-file-in-opt") && where.startsWith(QLatin1String("[opt/")))
                || (name == QLatin1String("missing-intermediate-directory") && where == QLatin1String("[opt/]")))
                ++underOpt;
            else
                others.append(match.captured(0));
        }
        QVERIFY2(underOpt > 0, output.constData()); // lintian ran and read the package
        QVERIFY2(others.isEmpty(), qPrintable(others.join(QLatin1Char('\n'))));
    }

    void unitAndDesktopEntriesValidate()
    {
        QByteArray output;
        const QStringList entries{
            onPlayer(QStringLiteral("/usr/share/applications/vesk-mavo-configuration-tool.desktop")),
            onPlayer(QStringLiteral("/etc/xdg/autostart/vesk-mavo-application.desktop"))};
        QCOMPARE(run(QStringLiteral("desktop-file-validate"), entries, &output), 0);
        QVERIFY2(output.isEmpty(), output.constData());
        // Each entry starts a program of the package.
        for (const QString &entry : entries) {
            const QRegularExpressionMatch exec = QRegularExpression(QStringLiteral("^Exec=(\\S+)$"),
                                                                    QRegularExpression::MultilineOption)
                                                     .match(readText(entry));
            QVERIFY(exec.hasMatch());
            QVERIFY2(QFileInfo(onPlayer(exec.captured(1))).isExecutable(), qPrintable(exec.captured(1)));
        }

        // systemd-analyze checks that ExecStart= exists: the unpacked folder is mounted where
        // the unit names it, in a mount namespace of its own.
        QString units;
        for (const QString &name : unitNames)
            units += QStringLiteral(" \"$1%1/%2\"").arg(unitFolder, name);
        const QString script = QStringLiteral("mount -t tmpfs vesk-package /opt && mkdir /opt/vesk-mavo"
                                              " && mount --bind \"$1/opt/vesk-mavo\" /opt/vesk-mavo"
                                              " && systemd-analyze verify")
                               + units;
        QCOMPARE(run(QStringLiteral("unshare"),
                     {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                      QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), root},
                     &output),
                 0);
        QVERIFY2(output.isEmpty(), output.constData());
    }

    void postinstMakesTheGroupSeedsTheSettingsAndStartsTheService()
    {
        const QSet<QString> before = playerEntries();
        QCOMPARE(invocations(runScript(QStringLiteral("postinst"), {QStringLiteral("configure")})),
                 QStringList{QStringLiteral("deb-systemd-invoke start vesk-mavo.service")});
        const QRegularExpressionMatch group = QRegularExpression(QStringLiteral("^vesk-mavo:x:(\\d+):$"),
                                                                 QRegularExpression::MultilineOption)
                                                  .match(readText(system + QStringLiteral("/etc/group")));
        QVERIFY(group.hasMatch());
        suiteGroup = gid_t(group.captured(1).toUInt());
        QVERIFY(suiteGroup > 0 && suiteGroup < 1000);
        afterPostinst = playerEntries();
        compareWithTable(afterPostinst - before, &FileRow::fromPostinst, true);
        QCOMPARE(unitLink(), unitPath);

        // An upgrade keeps what the user set, moves the files an older release kept beside the
        // programs into shared/ once, and closes what it left open to every account: settings
        // files 0666, logs/ and its files 0777.
        const QString shared = onPlayer(programFolder + QStringLiteral("/shared"));
        const QStringList sharedFiles{QStringLiteral("Advanced.settings.xml"), QStringLiteral("WatchDogTimer.data.xml"),
                                      QStringLiteral("WatchDogApplicationXMLFormat.xml"),
                                      QStringLiteral("ServerMontoringDataFile.xml"),
                                      QStringLiteral("ServerMonitoringDataFormatFile.xml")};
        for (const QString &name : sharedFiles)
            QVERIFY(QFile::rename(shared + QLatin1Char('/') + name, onPlayer(programFolder + QLatin1Char('/') + name)));
        QVERIFY(QDir().rmdir(shared));
        const QString oldAdvanced = onPlayer(programFolder + QStringLiteral("/Advanced.settings.xml"));
        QFile file(oldAdvanced);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray changed = file.readAll().replace("TimeOutValue=\"300\"", "TimeOutValue=\"120\"");
        QVERIFY(changed.contains("TimeOutValue=\"120\""));
        QVERIFY(file.resize(0) && file.write(changed) == changed.size());
        file.close();
        const QString logs = onPlayer(programFolder + QStringLiteral("/logs"));
        const QString oldLog = logs + QStringLiteral("/VeskMavoServices_Log_2025_01_01__00_00_00.txt");
        QFile(oldLog).open(QIODevice::WriteOnly);
        for (const QString &path :
             {oldAdvanced, onPlayer(programFolder + QStringLiteral("/WatchDogTimer.data.xml")), oldLog})
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 0, 0) == 0
                         && ::chmod(QFile::encodeName(path).constData(), path == oldLog ? 0777 : 0666) == 0,
                     true);
        QCOMPARE(::chmod(QFile::encodeName(logs).constData(), 0777), 0);
        QCOMPARE(invocations(
                     runScript(QStringLiteral("postinst"), {QStringLiteral("configure"), QStringLiteral("4.0.0.5")})),
                 QStringList{QStringLiteral("deb-systemd-invoke restart vesk-mavo.service")});
        QCOMPARE(readText(shared + QStringLiteral("/Advanced.settings.xml")).toUtf8(), changed);
        for (const QString &name : sharedFiles)
            QVERIFY2(!QFileInfo::exists(onPlayer(programFolder + QLatin1Char('/') + name)), qPrintable(name));
        compareWithTable(afterPostinst - before, &FileRow::fromPostinst, true);
        QCOMPARE(modeText(oldLog), QStringLiteral("0640"));
        QVERIFY(QFile::remove(oldLog));

        // A member of the group may put links in shared/ under the files' names: the postinst
        // gives neither what they lead to the group nor its mode.
        const QString outside = work.filePath(QStringLiteral("outside"));
        QFile(outside).open(QIODevice::WriteOnly);
        QVERIFY(QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner));
        const QString servers = shared + QStringLiteral("/ServerMontoringDataFile.xml");
        const QString format = shared + QStringLiteral("/ServerMonitoringDataFormatFile.xml");
        const QByteArray serversContent = readText(servers).toUtf8();
        const QByteArray formatContent = readText(format).toUtf8();
        QVERIFY(QFile::remove(servers) && QFile::remove(format));
        QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(servers).constData()), 0);
        QVERIFY(QFile::link(outside, format));
        QCOMPARE(invocations(
                     runScript(QStringLiteral("postinst"), {QStringLiteral("configure"), QStringLiteral("4.0.0.6")})),
                 QStringList{QStringLiteral("deb-systemd-invoke restart vesk-mavo.service")});
        QCOMPARE(ownerText(outside), QStringLiteral("root:root"));
        QCOMPARE(modeText(outside), QStringLiteral("0600"));
        QCOMPARE(modeText(shared), QStringLiteral("2775"));
        for (const auto &[path, content] : {std::pair{servers, serversContent}, std::pair{format, formatContent}}) {
            QVERIFY(QFile::remove(path));
            QFile restored(path);
            QVERIFY(restored.open(QIODevice::WriteOnly) && restored.write(content) == content.size());
            restored.close();
            QVERIFY(::chown(QFile::encodeName(path).constData(), 0, suiteGroup) == 0
                    && ::chmod(QFile::encodeName(path).constData(), 0664) == 0);
        }
        QVERIFY(QFile::remove(outside));
        compareWithTable(afterPostinst - before, &FileRow::fromPostinst, true);
    }

    // A downgrade to a release that reads the desktop users' files beside the programs (4.0.0.6)
    // puts them back there with what the users set, after stopping this release's service and
    // its sockets; a member's link stays in shared/. The upgrade from there moves them back.
    void downgradeLeavesTheSharedFilesWhereTheOlderReleaseReadsThem()
    {
        const QString shared = onPlayer(programFolder + QStringLiteral("/shared"));
        const QString advanced = shared + QStringLiteral("/Advanced.settings.xml");
        const QByteArray before = readText(advanced).toUtf8();
        QString text = QString::fromUtf8(before);
        text.replace(QRegularExpression(QStringLiteral("TimeOutValue=\"\\d+\"")),
                     QStringLiteral("TimeOutValue=\"240\""))
            .replace(QRegularExpression(QStringLiteral("PlayerFailOverValue=\"\\d+\"")),
                     QStringLiteral("PlayerFailOverValue=\"1\""));
        const QByteArray set = text.toUtf8();
        QVERIFY2(set.contains("TimeOutValue=\"240\"") && set.contains("PlayerFailOverValue=\"1\"") && set != before,
                 set.constData());
        const auto write = [](const QString &path, const QByteArray &content) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
        };
        QVERIFY(write(advanced, set));
        const QString servers = shared + QStringLiteral("/ServerMontoringDataFile.xml");
        const QByteArray serversContent = readText(servers).toUtf8();
        const QString outside = work.filePath(QStringLiteral("outside"));
        QVERIFY(write(outside, "outside"));
        QVERIFY(QFile::remove(servers) && QFile::link(outside, servers));

        QCOMPARE(
            invocations(runScript(QStringLiteral("postrm"), {QStringLiteral("upgrade"), QStringLiteral("4.0.0.6")})),
            QStringList{QStringLiteral("deb-systemd-invoke stop ") + unitNames.join(QLatin1Char(' '))});
        const QString beside = onPlayer(programFolder + QLatin1Char('/'));
        QCOMPARE(readText(beside + QStringLiteral("Advanced.settings.xml")).toUtf8(), set);
        for (const QString &name : {QStringLiteral("Advanced.settings.xml"), QStringLiteral("WatchDogTimer.data.xml"),
                                    QStringLiteral("WatchDogApplicationXMLFormat.xml"),
                                    QStringLiteral("ServerMonitoringDataFormatFile.xml")}) {
            QVERIFY2(QFileInfo(beside + name).isFile() && !QFileInfo(beside + name).isSymLink(), qPrintable(name));
            QVERIFY2(!QFileInfo::exists(shared + QLatin1Char('/') + name), qPrintable(name));
        }
        QVERIFY(!QFileInfo(beside + QStringLiteral("ServerMontoringDataFile.xml")).exists()
                && !QFileInfo(beside + QStringLiteral("ServerMontoringDataFile.xml")).isSymLink());
        QVERIFY(QFileInfo(servers).isSymLink());
        QCOMPARE(modeText(shared), QStringLiteral("2775"));

        // The downgraded release's files as it would lay them; then this release again.
        QVERIFY(QFile::remove(servers));
        QVERIFY(write(beside + QStringLiteral("ServerMontoringDataFile.xml"), serversContent));
        QCOMPARE(invocations(
                     runScript(QStringLiteral("postinst"), {QStringLiteral("configure"), QStringLiteral("4.0.0.6")})),
                 QStringList{QStringLiteral("deb-systemd-invoke restart vesk-mavo.service")});
        QCOMPARE(readText(advanced).toUtf8(), set);
        QCOMPARE(readText(servers).toUtf8(), serversContent);
        QVERIFY(!QFileInfo::exists(beside + QStringLiteral("Advanced.settings.xml")));

        // An upgrade, and a reinstall of this release, leave shared/ as it is.
        for (const QString &version : {QStringLiteral("4.0.0.7"), QStringLiteral(VESK_PACKAGE_VERSION)}) {
            QCOMPARE(invocations(runScript(QStringLiteral("postrm"), {QStringLiteral("upgrade"), version})),
                     QStringList());
            QCOMPARE(readText(advanced).toUtf8(), set);
        }
        QVERIFY(write(advanced, before));
        QVERIFY(QFile::remove(outside));
    }

    // Another local account, outside the group, can neither change what the programs act
    // on nor plant anything where the service or the desktop session write.
    void anotherAccountCannotWriteWhatTheProgramsActOn()
    {
        const QString logs = onPlayer(programFolder + QStringLiteral("/logs"));
        QProcess attacker;
        attacker.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(desktopUser) != 0 || ::setuid(desktopUser) != 0)
                ::_exit(126);
        });
        attacker.setProcessChannelMode(QProcess::MergedChannels);
        // Each step must fail; the script says which one did not.
        const QString script = QStringLiteral(
            "cd \"$1\" || exit 2\n"
            "for file in shared/Advanced.settings.xml shared/WatchDogTimer.data.xml"
            " shared/WatchDogApplicationXMLFormat.xml shared/ServerMontoringDataFile.xml"
            " shared/ServerMonitoringDataFormatFile.xml VyxPlayerFailover.xml; do\n"
            "    if (: >>\"$file\") 2>/dev/null; then echo \"wrote $file\"; fi\n"
            "done\n"
            "if (: >shared/planted.xml) 2>/dev/null; then echo \"made a file in shared/\"; fi\n"
            "if mv shared/Advanced.settings.xml shared/moved.xml 2>/dev/null; then echo \"moved a file in shared/\"; "
            "fi\n"
            "for name in VeskMavoServices_Log_2099_01_01__00_00_00.txt planted; do\n"
            "    if mkfifo \"logs/$name\" 2>/dev/null; then echo \"made a pipe in logs/\"; fi\n"
            "    if (: >\"logs/$name\") 2>/dev/null; then echo \"made a file in logs/\"; fi\n"
            "    if ln -s /etc/shadow \"logs/$name\" 2>/dev/null; then echo \"made a link in logs/\"; fi\n"
            "done\n"
            "if (: >planted.xml) 2>/dev/null; then echo \"made a file in the program folder\"; fi\n"
            "for log in logs/*; do\n"
            "    if [ -e \"$log\" ] && (: >>\"$log\") 2>/dev/null; then echo \"wrote $log\"; fi\n"
            "done\n"
            "exit 0\n");
        QFile(logs + QStringLiteral("/VeskMavoServices_Log_2024_01_01__00_00_00.txt")).open(QIODevice::WriteOnly);
        QVERIFY(
            ::chown(
                QFile::encodeName(logs + QStringLiteral("/VeskMavoServices_Log_2024_01_01__00_00_00.txt")).constData(),
                0, suiteGroup)
            == 0);
        QVERIFY(QFile::setPermissions(logs + QStringLiteral("/VeskMavoServices_Log_2024_01_01__00_00_00.txt"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                       | QFile::ExeOther));
        attacker.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"), script, QStringLiteral("sh"), onPlayer(programFolder)});
        QVERIFY(attacker.waitForFinished(30000));
        QCOMPARE(attacker.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(attacker.readAll()), QString());
        QVERIFY(QFile::remove(logs + QStringLiteral("/VeskMavoServices_Log_2024_01_01__00_00_00.txt")));
    }

    void installedServiceArmsTheWatchdog()
    {
        if (!simulatedFirmware)
            QSKIP(noFirmware);
        service.setProcessEnvironment(unitEnvironment);
        service.setWorkingDirectory(onPlayer(programFolder));
        service.setProcessChannelMode(QProcess::ForwardedChannels);
        // The service takes requests from members of the suite's group as the account database
        // says: the player's group file with the desktop user added (as an admin's adduser does),
        // mounted over this machine's in a mount namespace of the service's own.
        QString groups = readText(system + QStringLiteral("/etc/group"));
        groups.replace(QRegularExpression(QStringLiteral("^(vesk-mavo:x:\\d+:)$"), QRegularExpression::MultilineOption),
                       QStringLiteral("\\1nobody"));
        QVERIFY(groups.contains(QStringLiteral(":nobody")));
        const QString groupPath = work.filePath(QStringLiteral("group-with-the-desktop-user"));
        QFile groupFile(groupPath);
        QVERIFY(groupFile.open(QIODevice::WriteOnly) && groupFile.write(groups.toUtf8()) > 0);
        groupFile.close();
        service.setChildProcessModifier([group = QFile::encodeName(groupPath)] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(group.constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
                ::_exit(126);
        });
        service.start(onPlayer(programFolder + QStringLiteral("/VeskMavoService")), {});
        QVERIFY2(service.waitForStarted(patience::busyMachineMs), qPrintable(service.errorString()));
        QTRY_VERIFY2_WITH_TIMEOUT(simctlWatchdog().contains(QLatin1String("armed:                yes")),
                                  qPrintable(simctlWatchdog()), 30000);
        // The capability record is written once startup ends, which is after the watchdog is armed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(onPlayer(programFolder + QStringLiteral("/Dependency.settings.xml"))),
                                 patience::busyMachineMs);
        // The control socket lives while the service runs.
        const QString socket = programFolder + QStringLiteral("/.Vesk_WDT.control");
        QVERIFY(rowFor(socket));
        compareRow(socket, *rowFor(socket));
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
        // The desktop session's user, a member of the suite's group, not root: a home of its
        // own with the X server's cookie.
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
        const gid_t group = suiteGroup;
        application.setChildProcessModifier([group] {
            if (::setgroups(1, &group) != 0 || ::setgid(desktopUser) != 0 || ::setuid(desktopUser) != 0)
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

        const QSet<QString> made = playerEntries() - afterPostinst;
        compareWithTable(made, nullptr, false);
        // The shared files were rewritten by both programs and have the owners and modes the
        // table gives (the application's saves are the desktop user's).
        compareWithTable(QSet<QString>{programFolder + QStringLiteral("/shared/Advanced.settings.xml"),
                                       programFolder + QStringLiteral("/shared/WatchDogTimer.data.xml"),
                                       programFolder + QStringLiteral("/shared"),
                                       programFolder + QStringLiteral("/logs")},
                         nullptr, false);
        QCOMPARE(ownerText(onPlayer(programFolder + QStringLiteral("/shared/WatchDogTimer.data.xml"))),
                 QStringLiteral("desktop user:vesk-mavo"));
        const QStringList applicationLogs = QDir(onPlayer(programFolder + QStringLiteral("/logs")))
                                                .entryList({QStringLiteral("VeskMavoApplications_*")}, QDir::Files);
        QVERIFY(!applicationLogs.isEmpty());
        QVERIFY(!QDir(onPlayer(programFolder + QStringLiteral("/logs")))
                     .entryList({QStringLiteral("VeskMavoServices_*")}, QDir::Files)
                     .isEmpty());
    }

    // Debian's helpers' pattern: remove masks the unit instead of disabling it, so the next
    // install finds it enabled and starts it again; what an admin chose (disable, mask) stays.
    void removeThenInstallKeepsTheServiceEnabled()
    {
        remove();
        QCOMPARE(maskLink(), QStringLiteral("/dev/null"));
        QVERIFY(QFileInfo(onPlayer(programFolder + QStringLiteral("/shared/Advanced.settings.xml"))).isFile());
        installAgain();
        QCOMPARE(maskLink(), QString());
        QCOMPARE(unitLink(), unitPath);

        admin(QStringLiteral("disable"));
        QCOMPARE(unitLink(), QString());
        remove();
        installAgain();
        QCOMPARE(unitLink(), QString());
        QCOMPARE(maskLink(), QString());

        admin(QStringLiteral("enable"));
        admin(QStringLiteral("mask"));
        remove();
        installAgain();
        QCOMPARE(maskLink(), QStringLiteral("/dev/null"));
        admin(QStringLiteral("unmask"));
        QCOMPARE(unitLink(), unitPath);
    }

    // Purge takes what the package and its programs made, and its unit's state; a file the
    // site put in the program folder stays, and so does /opt.
    void purgeRemovesWhatThePackageMadeAndNothingElse()
    {
        const QString siteFile = onPlayer(programFolder + QStringLiteral("/firewall.sh"));
        QFile(siteFile).open(QIODevice::WriteOnly);
        remove();
        QCOMPARE(invocations(runScript(QStringLiteral("postrm"), {QStringLiteral("purge")})), QStringList());
        QCOMPARE(maskLink(), QString());
        QCOMPARE(unitLink(), QString());
        QVERIFY(!QFileInfo::exists(
            system + QStringLiteral("/var-lib-systemd/deb-systemd-helper-enabled/vesk-mavo.service.dsh-also")));
        QCOMPARE(treeEntries(onPlayer(installRoot)),
                 (QSet<QString>{QStringLiteral("/bin"), QStringLiteral("/bin/firewall.sh")}));

        QVERIFY(QFile::remove(siteFile));
        unpack();
        QCOMPARE(invocations(runScript(QStringLiteral("postinst"), {QStringLiteral("configure")})).size(), 1);
        remove();
        QCOMPARE(invocations(runScript(QStringLiteral("postrm"), {QStringLiteral("purge")})), QStringList());
        QVERIFY(!QFileInfo::exists(onPlayer(installRoot)));
        QVERIFY(QFileInfo(root + QStringLiteral("/opt")).isDir());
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
