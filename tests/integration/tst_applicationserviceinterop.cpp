// The monitoring application's IPC client against the real service on simulated
// firmware: both ends agree on every message they exchange.

#include "ipcclientfixture.h"
#include "patience.h"
#include "protocol/ledrecords.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "veskversion.h"

#include <QSignalSpy>
#include <QTest>

class TestApplicationServiceInterop : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<IpcClient> client;
    std::unique_ptr<ServiceProcess> service;

private Q_SLOTS:
    void initTestCase()
    {
        sim = std::make_unique<SimDevice>();
        client = std::make_unique<IpcClient>(); // bound on :9081 before the service's first notice
        service = std::make_unique<ServiceProcess>(*sim);
        service->programDirectory().writeAdvancedSettings(1, 60);
        QSignalSpy heartbeats(&client->receiver, &ipc::IPCMessageReceiver::notifyServiceHeartBeatReceived);
        service->start();
        QVERIFY(heartbeats.wait(patience::busyMachineMs));
        QCOMPARE(heartbeats.first().first().toBool(), true); // the first notice after the start
        QTRY_VERIFY_WITH_TIMEOUT(heartbeats.size() >= 2, patience::busyMachineMs);
        QCOMPARE(heartbeats.last().first().toBool(), false);
    }

    void cleanupTestCase()
    {
        if (service) {
            QCOMPARE(service->control(QStringLiteral("-t")), 0);
            QVERIFY(service->waitForExit());
        }
    }

    void version()
    {
        QSignalSpy spy(&client->receiver, &ipc::IPCMessageReceiver::notifySetServiceVersionInfo);
        client->sender.GetServiceVersion();
        QVERIFY(spy.wait(patience::busyMachineMs));
        QCOMPARE(spy.first().first().toString(), QString::fromLatin1(VESK_VERSION));
    }

    void advancedSettingsAndDisable()
    {
        QSignalSpy spy(&client->receiver, &ipc::IPCMessageReceiver::notifyAdvancedSettingChangeStatus);
        int settings[3] = {0, 1, 45};
        client->sender.onAdvancedSettingChanged(settings, 3);
        QVERIFY(spy.wait(patience::busyMachineMs));
        const auto status = spy.first().first().value<AdvancedSettingsStatus>();
        QCOMPARE(status.wdtEnabled, 1);
        QCOMPARE(status.restartEnabled, 0);
        QCOMPARE(status.result, 1);
        QTRY_COMPARE_WITH_TIMEOUT(sim->state().value(QStringLiteral("wdt.timeout")), QStringLiteral("45"),
                                  patience::busyMachineMs);
        // The service stored the application's own directory, as the application sent it.
        QVERIFY(service->programDirectory()
                    .read(QStringLiteral("Advanced.settings.xml"))
                    .contains(QCoreApplication::applicationDirPath().toUtf8()));

        // What the application sends when it quits.
        int quitting[3] = {0, 0, 45};
        client->sender.disableWDTDriver(quitting);
        QTRY_COMPARE_WITH_TIMEOUT(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("0"),
                                  patience::busyMachineMs);
        QVERIFY(spy.size() == 1); // no reply to the disable request

        int again[3] = {0, 1, 45};
        client->sender.onAdvancedSettingChanged(again, 3);
        QVERIFY(spy.wait(patience::busyMachineMs));
        QTRY_COMPARE_WITH_TIMEOUT(sim->state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"),
                                  patience::busyMachineMs);
    }

    void deviceList()
    {
        QSignalSpy spy(&client->receiver, &ipc::IPCMessageReceiver::notifyVyxListChanged);
        client->sender.getVYXList();
        QVERIFY(spy.wait(patience::busyMachineMs));
        // Whatever the service knows, both ends read the same records: each has a well-formed key.
        for (const VYXDetail &detail : spy.first().first().value<QList<VYXDetail>>())
            QVERIFY(isWellFormedVyxUid(detail.uniqueIdText()));
    }

    void firmwareCallsAreAnswered()
    {
        QSignalSpy spy(&client->receiver, &ipc::IPCMessageReceiver::notifyWMICallOutPut);
        g_wmi_args_t args{0, 0, 0, 0};
        client->sender.invokeWMICall(args, GET_SYSTEM_HDMI_PORT_PROPERTY_ID);
        // The service runs one firmware call every 5 s; hot-plug polls may come first.
        QVERIFY(spy.wait(patience::busyMachineMs));
        QCOMPARE(spy.first().at(1).toInt(), int(GET_SYSTEM_HDMI_PORT_PROPERTY_ID));
        const auto output = spy.first().first().value<wmi_output_t>();
        QCOMPARE(output.bytes[0], 0); // the simulated firmware's exit code: success

        client->sender.invokeLedWMICall(LED_AMBER, LedByte::HEARTBEAT_LED_C, SET_UPDATE_LED_GROUP_ATTRIBUTE);
        QByteArray leds;
        QTRY_VERIFY_WITH_TIMEOUT((sim->simctl({QStringLiteral("leds")}, &leds), leds.contains("amber")),
                                 patience::busyMachineMs);
    }
};

QTEST_GUILESS_MAIN(TestApplicationServiceInterop)
#include "tst_applicationserviceinterop.moc"
