// The WMI controller's platform capabilities: asked once, cached on success only.
// The controller is a process-wide singleton, so the steps run in order.

#include "commandrecord.h"
#include "messagecapture.h"
#include "programdirectory.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "simdevice.h"
#include "wmi/wmicontroller.h"
#include "zentu_mavo_wmi.h"

#include <QTest>

using WmiC::WmiController;

namespace {
// Log lines matching this are left out of the compared messages in theFirstSuccessFillsTheCache.
const QString storePathLine = QStringLiteral("Path : ");
// Each capability question not answered from the cache runs this command once, as CommandRecord
// records.
const QString dmidecodeLine = QStringLiteral("dmidecode -s bios-version");
} // namespace

class TestWmiController : public QObject
{
    Q_OBJECT

private:
    SimDevice sim;
    ProgramDirectory dir;

private Q_SLOTS:
    // The failover file lists DIGUZ, the platform given as the BIOS version in
    // theFirstSuccessFillsTheCache. The store is pointed at it before any check reads it.
    void initTestCase()
    {
        dir.write(QStringLiteral("VyxPlayerFailover.xml"),
                  "<MavoPlayerFailoverCapability>\n <Platform>DIGUZ</Platform>\n</MavoPlayerFailoverCapability>\n");
        dataB::XMLReadWriteControllerbase::Inst()->setProgramDirectory(dir.path());
    }

    void aDeviceThatDoesNotOpenIsStillUsed()
    {
        // The simulated WMI device is forced to fail its open. The controller is still created,
        // logs the failure, and getInst returns that same instance afterwards.
        QCOMPARE(sim.simctl({QStringLiteral("force"), QStringLiteral("open_wmi_device"), QStringLiteral("0"),
                             QStringLiteral("1")}),
                 0);
        MessageCapture log;
        const std::shared_ptr<WmiController> controller = WmiController::getInst();
        QCOMPARE(log.messages(), QStringList{QStringLiteral("Wmi Device failed to Open Successfully")});
        QCOMPARE(WmiController::getInst(), controller);
        QCOMPARE(sim.state().value(QStringLiteral("wmi.open")), QStringLiteral("0"));
    }

    void anUnsupportedPlatformIsAskedAgainEachTime()
    {
        sim.setBiosVersion("zumik.86A\n");
        const std::shared_ptr<WmiController> controller = WmiController::getInst();
        // Each of the two attempts runs dmidecode once, so a failed check is not cached and is
        // asked again.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            CommandRecord::clear();
            MessageCapture log;
            QVERIFY(!controller->CheckPlatformCapability());
            QCOMPARE(log.messages(),
                     QStringList({QStringLiteral("Wmi method is not null. Checking Platform Capability with Board ID "
                                                 "object is not NULL."),
                                  QStringLiteral("Product Not Capable")}));
            QCOMPARE(CommandRecord::lines(), QStringList{dmidecodeLine});
        }
        // Without a supported platform, these checks answer no and the watchdog type is 0.
        QVERIFY(!controller->CheckPlayerFailoverCapability());
        QVERIFY(!controller->CheckAlwaysWDTCapability());
        QCOMPARE(controller->GetWdtDriverType(), 0);
    }

    void theFirstSuccessFillsTheCache()
    {
        sim.setBiosVersion("DIGUZ.86A\n");
        const std::shared_ptr<WmiController> controller = WmiController::getInst();
        CommandRecord::clear();
        MessageCapture log;
        // Seven questions follow, and each runs dmidecode once. The LED and server-monitor checks
        // add no line to the captured log.
        QVERIFY(controller->CheckPlatformCapability());
        // The failover list is read from its file before the failover check.
        QVERIFY(controller->CheckPlayerFailoverCapability());
        QVERIFY(!controller->CheckLedCapability());
        QVERIFY(!controller->CheckServerMonitorCapability());
        QVERIFY(!controller->CheckAdvanceSettingCapability());
        QVERIFY(controller->CheckAlwaysWDTCapability());
        QCOMPARE(controller->GetWdtDriverType(), 1);
        QCOMPARE(CommandRecord::lines(), QStringList(7, dmidecodeLine));
        QCOMPARE(
            log.messagesWithout(storePathLine),
            QStringList({QStringLiteral("Wmi method is not null. Checking Platform Capability with Board ID object "
                                        "is not NULL."),
                         QStringLiteral("Platfrom is supported. Current Platform - DIGUZ"),
                         QStringLiteral("PlayerFailover is supported. Current Platform - DIGUZ"),
                         QStringLiteral("AdvanceSetting is NOT supported. Current Platform - DIGUZ"),
                         QStringLiteral("ALWAYS ENABLE WDT is Enable. Current Platform - DIGUZ"),
                         QStringLiteral("Hardware Watchdodg is Vesk EC. Current Platform - DIGUZ")}));

        // With another BIOS version, the platform check still answers yes without running any
        // command, so its answer comes from the cache. The LED answer and watchdog type stay as
        // before.
        sim.setBiosVersion("ZUMIK.86A\n");
        CommandRecord::clear();
        QVERIFY(controller->CheckPlatformCapability());
        QVERIFY(CommandRecord::lines().isEmpty());
        QVERIFY(!controller->CheckLedCapability());
        QCOMPARE(controller->GetWdtDriverType(), 1);
    }
};

QTEST_GUILESS_MAIN(TestWmiController)
#include "tst_wmicontroller.moc"
