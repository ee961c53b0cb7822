// Runs the application monitor on five monitored copies of the hang helper (running,
// hung, spinning, absent, and one that hangs a few seconds in) with the real manager
// and settings store, and prints one line of figures:
//   cpu_percent   CPU time of this whole process over the measuring window (from the
//                 monitor's start, so the settings files' first reading is left out), in % of one core
//   steady_cpu_percent  the same from 10 s in, once the first states are found and saved
//   rss_kib       resident memory at the end of the window; hwm_kib its peak
//   hang_to_state_ms    from the late hang to the published NOT_RESPONDING
//   hang_to_restart_ms  from the late hang to the restart's hand-over
// Usage: vesk_appmonitor_bench <hang helper> <config folder> [window seconds] [time-out seconds]

#include "appmonitor/appmonitorlinux.h"
#include "appmonitor/wdtapplicationmanager.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

#include <sys/resource.h>

using appMonitor::AppMonitorLinux;
using appMonitor::WDTApplicationData;
using appMonitor::WDTApplicationManager;

namespace {

constexpr int lateHangDelayMs = 5000;
constexpr int settleMs = 10000;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

qint64 statusKib(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A program directory the settings store reads without repairs.
bool prepareProgramDirectory(const QString &directory, const QString &configFolder)
{
    QDir().mkpath(directory + QStringLiteral("/config"));
    for (const QString &name : QDir(configFolder).entryList(QDir::Files))
        QFile::copy(configFolder + QLatin1Char('/') + name, directory + QStringLiteral("/config/") + name);
    QDir(directory).mkdir(QLatin1String(settingsfiles::sharedFolderName));
    for (const char *name : {"Advanced.settings.xml", "WatchDogTimer.data.xml", "WatchDogApplicationXMLFormat.xml",
                             "ServerMontoringDataFile.xml", "ServerMonitoringDataFormatFile.xml"}) {
        if (!QFile::copy(configFolder + QLatin1Char('/') + QLatin1String(name),
                         settingsfiles::pathOf(directory, QLatin1String(name))))
            return false;
    }
    QFile capability(directory + QStringLiteral("/Dependency.settings.xml"));
    return capability.open(QIODevice::WriteOnly)
           && capability.write(
                  "<PltDependencySetting PlatformCapable=\"1\" DriverPresent=\"1\" "
                  "PlayerFailoverCapability=\"1\" IsHardwareLEDSupports=\"1\" ServerMonitorCapability=\"1\" "
                  "AdvancedSettingCapability=\"1\" AlwaysWDT=\"0\"/>\n")
                  > 0;
}

struct Monitored {
    QString name;
    QString mode; // empty: never started
    int delayMs = 0;
};

void endCopiesIn(const QString &directory)
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid
            && QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid))
                   .symLinkTarget()
                   .startsWith(directory + QLatin1Char('/')))
            ::kill(pid_t(pid), SIGKILL);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 3) {
        std::fprintf(stderr, "usage: %s <hang helper> <config folder> [window seconds] [time-out seconds]\n", argv[0]);
        return 2;
    }
    const QString helper = arguments[1];
    const int windowSeconds = arguments.value(3, QStringLiteral("60")).toInt();
    const int timeoutSeconds = arguments.value(4, QStringLiteral("60")).toInt();
    // Quiet: the figures go to stdout, the monitor's log lines are not part of them.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});

    QTemporaryDir programDirectory;
    QTemporaryDir helperDirectory;
    if (!programDirectory.isValid() || !helperDirectory.isValid()
        || !prepareProgramDirectory(programDirectory.path(), arguments[2])) {
        std::fprintf(stderr, "cannot prepare the program directory\n");
        return 1;
    }
    data::XMLReadWriteController::setProgramDirectory(programDirectory.path());

    const QString suffix = QString::number(QRandomGenerator::global()->generate() % 1000000u, 36);
    const QList<Monitored> monitored{
        {QStringLiteral("bench-run-") + suffix, QStringLiteral("run"), 0},
        {QStringLiteral("bench-hung-") + suffix, QStringLiteral("deadlock"), 0},
        {QStringLiteral("bench-spin-") + suffix, QStringLiteral("spin"), 0},
        {QStringLiteral("bench-absent-") + suffix, QString(), 0},
        {QStringLiteral("bench-late-") + suffix, QStringLiteral("deadlock"), lateHangDelayMs},
    };
    const QString lateName = monitored.last().name;

    QList<Wdt_Application> records;
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer clock;
    clock.start();
    qint64 lateHangAt = -1;
    for (const Monitored &entry : monitored) {
        const QString path = helperDirectory.filePath(entry.name);
        QFile::copy(helper, path);
        // Restarted copies (started without arguments) behave the same.
        QFile modeFile(path + QStringLiteral(".mode"));
        if (modeFile.open(QIODevice::WriteOnly))
            modeFile.write(QStringLiteral("%1 %2\n")
                               .arg(entry.mode.isEmpty() ? QStringLiteral("run") : entry.mode)
                               .arg(entry.delayMs)
                               .toUtf8());
        WDTApplicationData record(entry.name, helperDirectory.path());
        record.TimeOutValue = timeoutSeconds; // unclamped, for short trial runs
        record.setMonitoringEnabled(true);
        record.setLedMonitoringEnabled(true);
        records.append(record.getApp());
        if (entry.mode.isEmpty())
            continue;
        auto process = std::make_unique<QProcess>();
        process->start(path, {entry.mode, QString::number(entry.delayMs)});
        process->waitForStarted();
        if (entry.name == lateName)
            lateHangAt = clock.elapsed() + entry.delayMs;
        processes.push_back(std::move(process));
    }

    // Reads the settings files; part of the program's start, not of the monitoring.
    WDTApplicationManager *manager = WDTApplicationManager::Inst();
    const double cpuAtStart = cpuSeconds();
    const qint64 wallAtStart = clock.elapsed();
    auto monitor = std::make_unique<AppMonitorLinux>(records.data(), int(records.size()), nullptr, nullptr);
    manager->setAppMonitor(monitor.get());
    manager->getApplist();

    std::atomic<qint64> restartedAt{-1};
    qint64 stateAt = -1;
    double cpuPercent = -1;
    double steadyCpuPercent = -1;
    double cpuAtSettled = -1;
    qint64 wallAtSettled = -1;
    qint64 rss = -1;
    qint64 hwm = -1;
    // Event-driven, so the benchmark adds no timer of its own to what it measures.
    const auto quitWhenDone = [&] {
        if (cpuPercent >= 0 && restartedAt >= 0 && stateAt >= 0)
            app.quit();
    };
    QObject::connect(
        monitor.get(), &AppMonitorLinux::notifyRestartApp, monitor.get(),
        [&](WdtApplication application) {
            if (QString::fromUtf8(application.Name) == lateName && restartedAt < 0) {
                restartedAt = clock.elapsed();
                QMetaObject::invokeMethod(&app, quitWhenDone, Qt::QueuedConnection);
            }
        },
        Qt::DirectConnection);
    QObject::connect(
        manager, &WDTApplicationManager::notifySetAppMonitorListData, &app, [&](const QList<WDTApplicationData> &list) {
            for (const WDTApplicationData &application : list) {
                if (application.getName() == lateName && application.getState() == NOT_RESPONDING && stateAt < 0)
                    stateAt = clock.elapsed();
            }
            quitWhenDone();
        });
    QTimer::singleShot(settleMs, &app, [&] {
        cpuAtSettled = cpuSeconds();
        wallAtSettled = clock.elapsed();
    });
    QTimer::singleShot(windowSeconds * 1000, &app, [&] {
        const double cpu = cpuSeconds();
        const qint64 wall = clock.elapsed();
        cpuPercent = 100.0 * (cpu - cpuAtStart) / (double(wall - wallAtStart) / 1000.0);
        if (wallAtSettled >= 0)
            steadyCpuPercent = 100.0 * (cpu - cpuAtSettled) / (double(wall - wallAtSettled) / 1000.0);
        rss = statusKib("VmRSS");
        hwm = statusKib("VmHWM");
        quitWhenDone();
    });
    // Gives up when the late application was never found hung or never restarted.
    QTimer::singleShot((windowSeconds + timeoutSeconds + 60) * 1000, &app, &QCoreApplication::quit);
    app.exec();

    manager->setAppMonitor(nullptr);
    monitor.reset();
    processes.clear();
    endCopiesIn(helperDirectory.path());

    std::printf("cpu_percent=%.3f steady_cpu_percent=%.3f rss_kib=%lld hwm_kib=%lld hang_to_state_ms=%lld "
                "hang_to_restart_ms=%lld\n",
                cpuPercent, steadyCpuPercent, static_cast<long long>(rss), static_cast<long long>(hwm),
                static_cast<long long>(stateAt < 0 ? -1 : stateAt - lateHangAt),
                static_cast<long long>(restartedAt < 0 ? -1 : restartedAt - lateHangAt));
    return cpuPercent >= 0 && stateAt >= 0 && restartedAt >= 0 ? 0 : 1;
}
