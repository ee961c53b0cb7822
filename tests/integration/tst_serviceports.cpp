// How the real service gets its fixed ports (9080 for the local IPC, 9088 for the
// configuration tool, 9083 for the partners' heartbeats): handed over by systemd as on an
// installed player (here by systemd-socket-activate, which speaks the same listen-fd
// protocol), kept to itself and to no program it starts; or, run without systemd, bound by
// itself, tried again while another account holds a port (the log names the account) and
// bound once it lets go.
// Root: sockets of another account, an account database of the test's own.

#include "accountsocket.h"
#include "ipcclientfixture.h"
#include "patience.h"
#include "privateaccounts.h"
#include "privatenetwork.h"
#include "protocol/ipcmessageid.h"
#include "serviceprocess.h"
#include "simdevice.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <memory>

namespace {

constexpr uid_t mallory = 47302; // another local account
const QString ownAddress = QStringLiteral("10.77.0.1");

const QByteArray passwd = "root:x:0:0:root:/root:/bin/sh\n"
                          "mallory:x:47302:47302::/home/mallory:/bin/sh\n";
const QByteArray group = "root:x:0:\n"
                         "vesk-mavo:x:47300:\n"
                         "mallory:x:47302:\n";

// Records what a program the service starts inherits: its environment's listen-fd
// variables and the sockets among its descriptors.
const QByteArray inheritanceProbe = "#!/bin/sh\n"
                                    "{ env | grep '^LISTEN_'; for fd in /proc/$$/fd/*; do readlink \"$fd\"; done |"
                                    " grep '^socket:'; } >\"$(dirname \"$0\")/inherited.txt\"\n";

} // namespace

class TestServicePorts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<IpcClient> client;

    bool answersVersion()
    {
        QSignalSpy version(&client->receiver, &ipc::IPCMessageReceiver::notifySetServiceVersionInfo);
        client->sender.GetServiceVersion();
        return version.wait(patience::busyMachineMs);
    }

    static bool loggedStartingWith(const ServiceProcess &service, const QString &start)
    {
        return QTest::qWaitFor(
            [&] {
                const QStringList messages = service.logMessages();
                return std::any_of(messages.cbegin(), messages.cend(),
                                   [&](const QString &message) { return message.startsWith(start); });
            },
            patience::busyMachineMs);
    }

    static void stop(ServiceProcess &service)
    {
        QCOMPARE(service.control(QStringLiteral("-t")), 0);
        QVERIFY(service.waitForExit());
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_ENTER_PRIVATE_ACCOUNTS_OR_SKIP(passwd, group);
        sim = std::make_unique<SimDevice>();
        client = std::make_unique<IpcClient>();
        // The player's LAN address, where its heartbeat receiver binds.
        QString error;
        QVERIFY2(
            privatenetwork::addWiredPort(QStringLiteral("enp1s0"), QStringLiteral("peer1"), ownAddress + "/24", &error),
            qPrintable(error));
    }

    // systemd binds the ports before the service starts and keeps them while it restarts:
    // the service takes them over (a request sent before it ran is answered), switches off
    // the address sharing systemd turns on, and hands them to no program it starts.
    void portsFromSystemd()
    {
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("systemd-socket-activate"));
        if (launcher.isEmpty())
            QSKIP("needs systemd-socket-activate (package systemd)");
        ServiceProcess service(*sim);
        service.programDirectory().write(QStringLiteral("firewall.sh"), inheritanceProbe);
        QVERIFY(QFile::setPermissions(service.programDirectory().filePath(QStringLiteral("firewall.sh")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));
        service.startThrough({launcher, QStringLiteral("--datagram"), QStringLiteral("--listen=0.0.0.0:9080"),
                              QStringLiteral("--listen=0.0.0.0:9088")});
        // The launcher starts the service at the first datagram, which waits in its socket.
        QTRY_VERIFY_WITH_TIMEOUT(privatenetwork::udpPortBound(vesk::ports::configToolCommand), patience::busyMachineMs);
        QVERIFY(answersVersion());
        QVERIFY(service.waitForLogMessage(QStringLiteral("0.0.0.0:9080 taken over from systemd")));
        QVERIFY(service.waitForLogMessage(QStringLiteral("0.0.0.0:9088 taken over from systemd")));

        for (const quint16 port : {vesk::ports::serviceIpc, vesk::ports::configToolCommand}) {
            AccountSocket beside(mallory, mallory, {QHostAddress(QHostAddress::LocalHost), port, true});
            QVERIFY2(!beside.isValid(), qPrintable(QString::number(port)));
        }
        QVERIFY(service.programDirectory().exists(QStringLiteral("inherited.txt")));
        QCOMPARE(service.programDirectory().read(QStringLiteral("inherited.txt")), QByteArray());
        stop(service);
    }

    // The partners' heartbeats (9083) go to the player's own address, where the service's
    // receiver binds while failover is on, and binds anew when the address changes. No other
    // account can bind the port beside it, at that address or any other, with or without
    // address or port sharing: the service holds the port of every address (handed over by
    // systemd as on an installed player, or bound itself), failover on or off.
    void heartbeatPortIsTheServicesAlone_data()
    {
        QTest::addColumn<bool>("fromSystemd");
        QTest::addColumn<bool>("failover");
        QTest::newRow("bound by the service, failover on") << false << true;
        QTest::newRow("bound by the service, failover off") << false << false;
        QTest::newRow("from systemd, failover on") << true << true;
    }

    void heartbeatPortIsTheServicesAlone()
    {
        QFETCH(bool, fromSystemd);
        QFETCH(bool, failover);
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("systemd-socket-activate"));
        if (fromSystemd && launcher.isEmpty())
            QSKIP("needs systemd-socket-activate (package systemd)");
        ServiceProcess service(*sim);
        service.programDirectory().write(
            QStringLiteral("Advanced.settings.xml"),
            QStringLiteral("<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"1\" TimeOutValue=\"300\" "
                           "ApplicationPath=\"\" PlayerFailOverValue=\"%1\"/>\n")
                .arg(failover ? 1 : 0)
                .toUtf8());
        if (fromSystemd) {
            service.startThrough({launcher, QStringLiteral("--datagram"), QStringLiteral("--listen=0.0.0.0:9080"),
                                  QStringLiteral("--listen=0.0.0.0:9088"), QStringLiteral("--listen=0.0.0.0:9083")});
            QTRY_VERIFY_WITH_TIMEOUT(privatenetwork::udpPortBound(vesk::ports::heartbeat), patience::busyMachineMs);
            QVERIFY(answersVersion()); // started by the request
            QVERIFY(service.waitForLogMessage(QStringLiteral("0.0.0.0:9083 taken over from systemd")));
        } else {
            service.start();
        }
        QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
        if (failover)
            QVERIFY(service.waitForLogMessage(QStringLiteral(" createHeartBeatReceiver IP [%1]").arg(ownAddress)));
        QVERIFY(answersVersion());

        for (const QString &address : {QStringLiteral("0.0.0.0"), ownAddress, QStringLiteral("10.77.0.255"),
                                       QStringLiteral("127.0.0.1"), QStringLiteral("::")}) {
            for (const bool reuseAddress : {false, true}) {
                for (const bool reusePort : {false, true}) {
                    AccountSocket::Options options{QHostAddress(address), vesk::ports::heartbeat, reuseAddress};
                    options.reusePort = reusePort;
                    AccountSocket beside(mallory, mallory, options);
                    QVERIFY2(!beside.isValid(), qPrintable(QStringLiteral("%1:9083%2%3")
                                                               .arg(address)
                                                               .arg(reuseAddress ? " SO_REUSEADDR" : "")
                                                               .arg(reusePort ? " SO_REUSEPORT" : "")));
                }
            }
        }
        for (const QString &message : service.logMessages())
            QVERIFY2(!message.startsWith(QStringLiteral("Binding failed")), qPrintable(message));
        stop(service);
    }

    // Without systemd, a port another account holds is bound as soon as it lets go.
    void aPortAnotherAccountHoldsIsBoundOnceFree()
    {
        auto squatter = std::make_unique<AccountSocket>(
            mallory, mallory, AccountSocket::Options{QHostAddress(QHostAddress::LocalHost), vesk::ports::serviceIpc});
        QVERIFY(squatter->isValid());
        ServiceProcess service(*sim);
        service.start();
        QVERIFY(loggedStartingWith(service, QStringLiteral("IPC socket bind 0.0.0.0:9080 failed: ")));
        QVERIFY(service.waitForLogMessage(
            QStringLiteral("0.0.0.0:9080 is held by uid 47302 (mallory); trying again every 1 s")));

        squatter.reset();
        QVERIFY(loggedStartingWith(service, QStringLiteral("Bound 0.0.0.0:9080 after ")));
        QVERIFY(answersVersion());
        stop(service);
    }
};

QTEST_GUILESS_MAIN(TestServicePorts)
#include "tst_serviceports.moc"
