// scripts/run-player keeps the simulated player off the network it was started on:
// the service's and the application's sockets live in a network namespace of their own,
// unless --lan asks for the caller's network, which the script warns about.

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

    void start(const QStringList &options)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VESK_BUILD_DIR"), folder.path());
        environment.remove(QStringLiteral("DISPLAY")); // the application runs offscreen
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
};

QTEST_GUILESS_MAIN(TestRunPlayer)
#include "tst_runplayer.moc"
