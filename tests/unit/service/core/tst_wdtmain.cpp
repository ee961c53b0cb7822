// The main controller built in-process on a simulated failover-capable player:
// every connection of the object graph that exists so far is made, and the local
// IPC answers through them.

#include "applicationpeer.h"
#include "core/wdtmain.h"
#include "privatenetwork.h"
#include "programdirectory.h"
#include "protocol/ipcmessageid.h"
#include "protocol/metatypes.h"
#include "protocol/socketmessageformat.h"
#include "settings/xmlreadwritecontrollerbase.h"
#include "simdevice.h"

#include <QtTest>

class TestWDTMain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { protocol::registerMetaTypes(); }

    void buildsAndWiresTheService()
    {
        SimDevice sim;
        ProgramDirectory dir;
        dir.installFactoryCopies({QStringLiteral("Advanced.settings.xml"), QStringLiteral("VyxPlayerFailover.xml")});
        dataB::XMLReadWriteControllerbase::Inst()->setProgramDirectory(dir.path());

        src::WDTMain *main = src::WDTMain::getInst();
        QVERIFY(main->getPlatformCapability());
        QVERIFY(main->getDriverAvailability());
        const QList<int> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 19, 25, 26, 28, 30, 31, 32, 33, 49};
        QCOMPARE(main->madeConnections(), expected);

        // Through connections 1, 7 and 2: the version request is answered.
        ApplicationPeer peer;
        QVERIFY(peer.isValid());
        QVERIFY(peer.send(SocketMessageFormatCommand{GET_SERVICE_VERSION, {}}.toDatagram()));
        bool answered = false;
        for (int i = 0; i < 5 && !answered; ++i) {
            const auto datagram = peer.next();
            QVERIFY(datagram);
            const auto reply = SocketMessageFormatResponse::fromDatagram(*datagram);
            QVERIFY(reply);
            answered = reply->command == qint32(GET_SERVICE_VERSION);  // heartbeat notices may come first
            if (answered)
                QCOMPARE(reply->data, QByteArray("4.0.0.6"));
        }
        QVERIFY(answered);

        // Taking the service down stops the heartbeat thread before the receiver goes
        // and releases the local port.
        delete main;
        peer.drain();
        QVERIFY(peer.silentFor(1500));
        QVERIFY(!src::WDTMain::existingInst());
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(TestWDTMain)
#include "tst_wdtmain.moc"
