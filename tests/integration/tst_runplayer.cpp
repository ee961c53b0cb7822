// scripts/run-player keeps the simulated player off the network it was started on:
// the service's and the application's sockets live in a network namespace of their own,
// unless --lan asks for the caller's network, which the script warns about. With --tool the
// configuration tool shows beside them, in the same namespace, and lists the player, as a
// newcomer sees it on the test's own X server.

#include "patience.h"
#include "screenshots.h"
#include "simlantool.h"
#include "xdotool.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

constexpr quint16 ipcPort = 9080;
constexpr quint16 configToolPort = 9088;
constexpr quint16 announcementPort = 45454;
const QSet<quint16> playerPorts{ipcPort, configToolPort, announcementPort};
// Exactly the tool's window: the application's title begins alike.
const QString toolTitle = QStringLiteral("^Vesk VYX Tarsel Suite – Configuration Tool$");

// The UDP ports bound in the network namespace of the process ("self" for this one).
QSet<quint16> udpPorts(const QString &pid)
{
    QSet<quint16> ports;
    for (const char *table : {"udp", "udp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(pid, QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the header
        while (!file.atEnd()) {
            // "  sl  local_address rem_address ...": the local address is "<hex address>:<hex port>".
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() > 1)
                ports.insert(fields[1].mid(fields[1].lastIndexOf(':') + 1).toUShort(nullptr, 16));
        }
    }
    return ports;
}

// "net:[<inode>]"
QByteArray networkNamespace(const QString &pid)
{
    char target[64] = {};
    const ssize_t size = ::readlink(qPrintable(QStringLiteral("/proc/%1/ns/net").arg(pid)), target, sizeof target - 1);
    return QByteArray(target, size > 0 ? size : 0);
}

} // namespace

class TestRunPlayer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;
    QProcess player;

    // The application runs offscreen, unless the case shows windows on the test's X server.
    void start(const QStringList &options, bool onDisplay = false)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VESK_BUILD_DIR"), folder.path());
        // The single-instance locks, apart from other tests'.
        environment.insert(QStringLiteral("TMPDIR"), folder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
        if (!onDisplay)
            environment.remove(QStringLiteral("DISPLAY"));
        player.setProcessEnvironment(environment);
        player.start(QStringLiteral(VESK_SCRIPTS_DIR "/run-player"),
                     options + QStringList{QStringLiteral("--bin"), QStringLiteral(VESK_BIN_DIR)});
        QVERIFY(player.waitForStarted(30000));
    }
    QString playerPid() const { return QString::number(player.processId()); }

private Q_SLOTS:
    void init() { QVERIFY(folder.isValid()); }

    // Ctrl-C's way out: the script stops the application, then the service.
    void cleanup()
    {
        if (player.state() == QProcess::NotRunning)
            return;
        player.terminate();
        if (!player.waitForFinished(60000))
            player.kill();
        player.waitForFinished(10000);
    }

    void playerRunsInANetworkOfItsOwn()
    {
        start({});
        // The service's ports show in the script's new namespace once the service has started.
        QTRY_VERIFY_WITH_TIMEOUT(udpPorts(playerPid()).contains(playerPorts), 120000);
        QVERIFY(networkNamespace(playerPid()).startsWith("net:"));
        QVERIFY(networkNamespace(playerPid()) != networkNamespace(QStringLiteral("self")));
        QVERIFY2(!udpPorts(QStringLiteral("self")).intersects(playerPorts),
                 "a player's port is bound on the network run-player was started on");
        QVERIFY(!player.readAllStandardError().contains("WARNING"));
    }

    void lanOptionWarnsAndRunsOnTheCallersNetwork()
    {
        start({QStringLiteral("--lan")});
        QTRY_VERIFY_WITH_TIMEOUT(udpPorts(QStringLiteral("self")).contains(playerPorts), 120000);
        QCOMPARE(networkNamespace(playerPid()), networkNamespace(QStringLiteral("self")));
        const QList<QByteArray> lines = player.readAllStandardError().split('\n');
        QCOMPARE(lines.value(0),
                 QByteArray("WARNING: --lan: the simulated player runs on this machine's network and announces itself "
                            "to the real LAN, where a configuration tool lists it and can pair it."));
    }

    // The README's way to the configuration tool: its table lists the simulated player.
    void toolListsThePlayer()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        start({QStringLiteral("--tool")}, true);
        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = xdotool::run({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                         QStringLiteral("--name"), toolTitle})
                                               .section(QLatin1Char('\n'), 0, 0)
                                               .toULongLong())
                                     != 0,
                                 2 * patience::busyMachineMs);
        // The player announces itself once it has read its HDMI ports. The application's window
        // may have come up over the tool's: brought to the front, as a person would.
        const auto listsThePlayer = [window] {
            xdotool::run({QStringLiteral("windowraise"), QString::number(window)});
            return SimLanTool::lightAt(window, SimLanTool::tickBox(0));
        };
        QTRY_VERIFY_WITH_TIMEOUT(listsThePlayer(), 2 * patience::busyMachineMs);
        QVERIFY(screenshots::saveScreen(QStringLiteral("tool-lists-the-player.png")));
        const QString tool = xdotool::run({QStringLiteral("getwindowpid"), QString::number(window)});
        QCOMPARE(networkNamespace(tool), networkNamespace(playerPid()));
        QVERIFY(!SimLanTool::lightAt(window, SimLanTool::tickBox(1)));
    }

    void toolNeedsADisplay()
    {
        start({QStringLiteral("--tool")});
        QVERIFY(player.waitForFinished(patience::busyMachineMs));
        QCOMPARE(player.exitCode(), 2);
        QCOMPARE(
            player.readAllStandardError(),
            QByteArray("run-player: --tool shows the configuration tool's window: it needs a display ($DISPLAY)\n"));
    }
};

QTEST_MAIN(TestRunPlayer)
#include "tst_runplayer.moc"
