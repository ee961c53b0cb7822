// Files far larger than any settings, list or state file in place of the shared ones, as a
// member of the suite's group can put them there in no time (a sparse file of 2 GiB takes
// no disk), a pipe too. The service, asked to store its advanced settings as every start
// of the application asks it, keeps re-arming the watchdog within its time-out, answers and
// stays bounded in memory. The application shows its window, bounded in memory too. Each
// such file is handled as a broken one: its factory copy is put in its place (and a reboot
// asked for), and a change that would have been stored over it is not.

#include "advancedsettingpayload.h"
#include "applicationpeer.h"
#include "applicationstorefiles.h"
#include "commandrecord.h"
#include "fakeservicepeer.h"
#include "patience.h"
#include "processstatus.h"
#include "programdirectory.h"
#include "screenshots.h"
#include "serviceprocess.h"
#include "settings/nofollowfile.h"
#include "simdevice.h"
#include "wirebytes.h"
#include "xdotool.h"

#include "protocol/ipcmessageid.h"
#include "protocol/socketmessageformat.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <chrono>

#include <sys/stat.h>

using wirebytes::le;

namespace {

constexpr int watchdogTimeoutSeconds = 10; // re-armed every 8 s
// Far above what either program holds with its files read (the service some 25 MB, the
// application some 55 MB), far below what a file read whole would cost.
constexpr qint64 serviceMemoryBoundKiB = 256 * 1024;
constexpr qint64 applicationMemoryBoundKiB = 512 * 1024;

qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Puts the kind of file at the path, as a member would: made beside it and renamed over it.
void placeAt(const QString &path, const QString &kind, const QByteArray &wellFormedRoot)
{
    const QString made = path + QStringLiteral(".member");
    if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(QFile::encodeName(made).constData(), 0664), 0);
    } else {
        QFile file(made);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("sparse")) {
            if (!file.resize(qint64(2) << 30))
                QSKIP("this file system holds no file of 2 GiB");
        } else {
            // A well-formed document a little beyond the bound.
            const QByteArray open = "<" + wellFormedRoot + " Note=\"";
            const QByteArray close = "\"/>\n";
            file.write(open + QByteArray(nofollowfile::maxFileBytes + 1024 * 1024, 'x') + close);
        }
    }
    QCOMPARE(::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()), 0);
}

// The next datagram that is not a service-alive notice.
std::optional<QByteArray> nextReply(ApplicationPeer &peer)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < patience::busyMachineMs) {
        const std::optional<QByteArray> datagram = peer.next(int(patience::busyMachineMs - clock.elapsed()));
        if (!datagram)
            return std::nullopt;
        if (!datagram->startsWith(le(SERVICE_HEARTBEAT)))
            return datagram;
    }
    return std::nullopt;
}

} // namespace

class TestOversizedSettingsFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
    }

    void serviceStaysArmedAndBounded_data()
    {
        QTest::addColumn<QString>("kind"); // "sparse", "well-formed" or "pipe"
        QTest::addColumn<bool>("beforeStart");
        QTest::newRow("sparse, 2 GiB") << QStringLiteral("sparse") << false;
        QTest::newRow("sparse, 2 GiB, before the service starts") << QStringLiteral("sparse") << true;
        QTest::newRow("well-formed, beyond the bound") << QStringLiteral("well-formed") << false;
        QTest::newRow("a pipe") << QStringLiteral("pipe") << false;
    }

    void serviceStaysArmedAndBounded()
    {
        QFETCH(QString, kind);
        QFETCH(bool, beforeStart);

        SimDevice sim;
        ApplicationPeer application;
        QVERIFY2(application.isValid(), "binds the suite's fixed ports: run in a private network namespace");
        ServiceProcess service(sim);
        ProgramDirectory &folder = service.programDirectory();
        folder.writeAdvancedSettings(1, watchdogTimeoutSeconds);
        const QString settings = folder.filePath(QStringLiteral("Advanced.settings.xml"));
        if (beforeStart)
            placeAt(settings, kind, "AdvancedSetting");
        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"),
                                  patience::busyMachineMs);
        const qint64 placedNs = monotonicNs();
        if (!beforeStart)
            placeAt(settings, kind, "AdvancedSetting");

        // What the application sends at its start: the service stores it, after a look at the file.
        CommandRecord::clear();
        application.drain();
        QVERIFY(application.send(SocketMessageFormatCommand{
            ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, watchdogTimeoutSeconds, "/opt/signage")}
                                     .toDatagram()));
        const std::optional<QByteArray> reply = nextReply(application);
        QVERIFY2(reply, "the service did not answer");
        const qint64 answeredNs = monotonicNs();
        // Found at the start, the file was put back then: the change is stored over its factory
        // copy. Found now, it is put back now, and the change is not stored: the watchdog
        // keeps its time-out.
        const int stored = beforeStart ? 1 : 0;
        QCOMPARE(*reply, le(ADVANCED_SETTING_CHANGE) + le(stored) + le(12) + le(1) + le(1) + le(stored));
        if (!beforeStart)
            QVERIFY(CommandRecord::waitFor(QStringLiteral("shutdown -r +1")));

        // A re-arm after the answer: the service's main thread went on.
        const auto rearmsSince = [&sim](qint64 sinceNs) {
            QList<qint64> times;
            for (const SimCallRecord &call : sim.calls()) {
                if (call.function == QLatin1String("ReloadAndStartWdt") && call.monotonicNs >= sinceNs
                    && call.arguments.value(QStringLiteral("seconds")) == QString::number(watchdogTimeoutSeconds))
                    times << call.monotonicNs;
            }
            return times;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!rearmsSince(answeredNs).isEmpty(), 3 * watchdogTimeoutSeconds * 1000);
        QVERIFY(service.isRunning());
        QCOMPARE(sim.state().value(QStringLiteral("wdt.expired")), QStringLiteral("0"));
        if (!beforeStart) {
            // Armed with this time-out all along: no re-arm came after it ran out.
            const QList<qint64> times = rearmsSince(placedNs);
            qint64 longestGapNs = times.constFirst() - placedNs;
            for (int i = 1; i < times.size(); ++i)
                longestGapNs = std::max(longestGapNs, times.at(i) - times.at(i - 1));
            qInfo("longest gap between re-arms %lld ms", longestGapNs / 1000000);
            QVERIFY2(longestGapNs < qint64(watchdogTimeoutSeconds) * 1000000000,
                     qPrintable(QString::number(longestGapNs / 1000000)));
        }
        const qint64 peakKiB = processstatus::peakResidentKiB(service.pid());
        qInfo("service's peak resident memory %lld KiB", peakKiB);
        QVERIFY2(peakKiB > 0 && peakKiB < serviceMemoryBoundKiB, qPrintable(QString::number(peakKiB)));

        // A whole file stands in its place: the factory copy, with the change where it was stored.
        QVERIFY(nofollowfile::isRegularFile(settings));
        QDomDocument document;
        QVERIFY(document.setContent(folder.read(QStringLiteral("Advanced.settings.xml"))));
        QCOMPARE(document.documentElement().attribute(QStringLiteral("TimeOutValue")),
                 beforeStart ? QString::number(watchdogTimeoutSeconds) : QStringLiteral("300"));
        if (kind == QLatin1String("sparse"))
            QVERIFY(service.logMessages().contains(
                QStringLiteral("Refused %1: 2147483648 bytes, more than a settings file holds (4194304)")
                    .arg(settings)));
    }

    void applicationShowsItsWindow_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("advanced settings, sparse, 2 GiB")
            << QStringLiteral("Advanced.settings.xml") << QStringLiteral("sparse")
            << QStringLiteral("window-beside-a-sparse-settings-file.png");
        QTest::newRow("monitored programs, well-formed, beyond the bound")
            << QStringLiteral("WatchDogTimer.data.xml") << QStringLiteral("well-formed") << QString();
        QTest::newRow("monitored servers, sparse, 2 GiB")
            << QStringLiteral("ServerMontoringDataFile.xml") << QStringLiteral("sparse") << QString();
        QTest::newRow("monitored programs, a pipe")
            << QStringLiteral("WatchDogTimer.data.xml") << QStringLiteral("pipe") << QString();
    }

    void applicationShowsItsWindow()
    {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, screenshot);

        FakeServicePeer service;
        QVERIFY2(service.isListening(), "binds the suite's fixed ports: run in a private network namespace");
        ProgramDirectory folder;
        installApplicationStoreFiles(folder, false);
        placeAt(folder.filePath(file), kind,
                file == QLatin1String("Advanced.settings.xml") ? "AdvancedSetting" : "ArrayOfWdtApplication");
        QVERIFY(QFile::copy(QStringLiteral(VESK_BIN_DIR "/VeskMavoApplication"),
                            folder.filePath(QStringLiteral("VeskMavoApplication"))));

        QProcess application;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        application.setProcessEnvironment(environment);
        application.setWorkingDirectory(folder.path());
        application.setProcessChannelMode(QProcess::ForwardedChannels);
        application.start(folder.filePath(QStringLiteral("VeskMavoApplication")), QStringList());
        QVERIFY(application.waitForStarted(patience::busyMachineMs));
        const auto end = qScopeGuard([&application] {
            application.terminate();
            application.waitForFinished(patience::busyMachineMs);
        });
        const qulonglong window = xdotool::waitForWindow(application.processId(),
                                                         QStringLiteral("VESK VYX Tarsel Suite"));
        QVERIFY2(window, "no window");
        QVERIFY(service.waitForRequests(5));
        QCOMPARE(application.state(), QProcess::Running);
        const qint64 peakKiB = processstatus::peakResidentKiB(application.processId());
        qInfo("application's peak resident memory %lld KiB", peakKiB);
        QVERIFY2(peakKiB > 0 && peakKiB < applicationMemoryBoundKiB, qPrintable(QString::number(peakKiB)));
        if (!screenshot.isEmpty()) {
            QTest::qWait(1000); // let the first paint settle
            QVERIFY(screenshots::saveScreen(screenshot));
        }
    }
};

QTEST_MAIN(TestOversizedSettingsFiles)
#include "tst_oversizedsettingsfiles.moc"
