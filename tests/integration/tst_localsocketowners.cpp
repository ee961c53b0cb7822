// Who reaches the real service on simulated firmware and the application's IPC client
// through their local sockets: a datagram from a socket of an account outside the suite's
// group changes nothing and is logged, the same from a member of the group takes effect;
// the application hears only the service's own socket. Root: sockets of other accounts
// (child processes that dropped to their uid) and an account database of the test's own.

#include "accountsocket.h"
#include "advancedsettingpayload.h"
#include "ipcclientfixture.h"
#include "messagecapture.h"
#include "patience.h"
#include "privateaccounts.h"
#include "protocol/ipcmessageid.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "veskversion.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

constexpr uid_t alice = 47201;   // a desktop user who manages the player: in vesk-mavo
constexpr uid_t mallory = 47202; // another local account
constexpr gid_t suiteGroup = 47200;

const QByteArray passwd = "root:x:0:0:root:/root:/bin/sh\n"
                          "alice:x:47201:47201::/home/alice:/bin/sh\n"
                          "mallory:x:47202:47202::/home/mallory:/bin/sh\n";
const QByteArray group = "root:x:0:\n"
                         "vesk-mavo:x:47200:alice\n"
                         "alice:x:47201:\n"
                         "mallory:x:47202:\n";

QByteArray request(quint32 command, const QByteArray &payload = {})
{
    return le(command) + le(quint32(payload.size())) + payload;
}

} // namespace

class TestLocalSocketOwners : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<IpcClient> client;
    std::unique_ptr<ServiceProcess> service;

    QString armed() const { return sim->state().value(QStringLiteral("wdt.armed")); }

    // The service reads its socket in order: once root's version request behind them is
    // answered, every datagram sent before it was handled.
    bool serviceReadAllSentSoFar()
    {
        QSignalSpy version(&client->receiver, &ipc::IPCMessageReceiver::notifySetServiceVersionInfo);
        client->sender.GetServiceVersion();
        return version.wait(patience::busyMachineMs);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_ENTER_PRIVATE_ACCOUNTS_OR_SKIP(passwd, group);
        sim = std::make_unique<SimDevice>();
        client = std::make_unique<IpcClient>();
        service = std::make_unique<ServiceProcess>(*sim);
        service->programDirectory().writeAdvancedSettings(1, 60);
        QSignalSpy heartbeats(&client->receiver, &ipc::IPCMessageReceiver::notifyServiceHeartBeatReceived);
        service->start();
        QVERIFY(heartbeats.wait(patience::busyMachineMs));
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("1"), patience::busyMachineMs);
    }

    void cleanupTestCase()
    {
        if (service) {
            QCOMPARE(service->control(QStringLiteral("-t")), 0);
            QVERIFY(service->waitForExit());
        }
    }

    void anotherAccountChangesNothing()
    {
        const QByteArray settingsBefore = service->programDirectory().read(QStringLiteral("Advanced.settings.xml"));
        AccountSocket socket(mallory, mallory);
        QVERIFY(socket.isValid());
        QVERIFY(socket.send(vesk::ports::serviceIpc,
                            request(DISABLE_WATCHDOG_TIMER, advancedSettingPayload(1, 0, 60, "/home/mallory"))));
        QVERIFY(socket.send(vesk::ports::serviceIpc,
                            request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 0, 1, "/home/mallory"))));
        QVERIFY(socket.send(vesk::ports::serviceIpc, request(PLAYER_FAILOVER_SETTING_CHANGE, le(0))));
        QVERIFY(serviceReadAllSentSoFar());

        QCOMPARE(armed(), QStringLiteral("1"));
        QCOMPARE(sim->state().value(QStringLiteral("wdt.timeout")), QStringLiteral("60"));
        QCOMPARE(service->programDirectory().read(QStringLiteral("Advanced.settings.xml")), settingsBefore);
        // The first refusal in full with the uid, the others counted (the bounded rate).
        const QString refusal = QStringLiteral("Refused IPC datagram from [127.0.0.1:%1]: its socket belongs to uid "
                                               "%2 (mallory), not to root or a member of vesk-mavo")
                                    .arg(socket.port())
                                    .arg(mallory);
        QVERIFY2(service->logMessages().contains(refusal), qPrintable(service->logMessages().join('\n').right(2000)));
        QVERIFY(!service->logMessages().contains(QStringLiteral("Advanced Setting is Changed from Application")));
    }

    void theSameFromAGroupMemberTakesEffect()
    {
        AccountSocket socket(alice, alice);
        QVERIFY(socket.isValid());
        QVERIFY(socket.send(vesk::ports::serviceIpc,
                            request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 0, 60, "/home/alice"))));
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("0"), patience::busyMachineMs);

        QVERIFY(socket.send(vesk::ports::serviceIpc,
                            request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, 45, "/opt"))));
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("1"), patience::busyMachineMs);
        QCOMPARE(sim->state().value(QStringLiteral("wdt.timeout")), QStringLiteral("45"));
        QVERIFY(
            service->programDirectory().read(QStringLiteral("Advanced.settings.xml")).contains("TimeOutValue=\"45\""));
    }

    // The disable an application sends at its Exit: taken from root and from the account of the
    // application the service serves (here root's, which holds 9081), refused and logged from
    // another member's.
    void onlyTheServedAccountDisablesTheWatchdog()
    {
        AccountSocket member(alice, alice);
        QVERIFY(member.isValid());
        QVERIFY(member.send(vesk::ports::serviceIpc,
                            request(DISABLE_WATCHDOG_TIMER, advancedSettingPayload(1, 0, 45, "/home/alice"))));
        QVERIFY(serviceReadAllSentSoFar());
        QCOMPARE(armed(), QStringLiteral("1"));
        QVERIFY2(service->logMessages().contains(
                     QStringLiteral("Refused watchdog disable from [127.0.0.1:%1] of uid %2 (alice): only the "
                                    "application this service serves (at 127.0.0.1:9081, uid 0 (root)) or root "
                                    "disables it")
                         .arg(member.port())
                         .arg(alice)),
                 qPrintable(service->logMessages().join('\n').right(2000)));

        int quitting[3] = {1, 0, 45};
        client->sender.disableWDTDriver(quitting);
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("0"), patience::busyMachineMs);
        int again[3] = {1, 1, 45};
        client->sender.onAdvancedSettingChanged(again, 3);
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("1"), patience::busyMachineMs);
    }

    // Another account's socket beside a port of the suite, at a broadcast address, sends
    // from 127.0.0.1 and that port (the kernel picks the source by routing). The service's
    // own port it cannot have; from the application's port, and from the multicast port that
    // the service's discovery socket shares, nothing it sends is taken, also when it closes
    // its socket before the service reads; and a member's requests still are meanwhile.
    void socketsBesideTheSuitesPortsSpeakForNobody()
    {
        for (const quint16 port : {vesk::ports::serviceIpc, vesk::ports::configToolCommand}) {
            AccountSocket beside(mallory, mallory, {QHostAddress(QStringLiteral("127.255.255.255")), port, true});
            QVERIFY2(!beside.isValid(), qPrintable(QString::number(port)));
        }
        const QString settingsBefore = service->programDirectory().read(QStringLiteral("VyxState.settings.xml"));
        {
            AccountSocket besideApplication(
                mallory, mallory, {QHostAddress(QStringLiteral("127.255.255.255")), vesk::ports::applicationIpc});
            QVERIFY(besideApplication.isValid());
            QVERIFY(besideApplication.send(
                vesk::ports::serviceIpc,
                request(DISABLE_WATCHDOG_TIMER, advancedSettingPayload(1, 0, 60, "/home/mallory"))));
            QVERIFY(besideApplication.send(vesk::ports::serviceIpc, request(PLAYER_FAILOVER_SETTING_CHANGE, le(0))));
            AccountSocket besideDiscovery(
                mallory, mallory, {QHostAddress(QStringLiteral("127.255.255.255")), vesk::ports::multicast, true});
            QVERIFY(besideDiscovery.isValid());
            QVERIFY(besideDiscovery.send(vesk::ports::configToolCommand, le(MANAGE_HDMI_PORT) + le(1) + le(4) + le(4)));
            QVERIFY(
                besideDiscovery.send(vesk::ports::configToolCommand, le(CONFIGURATION_STATE) + le(2) + le(4) + le(10)));
        }
        QVERIFY(serviceReadAllSentSoFar());
        QVERIFY(service->waitForLogMessage(
            QStringLiteral("Dropped P2P datagram from [127.0.0.1:45454]: its source port 45454 is one of the suite's "
                           "own, from which nothing is sent to here")));
        QCOMPARE(armed(), QStringLiteral("1"));
        QVERIFY(service->logMessages().contains(
            QStringLiteral("Refused IPC datagram from [127.0.0.1:9081]: its source port 9081 is one of the suite's "
                           "own, from which nothing is sent to here")));
        QCOMPARE(service->programDirectory().read(QStringLiteral("VyxState.settings.xml")), settingsBefore);
        // A command taken is logged with its sender.
        QVERIFY(service->logMessages().filter(QStringLiteral("] from [127.0.0.1:45454]")).isEmpty());

        AccountSocket member(alice, alice);
        QVERIFY(member.isValid());
        QVERIFY(member.send(vesk::ports::serviceIpc,
                            request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 0, 60, "/home/alice"))));
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("0"), patience::busyMachineMs);
        QVERIFY(member.send(vesk::ports::serviceIpc,
                            request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, 60, "/opt"))));
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("1"), patience::busyMachineMs);
    }

    // Only the service's own socket speaks for the service: another account's datagram to
    // the application's port is dropped and logged, the service's answer is taken.
    void theApplicationHearsOnlyTheService()
    {
        QSignalSpy versions(&client->receiver, &ipc::IPCMessageReceiver::notifySetServiceVersionInfo);
        MessageCapture log;
        AccountSocket socket(mallory, mallory);
        QVERIFY(socket.isValid());
        const QByteArray falseVersion = le(GET_SERVICE_VERSION) + le(1) + le(7) + QByteArray("6.6.6.6");
        QVERIFY(socket.send(vesk::ports::applicationIpc, falseVersion));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return log.contains(QStringLiteral("Dropped datagram from [127.0.0.1:%1]: not the service's socket "
                                                   "(127.0.0.1:9080 of root)")
                                        .arg(socket.port()));
            },
            patience::busyMachineMs));
        QVERIFY(versions.isEmpty());

        client->sender.GetServiceVersion();
        QVERIFY(versions.wait(patience::busyMachineMs));
        QCOMPARE(versions.size(), 1);
        QCOMPARE(versions.first().first().toString(), QString::fromLatin1(VESK_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestLocalSocketOwners)
#include "tst_localsocketowners.moc"
