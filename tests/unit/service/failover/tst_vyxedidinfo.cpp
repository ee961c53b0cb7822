// This device's announced record: the HDMI side as the WMI controller sees it, taken
// afresh on every call, the address of the LAN port in the test's own network
// namespace, and the machine's key and host name.

#include "patience.h"
#include "privatenetwork.h"
#include "wmitestbench.h"

#include "failover/deviceidentity.h"
#include "failover/vyxedidinfo.h"
#include "protocol/configurationstates.h"
#include "protocol/vyxuid.h"
#include "protocol/wmirecords.h"
#include "settings/xmlreadwritecontrollerbase.h"

#include <QHostAddress>
#include <QTest>

using playerfailover::VYXEDIDInfo;

class TestVYXEDIDInfo : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WmiTestBench> bench;

    // The hot-plug polls of both ports, as the worker runs them.
    void pollPorts()
    {
        bench->controller().SetConnectedPorts(WmiC::PRIORITY_URGENT);
        bench->steps(2);
    }

private Q_SLOTS:
    void init()
    {
        bench = std::make_unique<WmiTestBench>();
        // The identity reaches the service's WMI controller; here that is the bench's.
        WmiC::WmiController::m_pInstance.reset(&bench->controller(), [](WmiC::WmiController *) {});
    }

    void cleanup()
    {
        WmiC::WmiController::m_pInstance.reset();
        bench.reset();
    }

    void everyCallReadsTheDeviceAfresh()
    {
        QString error;
        QVERIFY2(privatenetwork::addWiredPort("enp9s0", "enp9s0peer", "10.9.0.7/24", &error), qPrintable(error));

        WmiC::WmiController &wmi = bench->controller();
        bench->firmware().answer(GET_DISPLAY_EMULATION_MODE_ID, [](const g_wmi_args_t &, wmi_output_t &output) {
            output.bytes[1] = 3;
            return static_cast<unsigned char>(0);
        });
        wmi.SetDisplayEmulationMode();
        wmi.setVyxState(FULLY_CONFIGURED);
        // The displays stored by the last configuration, read back as at a service start.
        auto *store = dataB::XMLReadWriteControllerbase::Inst();
        store->setEDIDInfo({{"VYX-A:_p1_(10.9.0.7)", "VSK"}, {"VYX-B:_p2", "XX"}});
        store->writeXML(XMLFileType::EDID_SETTINGS);
        store->readXML(XMLFileType::EDID_SETTINGS);
        wmi.InitializeEDIDList();
        bench->firmware().setDisplay(1, true);
        bench->firmware().setDisplay(2, true);
        pollPorts();

        VYXEDIDInfo identity;
        ConfigVYXDetail vyx = identity.getVyx();
        QCOMPARE(QHostAddress(vyx.ip), QHostAddress("10.9.0.7"));
        QCOMPARE(vyx.portsConnected, 3);
        QCOMPARE(vyx.displayMode, 3);
        QCOMPARE(vyx.configState, int(FULLY_CONFIGURED));
        QCOMPARE(vyx.edidList, (QList<QByteArray>{"VYX-A:_p1_(10.9.0.7)", "VYX-B:_p2"}));
        QCOMPARE(vyx.keyText(), ownVyxUid());
        QCOMPARE(vyx.hostNameText(), playerfailover::deviceidentity::ownHostName());

        // Nothing is kept from the last call: the second display, the configuration and the address go.
        bench->firmware().setDisplay(2, false);
        pollPorts();
        wmi.setVyxState(NOT_CONFIGURED);
        QVERIFY(privatenetwork::ip({"link", "set", "enp9s0peer", "down"}));
        QTRY_COMPARE_WITH_TIMEOUT(identity.getIP(), 0u, patience::busyMachineMs);
        QCOMPARE(identity.getPortsConnected(), 1);
        QCOMPARE(identity.getDisplayMode(), 3);
        QCOMPARE(identity.getVyxCurrentConfigurationState(), int(NOT_CONFIGURED));
        QVERIFY(identity.getEDIDList().isEmpty());
        vyx = identity.getVyx();
        QCOMPARE(vyx.ip, 0u);
        QCOMPARE(vyx.portsConnected, 1);
        QCOMPARE(vyx.configState, int(NOT_CONFIGURED));
        QVERIFY(vyx.edidList.isEmpty());
        QCOMPARE(vyx.keyText(), ownVyxUid());
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestVYXEDIDInfo)
#include "tst_vyxedidinfo.moc"
