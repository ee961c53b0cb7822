// A fake player's announcements, heard on a multicast link in a private network
// namespace, decode to the records the tool builds from them: what the fake was told to
// announce, and its changes once it is told otherwise.

#include "fakeplayer.h"
#include "multicastlink.h"
#include "multicastlistener.h"
#include "patience.h"
#include "privatenetwork.h"
#include "vyxrecord.h"

#include "data/vyxdata.h"
#include "protocol/configurationstates.h"
#include "protocol/multicastannouncement.h"

#include <QTest>

namespace {

// The latest announcement of the type, as the tool's record.
std::optional<VYXData> latest(const MulticastListener &listener, qint32 type)
{
    std::optional<VYXData> record;
    for (const HeardDatagram &datagram : listener.heard())
        if (datagram.type() == type)
            if (const auto device = announcement::decodeDevice(datagram.data))
                record = VYXData(*device);
    return record;
}

} // namespace

class AnnouncedRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(multicastlink::setUp(&error), qPrintable(error));
    }

    void announcedAsTold()
    {
        MulticastListener listener;
        QVERIFY(listener.isListening());
        FakePlayer player{QHostAddress(multicastlink::firstAddress)};
        QVERIFY(player.isValid());
        player.announced().setKey(vyxrecord::keyA);
        player.announced().setHostName("player1");
        player.announced().edidList = {"DELL U2419H"};
        player.setPorts(1);
        player.setDisplayMode(1);
        player.setConfigState(NOT_CONFIGURED);
        QVERIFY(player.announce());

        QTRY_VERIFY_WITH_TIMEOUT(latest(listener, announcement::SYSTEM_DETAILS)
                                     && latest(listener, announcement::DEVICE),
                                 patience::busyMachineMs);
        const VYXData named = *latest(listener, announcement::SYSTEM_DETAILS);
        QCOMPARE(named.getIp(), QHostAddress(multicastlink::firstAddress).toIPv4Address());
        QCOMPARE(named.getKey(), QString::fromLatin1(vyxrecord::keyA));
        QCOMPARE(named.getSystemName(), QStringLiteral("player1"));
        QCOMPARE(named.getPorts(), 1);
        QCOMPARE(named.getDisplayMode(), 1);
        QCOMPARE(named.getEdidList(), QList<QByteArray>{"DELL U2419H"});
        QVERIFY(latest(listener, announcement::DEVICE)->getSystemName().isEmpty());

        // Told to change, it announces the change on its own timer.
        listener.clear();
        player.setPorts(3);
        player.setDisplayMode(3);
        player.setConfigState(PORT_CHECK);
        player.startAnnouncing(200);
        QTRY_VERIFY_WITH_TIMEOUT(latest(listener, announcement::DEVICE)
                                     && latest(listener, announcement::DEVICE)->getPorts() == 3,
                                 patience::busyMachineMs);
        const VYXData changed = *latest(listener, announcement::DEVICE);
        QCOMPARE(changed.getDisplayMode(), 3);
        QCOMPARE(changed.configState, int(PORT_CHECK));
        QVERIFY(changed == named);
        player.stopAnnouncing();
    }
};

VESK_TEST_MAIN_IN_PRIVATE_NETWORK(AnnouncedRecordsTest)
#include "tst_announcedrecords.moc"
