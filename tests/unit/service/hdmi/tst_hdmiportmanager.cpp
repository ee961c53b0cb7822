// The HDMI port manager on a WMI controller over a fake firmware (hot-plug, display
// emulation and its change by method 506 are the fake's), with the settings store in a
// program folder of its own and recording stand-ins for player failover. Files are read
// back from disk, so what a step wrote is what the test sees.

#include "commandrecord.h"
#include "messagecapture.h"
#include "patience.h"
#include "settingssamples.h"
#include "wmitestbench.h"

#include "hdmi/hdmiportmanager.h"
#include "protocol/configurationstates.h"
#include "protocol/metatypes.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QDomDocument>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

dataB::XMLReadWriteControllerbase *store()
{
    return dataB::XMLReadWriteControllerbase::Inst();
}

const QString deviceStateFile = QStringLiteral("VyxState.settings.xml");
const QString advancedFile = QStringLiteral("Advanced.settings.xml");
const QString edidFile = QStringLiteral("EDID.settings.xml");
const QString pairingFile = QStringLiteral("PairedInfoDetails.xml");
const QString addressFile = QStringLiteral("PairedInfoAddresses.xml");

QDomDocument document(const ProgramDirectory &dir, const QString &file)
{
    QDomDocument parsed;
    parsed.setContent(dir.read(file));
    return parsed;
}

// An attribute of the file's root element; "missing" when the file is not there.
QString rootAttribute(const ProgramDirectory &dir, const QString &file, const QString &name)
{
    return dir.exists(file) ? document(dir, file).documentElement().attribute(name) : QStringLiteral("missing");
}

// "self>paired", and "@address" where the self player's address is stored.
QString pairText(const QString &self, const QString &paired, const QString &address)
{
    return self + '>' + paired + (address.isEmpty() ? QString() : '@' + address);
}

// The pairing file as pairText per entry, each with the address the address file beside it
// holds for that pair.
QStringList pairingFileEntries(const ProgramDirectory &dir)
{
    const auto keysOf = [](const QDomElement &tag) {
        return pairText(tag.attribute(QStringLiteral("SelfVyxKey")), tag.attribute(QStringLiteral("PairedVYXKey")),
                        QString());
    };
    QHash<QString, QString> addresses;
    const QDomDocument stored = document(dir, addressFile);
    for (QDomElement tag = stored.documentElement().firstChildElement(); !tag.isNull(); tag = tag.nextSiblingElement())
        addresses.insert(keysOf(tag), tag.attribute(QStringLiteral("SelfVyxIp")));
    QStringList entries;
    const QDomDocument pairing = document(dir, pairingFile);
    for (QDomElement tag = pairing.documentElement().firstChildElement(); !tag.isNull(); tag = tag.nextSiblingElement())
        entries.append(keysOf(tag)
                       + (addresses.contains(keysOf(tag)) ? '@' + addresses.value(keysOf(tag)) : QString()));
    return entries;
}

QList<int> ints(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.first().toInt());
    return values;
}

// The instructions given by the time a precise timer started now fires, none when it never
// did. Timers fire in the order they are due, however late a busy machine runs them: what
// the manager's timers due earlier do has been done. (A 0 ms single shot is a posted call,
// no timer: the shortest due one takes 1 ms.)
std::optional<QList<int>> instructionsWhenDue(const QSignalSpy &instructions, int ms)
{
    std::optional<QList<int>> seen;
    QObject context;
    QTimer::singleShot(ms, Qt::PreciseTimer, &context, [&] { seen = ints(instructions); });
    if (!QTest::qWaitFor([&] { return seen.has_value(); }, ms + patience::busyMachineMs))
        return std::nullopt;
    return seen;
}

const QByteArray keyA = settingssamples::keyA;
const QByteArray keyB = settingssamples::keyB;

} // namespace

// A player with its firmware, store, port manager and the signals it sends.
class PortManagerFixture
{
public:
    PortManagerFixture()
    {
        store()->setHardwareLEDSupportSetting(1);
        wmi = std::shared_ptr<WmiC::WmiController>(&bench.controller(), [](WmiC::WmiController *) {});
        bench.firmware().answer(SET_DISPLAY_EMULATION_FOR_SWCTRL, [this](const g_wmi_args_t &args, wmi_output_t &) {
            emulationForNextBoot = args.arg1;
            return static_cast<unsigned char>(0);
        });
    }

    void build()
    {
        HDMIPortManager::Peers peers;
        peers.updateVyxInfo = [this] { peerCalls.append(QStringLiteral("updateVyxInfo")); };
        peers.setConfiguredVYXPairingist = [this](const QList<PairedInfoStruct> &list) {
            QStringList entries;
            for (const PairedInfoStruct &pair : list)
                entries.append(pairText(QString::fromLatin1(pair.selfKey()), QString::fromLatin1(pair.pairedKey()),
                                        pair.ip == 0 ? QString() : QHostAddress(pair.ip).toString()));
            peerCalls.append(QStringLiteral("setConfiguredVYXPairingist(%1)").arg(entries.join(',')));
        };
        peers.createPairedInfo = [this] { peerCalls.append(QStringLiteral("createPairedInfo")); };
        peers.deletePairedInfo = [this] { peerCalls.append(QStringLiteral("deletePairedInfo")); };
        peers.invokeLedColorLEDC = [this](LED_COLOR color) {
            peerCalls.append(QStringLiteral("invokeLedColorLEDC(%1)").arg(int(color)));
        };
        // Player A announces itself from its address; B is not listed.
        peers.listedAddressOf = [](const QByteArray &key) {
            return key == keyA ? QHostAddress(QStringLiteral("10.43.21.11")).toIPv4Address() : 0u;
        };
        manager = std::make_unique<HDMIPortManager>(peers, wmi);
        instructions = std::make_unique<QSignalSpy>(manager.get(), &HDMIPortManager::notifyPortOpertionOnUi);
        stateChanges = std::make_unique<QSignalSpy>(manager.get(), &HDMIPortManager::notifyConfigToolStateChanged);
        failoverStarts = std::make_unique<QSignalSpy>(manager.get(), &HDMIPortManager::notifyPlayerFailoverStart);
    }

    // The hot-plug polls of the WMI worker, until the controller sees the displays.
    bool setDisplays(bool first, bool second)
    {
        bench.firmware().setDisplay(1, first);
        bench.firmware().setDisplay(2, second);
        const int expected = (first ? 1 : 0) | (second ? 2 : 0);
        for (int step = 0; step < 12; ++step) {
            bench.steps(1);
            if (step >= 2 && wmi->getCurrentVyx().portsConnected == expected)
                return true;
        }
        return false;
    }

    // Display emulation as the firmware reports it at start, with or without software control.
    void setDisplayEmulation(int mode, bool softwareControl)
    {
        bench.firmware().answer(GET_DISPLAY_EMULATION_FOR_SWCTRL, [=](const g_wmi_args_t &, wmi_output_t &out) {
            out.bytes[0] = softwareControl ? 0 : 1;
            out.bytes[2] = quint8(mode);
            return static_cast<unsigned char>(0);
        });
        bench.firmware().answer(GET_DISPLAY_EMULATION_MODE_ID, [=](const g_wmi_args_t &, wmi_output_t &out) {
            out.bytes[1] = quint8(mode);
            return static_cast<unsigned char>(0);
        });
        bench.controller().setWMIDisplayEmulationBySW();
    }

    // The stored state before a step: display state and configuration state.
    void storeState(int displayState, int configurationState)
    {
        store()->setVyxDisplayState(displayState);
        store()->setVyxCurrentConfigurationState(configurationState);
        store()->writeXML(XMLFileType::DEVICE_STATE);
    }

    void clearRecords()
    {
        peerCalls.clear();
        instructions->clear();
        stateChanges->clear();
        failoverStarts->clear();
    }

    QString displayStateInFile()
    {
        return rootAttribute(bench.directory(), deviceStateFile, QStringLiteral("CurrentVyxDisplayState"));
    }

    WmiTestBench bench;
    std::shared_ptr<WmiC::WmiController> wmi;
    std::unique_ptr<HDMIPortManager> manager;
    QStringList peerCalls;
    int emulationForNextBoot = 0; // what the last display-emulation change asked the firmware for
    std::unique_ptr<QSignalSpy> instructions;
    std::unique_ptr<QSignalSpy> stateChanges;
    std::unique_ptr<QSignalSpy> failoverStarts;
};

class TestHDMIPortManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }

    void constructionHandsTheStoredPairTableToThePairing()
    {
        PortManagerFixture player;
        player.bench.directory().write(pairingFile, settingssamples::of(XMLFileType::PAIRING).valid);
        player.build();
        QCOMPARE(player.peerCalls, QStringList{"setConfiguredVYXPairingist(" + keyB + '>' + keyA + ')'});
    }

    void aCheckFindsTheCablingThere_data()
    {
        QTest::addColumn<int>("portType");
        QTest::addColumn<bool>("first");
        QTest::addColumn<bool>("second");
        QTest::addColumn<int>("configState");
        QTest::addColumn<int>("instruction");
        QTest::addColumn<QString>("displayState");
        QTest::addColumn<int>("announcements");

        QTest::newRow("first port connected") << 0 << true << false << 0 << 6 << "6" << 1;
        QTest::newRow("first port, both connected") << 0 << true << true << 0 << 6 << "6" << 1;
        QTest::newRow("second port back to this player") << 1 << true << true << 1 << 5 << "5" << 0;
        QTest::newRow("second port in the EDID stage") << 1 << true << true << 3 << 6 << "6" << 1;
        QTest::newRow("second port when fully configured") << 1 << false << true << 6 << 6 << "6" << 1;
        QTest::newRow("second port disconnected") << 2 << true << false << 3 << 6 << "6" << 1;
        QTest::newRow("second port disconnected, none connected") << 2 << false << false << 1 << 6 << "6" << 1;
    }

    // A fresh check runs at once: the result arrives long before the 2000 ms interval.
    void aCheckFindsTheCablingThere()
    {
        QFETCH(int, portType);
        QFETCH(bool, first);
        QFETCH(bool, second);
        QFETCH(int, configState);
        QFETCH(int, instruction);
        QFETCH(QString, displayState);
        QFETCH(int, announcements);

        PortManagerFixture player;
        player.build();
        QVERIFY(player.setDisplays(first, second));
        player.wmi->setVyxState(configState);
        player.clearRecords();

        player.manager->StartPortStatus(portType);
        QCOMPARE(player.displayStateInFile(), QString::number(portType));
        const std::optional<QList<int>> atOnce = instructionsWhenDue(*player.instructions, 1);
        QVERIFY(atOnce);
        QCOMPARE(*atOnce, QList<int>{instruction});
        QCOMPARE(player.displayStateInFile(), displayState);
        QCOMPARE(player.peerCalls.count(QStringLiteral("updateVyxInfo")), announcements);
        // Nothing is checked again: the check stopped.
        QTest::qWait(2300);
        QCOMPARE(player.instructions->size(), 1);
    }

    void aCheckWaitsUntilTheCablingIsThere()
    {
        PortManagerFixture player;
        player.build();
        QVERIFY(player.setDisplays(false, true));
        player.manager->StartPortStatus(WAIT_FIRST_PORT_CONNECTED);
        QTest::qWait(300);
        QVERIFY(player.instructions->isEmpty());
        QCOMPARE(player.displayStateInFile(), QStringLiteral("0"));

        QVERIFY(player.setDisplays(true, true));
        // At the check's next tick, not at a slower pace: its timer, started at the last tick,
        // is due before one started now (with the 5 % a coarse timer may be late).
        const std::optional<QList<int>> atNextTick = instructionsWhenDue(*player.instructions,
                                                                         HDMIPortManager::checkIntervalMs * 11 / 10);
        QVERIFY(atNextTick);
        QCOMPARE(*atNextTick, QList<int>{6});
        QCOMPARE(player.displayStateInFile(), QStringLiteral("6"));
    }

    // Restarting a check (the tool repeats its command) never makes it run twice per tick.
    void aRestartedCheckRunsOnce()
    {
        PortManagerFixture player;
        player.build();
        QVERIFY(player.setDisplays(true, true));
        player.wmi->setVyxState(PORT_CHECK);

        // The second-port check that ends with its timer stopped, started again and again.
        for (int start = 1; start <= 3; ++start) {
            player.manager->StartPortStatus(WAIT_SECOND_PORT_CONNECTED);
            QTRY_COMPARE_WITH_TIMEOUT(player.instructions->size(), start, patience::busyMachineMs);
        }
        QTest::qWait(2300);
        QCOMPARE(ints(*player.instructions), (QList<int>{5, 5, 5}));

        // A running first-port check started again: one check per tick, one instruction at the end.
        MessageCapture capture;
        QVERIFY(player.setDisplays(false, true));
        player.instructions->clear();
        player.manager->StartPortStatus(WAIT_FIRST_PORT_CONNECTED);
        QTest::qWait(200);
        player.manager->StartPortStatus(WAIT_FIRST_PORT_CONNECTED);
        QVERIFY(capture.contains("Primary Port check timer already active. Trying to Stop"));
        QVERIFY(capture.contains("Primary Port Check Timer Successfully Stopped"));
        QVERIFY(player.setDisplays(true, false));
        QTRY_COMPARE_WITH_TIMEOUT(player.instructions->size(), 1, patience::busyMachineMs);
        QTest::qWait(2300);
        QCOMPARE(ints(*player.instructions), QList<int>{6});
    }

    void anotherPortActionStopsTheRunningCheck()
    {
        PortManagerFixture player;
        player.build();
        QVERIFY(player.setDisplays(false, false));
        player.manager->StartPortStatus(WAIT_FIRST_PORT_CONNECTED);
        player.manager->StartPortStatus(SECOND_PORT_SAME_PLAYER);
        QCOMPARE(player.displayStateInFile(), QStringLiteral("5"));
        QVERIFY(player.setDisplays(true, false));
        QTest::qWait(2300);
        QVERIFY(player.instructions->isEmpty());
    }

    void displayEmulationChange_data()
    {
        QTest::addColumn<int>("portType");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("softwareControl");
        QTest::addColumn<int>("queuedEmulation"); // what the 506 call sets for the next boot; 0 none
        QTest::addColumn<QList<int>>("instructions");
        QTest::addColumn<QString>("displayState");

        QTest::newRow("enable while normal") << 4 << 1 << true << 3 << QList<int>() << "4";
        QTest::newRow("enable while already persistent") << 4 << 3 << true << 0 << QList<int>{6} << "6";
        QTest::newRow("enable without software control") << 4 << 1 << false << 0 << QList<int>() << "4";
        QTest::newRow("disable while persistent") << 3 << 3 << true << 1 << QList<int>() << "3";
        QTest::newRow("disable while already normal") << 3 << 1 << true << 0 << QList<int>{6} << "6";
        QTest::newRow("disable without software control") << 3 << 3 << false << 0 << QList<int>() << "3";
    }

    // The change by method 506 ends in the reboot that makes it take effect.
    void displayEmulationChange()
    {
        QFETCH(int, portType);
        QFETCH(int, mode);
        QFETCH(bool, softwareControl);
        QFETCH(int, queuedEmulation);
        QFETCH(QList<int>, instructions);
        QFETCH(QString, displayState);

        PortManagerFixture player;
        player.setDisplayEmulation(mode, softwareControl);
        player.build();
        CommandRecord::clear();

        player.manager->StartPortStatus(portType);
        QCOMPARE(ints(*player.instructions), instructions);
        QCOMPARE(player.displayStateInFile(), displayState);
        // The worker's next step runs the change if one was queued, else a hot-plug poll.
        player.bench.steps(1);
        QCOMPARE(player.emulationForNextBoot, queuedEmulation);
        if (queuedEmulation != 0)
            QVERIFY(CommandRecord::waitFor(QStringLiteral("shutdown -r now")));
        else
            QVERIFY(CommandRecord::lines().isEmpty());
    }

    void displayIdentifiersReachTheAnnouncement()
    {
        PortManagerFixture player;
        player.build();
        player.clearRecords();
        player.manager->setPrimaryEdid(QStringLiteral("DEL-4711"));
        QCOMPARE(player.wmi->getCurrentVyx().edidList, QList<QByteArray>{"DEL-4711"});
        QCOMPARE(player.peerCalls, QStringList{"updateVyxInfo"});
        player.manager->setSecondaryEdid(QStringLiteral("SAM-0815"));
        QCOMPARE(player.peerCalls, (QStringList{"updateVyxInfo", "updateVyxInfo"}));
        QCOMPARE(player.wmi->getCurrentVyx().edidList, (QList<QByteArray>{"DEL-4711", "SAM-0815"}));
    }

    void hotPlugRefreshesTheAnnouncement()
    {
        PortManagerFixture player;
        player.build();
        QObject::connect(player.wmi.get(), &WmiC::WmiController::notifyhpdInOutPortStatusChanged, player.manager.get(),
                         &HDMIPortManager::SetMulticastCurrentPortStatus, Qt::DirectConnection);
        player.clearRecords();
        QVERIFY(player.setDisplays(true, false));
        QCOMPARE(player.peerCalls, QStringList{"updateVyxInfo"});
    }

    void configurationStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("prepare"); // a port action before the state; -1 none
        QTest::addColumn<QString>("displayState");
        QTest::addColumn<QList<int>>("instructions");
        QTest::addColumn<QList<int>>("stateSignals");
        QTest::addColumn<QList<int>>("failoverStarts");
        QTest::addColumn<QStringList>("peerCalls");
        QTest::addColumn<QString>("storedState");
        QTest::addColumn<QString>("toolStatus");
        QTest::addColumn<QString>("failoverValue");
        QTest::addColumn<bool>("edidFileKept");
        QTest::addColumn<QStringList>("pairingEntries"); // empty: no file

        const QStringList sample{keyB + '>' + keyA};
        // The tool's table, stored with the address player A announces itself from.
        const QStringList table{keyA + '>' + keyB + "@10.43.21.11", keyB + '>' + keyA};
        const QString setTable = "setConfiguredVYXPairingist(" + table.join(',') + ')';
        const QString update = QStringLiteral("updateVyxInfo");
        const QString create = QStringLiteral("createPairedInfo");
        const QString remove = QStringLiteral("deletePairedInfo");
        // Before each step: display state 5, configuration state 4, tool status 1,
        // failover value 2, an EDID file and a pairing file.
        QTest::newRow("0 not configured")
            << 0 << -1 << "5" << QList<int>() << QList<int>() << QList<int>() << QStringList{update, remove} << "0"
            << "1"
            << "2" << false << QStringList();
        QTest::newRow("1, no check running")
            << 1 << -1 << "5" << QList<int>() << QList<int>() << QList<int>() << QStringList{update} << "1"
            << "1"
            << "2" << true << sample;
        QTest::newRow("1, first-port check running")
            << 1 << 0 << "0" << QList<int>() << QList<int>() << QList<int>() << QStringList{update} << "1"
            << "1"
            << "2" << true << sample;
        QTest::newRow("1, second-port check running")
            << 1 << 1 << "1" << QList<int>() << QList<int>() << QList<int>() << QStringList{update} << "1"
            << "1"
            << "2" << true << sample;
        QTest::newRow("1, disconnect check running")
            << 1 << 2 << "2" << QList<int>() << QList<int>() << QList<int>() << QStringList{update} << "1"
            << "1"
            << "2" << true << sample;
        QTest::newRow("2 without a disable request")
            << 2 << -1 << "5" << QList<int>() << QList<int>() << QList<int>() << QStringList{update} << "2"
            << "1"
            << "2" << true << sample;
        QTest::newRow("2 after a disable request")
            << 2 << 3 << "3" << QList<int>() << QList<int>() << QList<int>() << QStringList{update} << "2"
            << "1"
            << "2" << true << sample;
        QTest::newRow("3 primary EDID stage")
            << 3 << -1 << "6" << QList<int>{6} << QList<int>() << QList<int>() << QStringList{update} << "3"
            << "1"
            << "2" << true << sample;
        QTest::newRow("4 second ports done")
            << 4 << -1 << "5" << QList<int>() << QList<int>() << QList<int>() << QStringList{update} << "4"
            << "1"
            << "2" << true << sample;
        QTest::newRow("5 partially configured")
            << 5 << -1 << "1" << QList<int>{1} << QList<int>() << QList<int>() << QStringList{update} << "5"
            << "1"
            << "2" << true << sample;
        QTest::newRow("6 fully configured") << 6 << -1 << "4" << QList<int>{6} << QList<int>{6} << QList<int>()
                                            << QStringList{setTable, create, update} << "6"
                                            << "1"
                                            << "2" << true << table;
        QTest::newRow("7 without an enable request")
            << 7 << -1 << "5" << QList<int>() << QList<int>() << QList<int>() << QStringList{update} << "7"
            << "1"
            << "2" << true << sample;
        QTest::newRow("7 after an enable request")
            << 7 << 4 << "4" << QList<int>() << QList<int>{7} << QList<int>() << QStringList{update} << "7"
            << "1"
            << "2" << true << sample;
        QTest::newRow("8 tool started") << 8 << -1 << "5" << QList<int>() << QList<int>{8} << QList<int>{1}
                                        << QStringList{remove, update, remove} << "0"
                                        << "1"
                                        << "1" << false << QStringList();
        QTest::newRow("9 tool stopped") << 9 << -1 << "6" << QList<int>{6} << QList<int>{9} << QList<int>()
                                        << QStringList() << "4"
                                        << "0"
                                        << "2" << true << table;
        QTest::newRow("10 reset") << 10 << -1 << "5" << QList<int>{6} << QList<int>{10} << QList<int>()
                                  << QStringList{remove, "invokeLedColorLEDC(0)"} << "0"
                                  << "0"
                                  << "0" << false << QStringList();
    }

    void configurationStates()
    {
        QFETCH(int, state);
        QFETCH(int, prepare);
        QFETCH(QString, displayState);
        QFETCH(QList<int>, instructions);
        QFETCH(QList<int>, stateSignals);
        QFETCH(QList<int>, failoverStarts);
        QFETCH(QStringList, peerCalls);
        QFETCH(QString, storedState);
        QFETCH(QString, toolStatus);
        QFETCH(QString, failoverValue);
        QFETCH(bool, edidFileKept);
        QFETCH(QStringList, pairingEntries);

        PortManagerFixture player;
        const ProgramDirectory &dir = player.bench.directory();
        // Display emulation is persistent without software control: the port actions
        // 3 and 4 only note the request.
        player.setDisplayEmulation(DISPLAY_MODE_PERSISTENT, false);
        // No cabling the prepared check is waiting for, so it keeps running.
        QVERIFY(player.setDisplays(false, prepare == WAIT_SECOND_PORT_DISCONNECTED));
        dir.write(edidFile, settingssamples::of(XMLFileType::EDID_SETTINGS).valid);
        dir.write(pairingFile, settingssamples::of(XMLFileType::PAIRING).valid);
        player.build();
        // The pair table the tool sent at the end of the run, not yet stored.
        player.manager->slotSetPairedInfoOnConfigurationEnd(
            {settingssamples::pair(keyA, keyB), settingssamples::pair(keyB, keyA)});
        if (state == FULLY_CONFIGURED) // stored by state 9 before
            store()->writeXML(XMLFileType::PAIRING);
        if (prepare >= 0) {
            player.manager->StartPortStatus(prepare);
            QTest::qWait(50); // a check's first run, which finds nothing
        }
        player.storeState(5, 4);
        store()->setConfigToolStatus(1);
        store()->writeXML(XMLFileType::DEVICE_STATE);
        store()->setPlayerFailOverValue(2); // neither value a state writes
        store()->writeXML(XMLFileType::ADVANCED_SETTINGS);
        player.clearRecords();

        player.manager->setVyxConfigurationState(state);

        QCOMPARE(player.displayStateInFile(), displayState);
        QCOMPARE(ints(*player.instructions), instructions);
        QCOMPARE(ints(*player.stateChanges), stateSignals);
        QCOMPARE(ints(*player.failoverStarts), failoverStarts);
        QCOMPARE(player.peerCalls, peerCalls);
        QCOMPARE(rootAttribute(dir, deviceStateFile, QStringLiteral("CurrentVyxState")), storedState);
        QCOMPARE(rootAttribute(dir, deviceStateFile, QStringLiteral("ConfigStatus")), toolStatus);
        QCOMPARE(rootAttribute(dir, advancedFile, QStringLiteral("PlayerFailOverValue")), failoverValue);
        QCOMPARE(dir.exists(edidFile), edidFileKept);
        QCOMPARE(dir.exists(pairingFile), !pairingEntries.isEmpty());
        if (!pairingEntries.isEmpty()) {
            QStringList entries = pairingFileEntries(dir);
            entries.sort();
            QCOMPARE(entries, pairingEntries);
        }
        // What the announcement carries: the configuration state as the WMI controller keeps it.
        if (state != TOOL_STOPPED)
            QCOMPARE(QString::number(player.wmi->getCurrentVyx().configState), storedState);
    }

    // A run whose tool fell silent ends on the player as at the tool's stop (no check, no
    // instruction, the application told), but the pair table handed over for a run that was
    // not finished is not stored.
    void aQuietRunEndsWithoutStoringThePairTable()
    {
        PortManagerFixture player;
        const ProgramDirectory &dir = player.bench.directory();
        QVERIFY(player.setDisplays(false, false));
        dir.write(pairingFile, settingssamples::of(XMLFileType::PAIRING).valid);
        player.build();
        player.manager->slotSetPairedInfoOnConfigurationEnd(
            {settingssamples::pair(keyA, keyB), settingssamples::pair(keyB, keyA)});
        player.manager->StartPortStatus(WAIT_FIRST_PORT_CONNECTED);
        store()->setConfigToolStatus(1);
        store()->writeXML(XMLFileType::DEVICE_STATE);
        player.clearRecords();

        player.manager->leaveToolRunningState();
        QCOMPARE(rootAttribute(dir, deviceStateFile, QStringLiteral("ConfigStatus")), QStringLiteral("0"));
        QCOMPARE(player.displayStateInFile(), QStringLiteral("6"));
        QCOMPARE(ints(*player.instructions), QList<int>{TOOL_STOPPING});
        QCOMPARE(ints(*player.stateChanges), QList<int>{TOOL_STOPPED});
        QCOMPARE(pairingFileEntries(dir), QStringList{keyB + '>' + keyA});
        // The check is over too: the cabling it waited for changes nothing.
        player.instructions->clear();
        QVERIFY(player.setDisplays(true, false));
        QTest::qWait(2300);
        QVERIFY(player.instructions->isEmpty());
    }

    void stateNineStopsEveryCheck()
    {
        PortManagerFixture player;
        player.build();
        QVERIFY(player.setDisplays(false, false));
        player.manager->StartPortStatus(WAIT_FIRST_PORT_CONNECTED);
        player.manager->setVyxConfigurationState(TOOL_STOPPED);
        player.instructions->clear();
        QVERIFY(player.setDisplays(true, false));
        QTest::qWait(2300);
        QVERIFY(player.instructions->isEmpty());
    }

    void resetDisablesPersistentEmulation()
    {
        PortManagerFixture player;
        player.setDisplayEmulation(DISPLAY_MODE_PERSISTENT, true);
        player.build();
        CommandRecord::clear();
        player.manager->setVyxConfigurationState(RESET_TO_UNCONFIGURED);
        player.bench.steps(1);
        QCOMPARE(player.emulationForNextBoot, int(DISPLAY_MODE_NORMAL));
        QVERIFY(CommandRecord::waitFor(QStringLiteral("shutdown -r now")));
    }

    void resetWithoutLedsLeavesTheLedAlone()
    {
        PortManagerFixture player;
        store()->setHardwareLEDSupportSetting(0);
        player.build();
        player.manager->setVyxConfigurationState(RESET_TO_UNCONFIGURED);
        QCOMPARE(player.peerCalls.filter(QStringLiteral("invokeLedColorLEDC")), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestHDMIPortManager)
#include "tst_hdmiportmanager.moc"
