// The service's LED group write against a WMI library without the project's export
// (the test runs with that library first on the library path).

#include "simdevice.h"
#include "vesk_ledgroup.h"
#include "wmi/vyxwmimethods.h"

#include <QTest>

#include <dlfcn.h>

class TestLedGroupWithoutExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void writeIsNotSupported()
    {
        SimDevice sim;
        auto wmi = std::static_pointer_cast<VyxWmiMethods>(VyxWmiMethods::Instance());
        QVERIFY2(!dlsym(RTLD_DEFAULT, VESK_LEDGROUP_WRITE_SYMBOL), "the library with the export was loaded");
        wmi_output_t output{};
        output.bytes[0] = 0x5a;
        QCOMPARE(wmi->WriteLedGroup(QByteArray(VESK_LEDGROUP_SIZE, '\1'), &output), VyxWmiMethods::notSupported);
        QCOMPARE(int(output.bytes[0]), 0x5a);
        QVERIFY(!sim.calledFunctions().contains(QStringLiteral(VESK_LEDGROUP_WRITE_SYMBOL)));
        QVERIFY(sim.calledFunctions().contains(QStringLiteral("open_wmi_device")));
    }
};

QTEST_GUILESS_MAIN(TestLedGroupWithoutExport)
#include "tst_ledgroupwithoutexport.moc"
