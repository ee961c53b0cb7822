// The service with its program folder on an ext4 file system whose power the test cuts
// right after the service answered a change as stored: after the power comes back the
// settings file holds the change. "Stored" means it survives a power cut. The log folder
// is bound from the real disk, so the log survives the cut too. Root only (mount).

#include "advancedsettingpayload.h"
#include "applicationpeer.h"
#include "mountedfolder.h"
#include "patience.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "wirebytes.h"

#include "protocol/ipcmessageid.h"
#include "protocol/socketmessageformat.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

using wirebytes::le;

class TestServicePowerCut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips every test function of the class, so no row runs without
        // the rights the mount needs.
        if (::geteuid() != 0)
            QSKIP("mounting a file system needs root");
    }

    void aChangeAnsweredAsStoredSurvivesAPowerCut_data()
    {
        // The complete datagram the application sends for one change.
        QTest::addColumn<QByteArray>("request");
        // The prefix the reply must begin with; its first four bytes pick the reply out of the
        // stream.
        QTest::addColumn<QByteArray>("storedAnswer");
        // An attribute that must be absent from Advanced.settings.xml before the request and
        // present after the power comes back.
        QTest::addColumn<QByteArray>("storedText");
        // TimeOutValue 45 differs from the 60 written before start, so the text can only appear
        // through this change.
        QTest::newRow("advanced settings")
            << SocketMessageFormatCommand{ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, 45, "/opt/after")}
                   .toDatagram()
            << QByteArray(le(ADVANCED_SETTING_CHANGE) + le(1)) << QByteArray("TimeOutValue=\"45\"");
        QTest::newRow("player failover")
            << SocketMessageFormatCommand{PLAYER_FAILOVER_SETTING_CHANGE, le(1)}.toDatagram()
            << QByteArray(le(PLAYER_FAILOVER_SETTING_CHANGE) + le(1) + le(4) + le(1))
            << QByteArray("PlayerFailOverValue=\"1\"");
    }

    void aChangeAnsweredAsStoredSurvivesAPowerCut()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, storedAnswer);
        QFETCH(QByteArray, storedText);
        SimDevice sim;
        ServiceProcess service(sim);
        ProgramDirectory &folder = service.programDirectory();
        folder.writeAdvancedSettings(1, 60, QStringLiteral("/opt/before"));
        const QString settings = folder.filePath(QStringLiteral("Advanced.settings.xml"));

        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        // Only the program folder sits on the ext4 whose power is cut; logs are bound from the
        // real disk below.
        MountedFolder disk(folder.path(), MountedFolder::FileSystem::Ext4);
        QVERIFY2(disk.isValid(), qPrintable(disk.error()));
        QVERIFY(disk.bindFromDisk(QStringLiteral("logs"), logs.path()));
        // Declared after disk, so it is destroyed first: an early return from a failed check kills
        // the service before the mount goes.
        const auto serviceEnds = qScopeGuard([&service] { service.killIfRunning(); });

        service.start();
        QVERIFY(service.waitForLogMessage(QStringLiteral("End"), patience::busyMachineMs));
        // Start-up is waited out, watchdog armed, so its own writes are done before the sync.
        QTRY_COMPARE_WITH_TIMEOUT(sim.state().value(QStringLiteral("wdt.armed")), QStringLiteral("1"),
                                  patience::busyMachineMs);
        ApplicationPeer application;
        QVERIFY(application.isValid());
        // Everything written so far reaches the disk, so after the cut only the change itself is
        // in question.
        QVERIFY2(disk.syncAll(), qPrintable(disk.error()));
        QVERIFY(!folder.read(QStringLiteral("Advanced.settings.xml")).contains(storedText));

        application.drain();
        QVERIFY(application.send(request));
        // Other datagrams the service sends are passed over; only one beginning with the expected
        // message id counts.
        const std::optional<QByteArray> answer = application.nextStartingWith(storedAnswer.left(4),
                                                                              patience::busyMachineMs);
        QVERIFY(answer);
        QCOMPARE(answer->left(storedAnswer.size()), storedAnswer);
        // Seeing the text now proves only that it was written, not that it survived; that is
        // checked after power-on.
        QVERIFY(folder.read(QStringLiteral("Advanced.settings.xml")).contains(storedText));

        // The power goes the moment the answer is in; the service with it.
        QVERIFY2(disk.cutPower(), qPrintable(disk.error()));
        // SIGKILL leaves the service no chance to run shutdown code that could write or sync
        // afterwards.
        service.sendSignal(SIGKILL);
        QVERIFY(service.waitForExit());
        QVERIFY2(disk.powerOn(), qPrintable(disk.error()));

        const QByteArray after = folder.read(QStringLiteral("Advanced.settings.xml"));
        QVERIFY2(after.contains(storedText), after.constData());
        // After recovery, no file matching .Advanced.settings.xml.* may remain beside the settings
        // file.
        QCOMPARE(QDir(QFileInfo(settings).absolutePath())
                     .entryList({QStringLiteral(".Advanced.settings.xml.*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TestServicePowerCut)
#include "tst_servicepowercut.moc"
