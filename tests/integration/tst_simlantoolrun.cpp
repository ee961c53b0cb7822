// The configuration tool's wizard window configures new players of the simulated LAN
// of scripts/simlan into a ring, end to end: two, or as many as VESK_SIMLAN_PLAYERS says
// (two to four). The window runs in this process, held
// in the bare node's namespace for the process's life (threads made later inherit it),
// and is driven as a person without a pointer drives it, by keys alone. The first player's
// host name is longer than an announcement carries, the second's right-to-left: the tool
// shows them and the players store them whole and in their place. The test also acts as
// the person at the players:
// it cables the second ports with vesk-simctl and reboots each player as soon as its
// service asks. The players' settings files, the summary page and the saved picture are
// checked at the end; then each player in turn falls silent and its backup takes its
// display over and gives it back.
// Runs under Xvfb and writes screenshots.

#include "keyboardperson.h"
#include "networknamespacescope.h"
#include "patience.h"
#include "screenshots.h"
#include "simlan.h"
#include "simlanperson.h"
#include "simlanplayer.h"

#include "protocol/ledrecords.h"

#include "configuration/wizardcontroller.h"
#include "discovery/vyxdiscoverymodel.h"
#include "wizard/mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <memory>

using namespace simlanplayer;
using keyboardperson::press;
using simlanperson::portTypeCount;

namespace {

// Host names of the first players, and the name the tool shows and stores for each: a name
// longer than the 32 bytes an announcement carries, with a two-byte character across its
// 32nd byte, and a right-to-left name. Further players keep simlan's own names.
const struct {
    QString hostName;
    QString shown;
} hostNames[] = {
    {QStringLiteral("vesk-reception-hall-north-wing-\u00FCber"), QStringLiteral("vesk-reception-hall-north-wing-")},
    {QStringLiteral("\u05E0\u05D2\u05DF-\u05DC\u05D5\u05D1\u05D9-2"),
     QStringLiteral("\u05E0\u05D2\u05DF-\u05DC\u05D5\u05D1\u05D9-2")},
};

// The (self, paired) keys of the player's stored pair table, in file order.
QList<QStringList> storedPairs(const SimLanNode &player)
{
    QList<QStringList> pairs;
    QDomDocument document;
    document.setContent(fileOf(player, QStringLiteral("PairedInfoDetails.xml")));
    for (QDomElement tag = document.documentElement().firstChildElement(); !tag.isNull();
         tag = tag.nextSiblingElement())
        pairs << QStringList{tag.attribute(QStringLiteral("SelfVyxKey")),
                             tag.attribute(QStringLiteral("PairedVYXKey"))};
    return pairs;
}

} // namespace

class TestSimLanToolRun : public QObject
{
    Q_OBJECT

    QTemporaryDir userFolder;
    std::unique_ptr<SimLan> lan;
    std::unique_ptr<NetworkNamespaceScope> toolNode;
    std::unique_ptr<MainWindow> window;
    // The tool's rows, in the order it heard the players: each one's place in players().
    QList<int> rows;

    const QList<SimLanNode> &players() const { return lan->players(); }
    // The player at place k of the ring, the tool's row k. Looked up afresh: a reboot gives
    // the player a new service, whose pid its node then carries.
    const SimLanNode &ring(int k) const { return players().at(rows.at(k % rows.size())); }

    template <class T>
    T *child(const char *name)
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        Q_ASSERT(found);
        return found;
    }
    QString page() { return child<QStackedWidget>("stackedWidget")->currentWidget()->objectName(); }
    // The host name the tool shows for the player.
    static QString shownName(const SimLanNode &player)
    {
        for (const auto &name : hostNames) {
            if (name.hostName == player.hostName)
                return name.shown;
        }
        return player.hostName;
    }
    // The display id the tool gives the player at place k of the ring, its row k.
    QString toolDisplayId(int k) const
    {
        return QStringLiteral("VYX-%1:_%2_(%3)")
            .arg(QChar(char16_t(u'A' + k % rows.size())))
            .arg(shownName(ring(k)), ring(k).address);
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN();
        QVERIFY(userFolder.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(userFolder.filePath(QStringLiteral("data"))));
        QVERIFY(QDir().mkpath(userFolder.filePath(QStringLiteral("tmp"))));
        qputenv("TMPDIR", QFile::encodeName(userFolder.filePath(QStringLiteral("tmp"))));
        // The tool's single-instance lock in a runtime folder below it.
        qunsetenv("XDG_RUNTIME_DIR");

        const int ringSize = qEnvironmentVariableIsSet("VESK_SIMLAN_PLAYERS")
                                 ? qEnvironmentVariableIntValue("VESK_SIMLAN_PLAYERS")
                                 : 2;
        QVERIFY(ringSize >= 2 && ringSize <= 4);
        QStringList names;
        for (int player = 1; player <= int(std::size(hostNames)); ++player)
            names << QStringLiteral("--hostname") << QString::number(player) << hostNames[player - 1].hostName;
        lan = std::make_unique<SimLan>(ringSize, 1, names);
        QVERIFY2(lan->isUp(), qPrintable(lan->error()));
        toolNode = std::make_unique<NetworkNamespaceScope>(QStringLiteral("/run/netns/")
                                                           + lan->bareNodes().first().netns);
        QVERIFY(toolNode->isEntered());
        window = std::make_unique<MainWindow>();
        window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        window->showOnPrimaryScreen();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

    // The person sees every player listed, ticks each by keys and goes on with Return.
    void discoveryListsEveryPlayer()
    {
        VYXDiscoveryModel *model = WizardController::getInst()->getVyxdiscoverymodel();
        const int n = int(players().size());
        QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), n, 30000);
        // Each row as the table shows it, the host name between the row letter and the address.
        for (int row = 0; row < n; ++row) {
            const QString caption = model->index(row, 1).data().toString();
            for (int i = 0; i < n; ++i) {
                if (caption.endsWith(QStringLiteral(" (%1)").arg(players().at(i).address)))
                    rows << i;
            }
            QCOMPARE(rows.size(), row + 1);
            QCOMPARE(caption, QStringLiteral("VYX-%1: %2 (%3)")
                                  .arg(QChar(u'A' + row))
                                  .arg(shownName(players().at(rows.last())), players().at(rows.last()).address));
        }

        auto *table = child<QTableView>("tableViewVYXDiscovery");
        QVERIFY(keyboardperson::tabTo(table));
        QVERIFY(press(Qt::Key_Home));
        for (int row = 0; row < n; ++row) {
            QVERIFY(press(Qt::Key_Space));
            QVERIFY(press(Qt::Key_Down));
        }
        // Next turns blue once they are ticked.
        auto *next = child<QPushButton>("pushButton_Next");
        QTRY_VERIFY_WITH_TIMEOUT(next->isEnabled(), patience::busyMachineMs);
        QVERIFY(screenshots::save(window.get(), QStringLiteral("toolrun-discovery-ticked.png")));
        QVERIFY(keyboardperson::tabTo(next));
        QVERIFY(press(Qt::Key_Return));
        QCOMPARE(page(), QStringLiteral("pagePrimaryConfigure"));
    }

    void primaryWalkPassesForNewPlayers()
    {
        // New players: the first port cabled, normal emulation; both walks pass.
        auto *confirm = child<QCheckBox>("checkBoxConfirmPrimaryConnections");
        // The person confirms as soon as the box shows (it takes the focus as it does); what
        // the players stored is checked after.
        QTRY_VERIFY_WITH_TIMEOUT(confirm->isVisible(), 60000);
        QVERIFY(screenshots::save(window.get(), QStringLiteral("toolrun-primary-passed.png")));
        QCOMPARE(QApplication::focusWidget(), confirm);
        QVERIFY(press(Qt::Key_Space));
        QVERIFY(confirm->isChecked());
        QVERIFY(keyboardperson::tabTo(child<QPushButton>("pushButtonNextOnPrimaryConfig")));
        QVERIFY(press(Qt::Key_Return));
        QCOMPARE(page(), QStringLiteral("pageFailOverConfigure"));
        for (const SimLanNode &player : players())
            QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("ConfigStatus")), QStringLiteral("1"),
                                      patience::busyMachineMs);
    }

    void ringWalkCablesEachSecondPort()
    {
        const int n = int(players().size());
        for (int i = 0; i < n; ++i) {
            // Each player is backed up by the one before it in the ring.
            const SimLanNode &current = ring(i);
            const SimLanNode &backup = ring(i + n - 1);
            // Asked to connect its second port.
            QTRY_VERIFY_WITH_TIMEOUT(portTypeCount(current, 1) >= 1, 60000);
            if (i == 0)
                QVERIFY(screenshots::save(window.get(), QStringLiteral("toolrun-ring-walk.png")));
            // The backup's second port goes to this player's display.
            QVERIFY(simlanperson::cableSecondPortTo(*lan, backup, current));
        }
    }

    // The person brings each player back up as soon as it asks to reboot: nothing on the
    // player's screen says more than that, so nothing else is waited for.
    void persistentEmulationAcrossAReboot()
    {
        QList<int> waiting;
        for (const SimLanNode &player : players())
            waiting << player.index;
        while (!waiting.isEmpty()) {
            const int asking = simlanperson::waitForRebootAsk(*lan, waiting, 180000);
            QVERIFY2(asking != 0, "no player asked to reboot");
            if (asking == 1)
                QVERIFY(screenshots::saveScreen(QStringLiteral("toolrun-enable-notice.png")));
            QVERIFY(lan->rebootPlayer(asking));
            waiting.removeOne(asking);
            QVERIFY(portTypeCount(players().at(asking - 1), 4) >= 1);
        }
    }

    void theRingIsStoredAndSummarised()
    {
        QTRY_COMPARE_WITH_TIMEOUT(page(), QStringLiteral("pageSummary"), 180000);
        QVERIFY(screenshots::save(window.get(), QStringLiteral("toolrun-summary.png")));
        // Said complete only once every player announced what it stored.
        QCOMPARE(child<QLabel>("labelTopologyCompleteMessage")->text(),
                 QStringLiteral("<html><head/><body><p>Player Failover configuration is complete!<br/>A reference "
                                "image of above topology has been saved and can be viewed under the saved topology "
                                "tab.<br/></p></body></html>"));
        const int n = int(players().size());
        // Each player is backed up by the one before it in the ring.
        QList<QStringList> pairs;
        for (int k = 0; k < n; ++k)
            pairs << QStringList{keyOf(ring(k)), keyOf(ring(k + n - 1))};
        for (const SimLanNode &player : players()) {
            QTRY_COMPARE_WITH_TIMEOUT(storedPairs(player), pairs, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("CurrentVyxState")), QStringLiteral("6"),
                                      30000);
            QTRY_COMPARE_WITH_TIMEOUT(deviceState(player, QStringLiteral("CurrentVyxDisplayState")),
                                      QStringLiteral("4"), patience::busyMachineMs);
            QVERIFY(fileOf(player, QStringLiteral("Advanced.settings.xml")).contains("PlayerFailOverValue=\"1\""));
        }
        // Each player kept its own display and the one on its second port, the display of
        // the player after it, with the makers the firmware read, by the ids the tool made:
        // its row letter, the host name as shown (cut to whole characters) and the address.
        for (int i = 0; i < n; ++i) {
            const SimLanNode &player = ring(i);
            const QByteArray edids = fileOf(player, QStringLiteral("EDID.settings.xml"));
            QVERIFY2(edids.contains(toolDisplayId(i).toUtf8()), edids.constData());
            QVERIFY2(edids.contains(toolDisplayId(i + 1).toUtf8()), edids.constData());
            QVERIFY2(!QString::fromUtf8(edids).contains(QChar(QChar::ReplacementCharacter)), edids.constData());
            QVERIFY2(!edids.contains("manufacture_name=\"XX\""), edids.constData());
        }
        const QByteArray firstTable = fileOf(ring(0), QStringLiteral("PairedInfoDetails.xml"));
        qInfo("PairedInfoDetails.xml: %s", firstTable.constData());
        qInfo("VyxState.settings.xml: %s", fileOf(ring(0), QStringLiteral("VyxState.settings.xml")).constData());

        auto *table = child<QTableWidget>("tableWidget");
        QCOMPARE(table->rowCount(), n);

        const QDir data(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
        QVERIFY(data.absolutePath().startsWith(userFolder.path()));
        QCOMPARE(data.entryList({QStringLiteral("MAVO_TOPOLOGY_*.png")}, QDir::Files).size(), 1);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(data.filePath(QStringLiteral("ImageSetting.xml"))).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, 0600u);
    }

    // Every player in turn falls silent (its service stopped) until its backup, the player
    // before it, has taken its display over, then resumes and gets it back. The player
    // that was stopped missed its own partner's heartbeats meanwhile: resumed, it must
    // take nothing from that healthy partner.
    void everyBackupTakesOverAndGivesBack()
    {
        QList<int> everyPlayer;
        for (const SimLanNode &player : players())
            everyPlayer << player.index;
        QVERIFY(settled(*lan, everyPlayer));
        const int n = int(players().size());
        for (int k = 0; k < n; ++k) {
            const SimLanNode &stopped = ring(k);
            const SimLanNode &backup = ring(k + n - 1);
            Silenced silent(stopped);
            QTRY_VERIFY2_WITH_TIMEOUT(!switchesTo(backup, 2, silent.atNs).isEmpty(), qPrintable(failoverTrail(backup)),
                                      60000);
            const qint64 takenNs = switchesTo(backup, 2, silent.atNs).first();
            // The take-over holds while the player is silent: a whole cycle of the backup's
            // firmware calls runs without a switch back.
            QTRY_VERIFY_WITH_TIMEOUT(!hotPlugReadsOf(backup, 2, takenNs).isEmpty(), 60000);
            QVERIFY2(switchesTo(backup, 1, takenNs).isEmpty(),
                     qPrintable(QStringLiteral("player %1 gave the display of silent player %2 back")
                                    .arg(backup.index)
                                    .arg(stopped.index)));
            const qint64 resumedNs = silent.resume();
            QTRY_VERIFY_WITH_TIMEOUT(!switchesTo(backup, 1, resumedNs).isEmpty(), 60000);
            qInfo("player %d stopped: player %d took over after %lld ms, gave back %lld ms after the resume",
                  stopped.index, backup.index, (takenNs - silent.atNs) / 1000000,
                  (switchesTo(backup, 1, resumedNs).first() - resumedNs) / 1000000);

            // Its judgement of a partner it did not hear while stopped runs, and its
            // firmware calls are drained, before its idle poll of the second port.
            const qint64 judgedNs = resumedNs + 6000000000LL;
            QTRY_VERIFY_WITH_TIMEOUT(!hotPlugReadsOf(stopped, 2, judgedNs).isEmpty(), 60000);
            QVERIFY2(
                switchesTo(stopped, 2, resumedNs).isEmpty(),
                qPrintable(QStringLiteral("player %1 took its partner's display after its resume").arg(stopped.index)));
            QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(stopped), int(LED_NORMAL), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(heartbeatLed(backup), int(LED_NORMAL), 30000);
        }
    }

    void cleanupTestCase()
    {
        window.reset();
        toolNode.reset();
        if (lan)
            QVERIFY(lan->stop());
    }
};

QTEST_MAIN(TestSimLanToolRun)
#include "tst_simlantoolrun.moc"
