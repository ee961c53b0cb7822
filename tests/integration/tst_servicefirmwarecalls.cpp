// The service process runs the firmware calls of a simulated player at its real pace:
// it starts from the stored configuration state, answers the application's firmware
// requests, drives the LEDs, and follows hot-plug changes made with vesk-simctl.

#include "applicationpeer.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "wirebytes.h"

#include "protocol/ipcmessageid.h"
#include "protocol/ipcpayloads.h"
#include "protocol/ledrecords.h"
#include "protocol/socketmessageformat.h"

#include <QTest>

using wirebytes::le;

namespace {

// Both the firmware results and the LED changes after a hot-plug come from the worker, so both
// waits use this bound; at 5 s a step it leaves room for eight steps.
constexpr int firmwareTimeoutMs = 40000; // a few worker steps of 5 s

// Packs the method id and its argument values into a WmiCallPayload and frames it as an
// INVOKE_WMI_CALL datagram, as the application would send it.
QByteArray wmiRequest(qint32 methodId, g_wmi_args_t args)
{
    WmiCallPayload call;
    call.methodId = methodId;
    call.args = args;
    return SocketMessageFormatCommand{INVOKE_WMI_CALL, wire::toBytes(call)}.toDatagram();
}

// The next firmware result for this method: command, status 1, size 260, method id.
std::optional<QByteArray> nextResult(ApplicationPeer &peer, qint32 methodId)
{
    // The reply header is matched in little-endian: command, status, size, method id. 260 is the
    // 4-byte method id plus the 256-byte output block, so heartbeats and replies to other methods
    // are skipped.
    return peer.nextStartingWith(le(INVOKE_WMI_CALL) + le(1) + le(260) + le(quint32(methodId)), firmwareTimeoutMs);
}

// The exit code of vesk-simctl is not checked here; callers only search the printed text.
QString leds(const SimDevice &sim)
{
    QByteArray output;
    sim.simctl({QStringLiteral("leds")}, &output);
    return QString::fromUtf8(output);
}

} // namespace

// One service runs for the whole class, started in initTestCase and stopped in cleanupTestCase, so
// the slots share its state: heartbeat C must still be off when the unplug slot runs, and the pace
// slot reads every call made so far.
class TestServiceFirmwareCalls : public QObject
{
    Q_OBJECT

private:
    SimDevice sim;
    ApplicationPeer peer; // bound before the service starts
    // Declared after sim, so it is built from an already constructed SimDevice, because members
    // are constructed in declaration order.
    ServiceProcess service{sim};

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(peer.isValid());
        // A player restarted in the middle of a configuration.
        service.programDirectory().write(
            QStringLiteral("VyxState.settings.xml"),
            "<VyxConfigurationSetting CurrentVyxDisplayState=\"1\" CurrentVyxState=\"5\" ConfigStatus=\"0\"/>\n");
        // The state file is written before start because the service reads it during start-up;
        // startsFromTheStoredState checks what was read.
        service.start();
        // The later slots rely on start-up having finished, which the "End" line marks.
        QVERIFY(service.waitForLogMessage(QStringLiteral("End")));
    }

    void cleanupTestCase()
    {
        // The stop request must be accepted, and then the process must leave on its own.
        QCOMPARE(service.control(QStringLiteral("-t")), 0);
        QVERIFY(service.waitForExit());
    }

    void startsFromTheStoredState()
    {
        const QStringList lines = service.logMessages();
        const qsizetype fromBios = lines.indexOf(
            QStringLiteral("Display Emulation value from BIOS : [1], Display Emulation value from XML :[5] "));
        // The line reporting the BIOS and XML values must be logged, and logged before the HPD
        // status thread starts.
        QVERIFY(fromBios >= 0);
        QVERIFY(fromBios < lines.indexOf(QStringLiteral("Starting HPD_IN/OUT Status Thread")));
        // The interrupted port check is resumed once everything is connected.
        const qsizetype resumed = lines.indexOf(QStringLiteral("Display State - [1]"));
        // indexOf gives -1 for a missing line, so the first bound checks that it was logged at
        // all.
        QVERIFY(resumed >= 0 && resumed < lines.indexOf(QStringLiteral("End")));
    }

    void applicationCallIsAnswered()
    {
        // Drops queued notices and old replies so that the next match answers this request.
        peer.drain();
        QVERIFY(peer.send(wmiRequest(GET_SYSTEM_HDMI_PORT_PROPERTY_ID, {1, 0, 0, 0})));
        const std::optional<QByteArray> reply = nextResult(peer, GET_SYSTEM_HDMI_PORT_PROPERTY_ID);
        QVERIFY(reply);
        // Two ports, a display on the first, both with HDMI-CEC.
        QByteArray output = wirebytes::zeros(256);
        output[1] = 2;
        output[2] = 1;
        output[3] = 3;
        // The whole 256-byte block is compared, so any byte beyond the first three must stay zero.
        QCOMPARE(*reply, le(INVOKE_WMI_CALL) + le(1) + le(260) + le(GET_SYSTEM_HDMI_PORT_PROPERTY_ID) + output);
    }

    void unknownMethodIsAnsweredNotSupported()
    {
        peer.drain();
        // 999 is a method id that the service does not handle.
        QVERIFY(peer.send(wmiRequest(999, {1, 0, 0, 0})));
        const std::optional<QByteArray> reply = nextResult(peer, 999);
        QVERIFY(reply);
        // 272 bytes is the 16-byte header plus the 256-byte output, the same size as the reply to
        // a handled call.
        QCOMPARE(reply->size(), 272);
        // Byte 16 is the first output byte; 22 is what the service puts there for an unsupported
        // method.
        QCOMPARE(int(reply->at(16)), 22);
        QVERIFY(service.logMessages().contains(QStringLiteral("NotSupport WMI Method NotSupport [999]")));
    }

    void ledRequestLightsTheLed()
    {
        peer.drain();
        LedCallPayload led;
        led.byteNumber = LedByte::POWER_LED_A;
        led.value = PowerLed::APPLICATION_HANGS;
        QVERIFY(peer.send(SocketMessageFormatCommand{INVOKE_LED_WMI_CALL, wire::toBytes(led)}.toDatagram()));
        // The LED request is answered under SET_UPDATE_LED_GROUP_ATTRIBUTE, not under
        // INVOKE_LED_WMI_CALL, so the reply is waited for by that id.
        const std::optional<QByteArray> reply = nextResult(peer, SET_UPDATE_LED_GROUP_ATTRIBUTE);
        QVERIFY(reply);
        QCOMPARE(int(reply->at(16)), 0);
        // The LED dump is also the failure message, so a mismatch shows every LED.
        QVERIFY2(leds(sim).contains(QStringLiteral("power LED A   (byte 28):  2 an application hangs")),
                 qPrintable(leds(sim)));
    }

    void losingTheFirstDisplayTurnsLedCRed()
    {
        // Heartbeat C must still be off here, so the red seen after the unplug comes from losing
        // the display.
        QVERIFY(leds(sim).contains(QStringLiteral("heartbeat C   (byte 88):  0 off")));
        QCOMPARE(sim.simctl({QStringLiteral("unplug"), QStringLiteral("1")}), 0);
        // Polled, because the worker notices the hot-plug only at its next step.
        QTRY_VERIFY_WITH_TIMEOUT(leds(sim).contains(QStringLiteral("heartbeat C   (byte 88):  3 red")),
                                 firmwareTimeoutMs);
        const QStringList lines = service.logMessages();
        QVERIFY(lines.contains(QStringLiteral("HDMI_IN Port Status is Changed from [1] to [0]")));
        QVERIFY(lines.contains(QStringLiteral("Primary Port of VYX Got disconnected. Stopping HeartBeat Status")));
    }

    void firmwareCallsKeepTheirPace()
    {
        // After the direct calls of the start-up, the worker's calls only.
        QList<qint64> times;
        bool started = false;
        for (const SimCallRecord &call : sim.calls()) {
            // The simulator records the calls of every process, so only this service's calls
            // count.
            if (call.pid != service.pid())
                continue;
            if (call.function == QLatin1String("set_mavo_sw_control_mode")) {
                started = true;
                continue;
            }
            // Calls whose names have no underscore are left out of the timing; nanoseconds are
            // truncated to whole milliseconds.
            if (started && call.function.contains(QLatin1Char('_')))
                times.append(call.monotonicNs / 1000000);
        }
        QVERIFY2(times.size() >= 6, qPrintable(QString::number(times.size())));
        // Six calls give five gaps. Each gap must be at least 4990 ms, which is 10 ms under the 5
        // s step, allowing for the truncation to milliseconds.
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times.at(i) - times.at(i - 1) >= 4990, qPrintable(QString::number(times.at(i) - times.at(i - 1))));
    }
};

QTEST_GUILESS_MAIN(TestServiceFirmwareCalls)
#include "tst_servicefirmwarecalls.moc"
