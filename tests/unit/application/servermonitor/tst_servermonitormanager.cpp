// The server monitor manager: every change reaches the monitor, is published
// once and rewrites the monitored-servers file.

#include "servermonitor/servermonitormanager.h"
#include "servermonitorfixture.h"
#include "settings/schemavalidator.h"
#include "settings/xmlfiletype.h"

#include <QDomDocument>
#include <QSignalSpy>
#include <QTest>

using namespace serverMonitor;

namespace {

// Checks that ServerMonitorManager, a singleton shared by both test functions, passes each server
// change to the attached monitor, publishes the resulting list once through
// notifySetServerMonitorListData and rewrites the monitored-servers file. The helpers turn the
// file and the published lists into comparable "name key enabled interval" strings. withoutMonitor
// runs with no monitor attached and expects nothing to change. changesReachMonitorListAndFile
// attaches a running monitor and follows add, flag, remove and show calls, each checked by signal
// count and file contents.
const QString serversFile = settingsfiles::fileName(XMLFileType::MONITORED_SERVERS);

// One line per entry of the monitored-servers file: name key enabled interval.
QStringList fileEntries(const ProgramDirectory &directory)
{
    QDomDocument document;
    // A file that fails to parse yields a single "unreadable" entry, so any comparison with
    // expected entries fails instead of matching an empty list.
    if (!document.setContent(directory.read(serversFile)))
        return {QStringLiteral("unreadable")};
    QStringList entries;
    // Only ServerMonitorElement children of the root element are read, in document order, so the
    // order of the result matches the order of the file.
    for (QDomElement entry = document.documentElement().firstChildElement("ServerMonitorElement"); !entry.isNull();
         entry = entry.nextSiblingElement("ServerMonitorElement"))
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(entry.firstChildElement("ServerName").text(), entry.firstChildElement("ServerKey").text(),
                            entry.firstChildElement("ServerMonitoringEnabled").text(),
                            entry.firstChildElement("RefreshIntervalValue").text());
    return entries;
}

QString entryOf(const ServerMonitorStruct &server)
{
    // Builds the same string fileEntries does, writing the monitoring flag as 1 or 0 so it matches
    // the file's text.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(server.serverName)
        .arg(server.key)
        .arg(server.monitoringEnabled ? 1 : 0)
        .arg(server.refreshInterval);
}

QList<ServerMonitorStruct> published(const QSignalSpy &spy, int emission = 0)
{
    // Argument 0 of the chosen emission is the server list the manager published.
    return spy.at(emission).at(0).value<QList<ServerMonitorStruct>>();
}

} // namespace

class TestServerMonitorManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Before a monitor is set (a platform without server monitoring) nothing happens.
    void withoutMonitor()
    {
        // The singleton keeps its state between test functions, so the monitor is cleared
        // explicitly rather than assumed to be unset.
        ServerMonitorManager *manager = ServerMonitorManager::Inst();
        manager->setServerMonitor(nullptr);
        // The file is captured first, so the comparison at the end proves no call rewrote it.
        const QByteArray before = fixture.directory().read(serversFile);
        QSignalSpy lists(manager, &ServerMonitorManager::notifySetServerMonitorListData);

        manager->updateServerData(ServerMonitorFixture::server("www.example.com"));
        manager->removeServerData(ServerMonitorFixture::server("www.example.com"));
        manager->setServerMonitoringFlag(0, false);
        manager->showData();
        manager->updateServerMonitorXML();

        QCOMPARE(manager->getNumServerAdded(), 0);
        QCOMPARE(lists.count(), 0);
        QCOMPARE(fixture.directory().read(serversFile), before);
    }

    void changesReachMonitorListAndFile()
    {
        ServerMonitorManager *manager = ServerMonitorManager::Inst();
        // Started with the fixture's idle timing and no servers, so the list holds only what this
        // test adds.
        auto monitor = fixture.startMonitor({}, ServerMonitorFixture::idleTiming());
        manager->setServerMonitor(monitor.get());
        QSignalSpy lists(manager, &ServerMonitorManager::notifySetServerMonitorListData);

        // Only the address, the interval and the monitoring flag are taken.
        ServerMonitorStruct typed = ServerMonitorFixture::server("www.example.com", 120, 77);
        typed.routePort = QStringLiteral("LAN#2");
        typed.state = CONFIRMED;
        manager->updateServerData(typed);
        manager->updateServerData(ServerMonitorFixture::server("10.0.0.5:8080", 30));
        // One emission per update; the second emission already holds both servers.
        QCOMPARE(lists.count(), 2);
        const QList<ServerMonitorStruct> added = published(lists, 1);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.at(0).serverName, QStringLiteral("www.example.com"));
        QCOMPARE(added.at(0).refreshInterval, 120);
        // The typed CONFIRMED state and LAN#2 route are not kept; a new server starts
        // NOT_CONFIRMED with no route.
        QCOMPARE(added.at(0).state, NOT_CONFIRMED);
        QCOMPARE(added.at(0).routePort, QString());
        QVERIFY(added.at(0).key != 77 && added.at(0).key != added.at(1).key);
        QCOMPARE(manager->getNumServerAdded(), 2);
        // The file lists the servers in the same order and with the same keys as the published
        // list.
        QCOMPARE(fileEntries(fixture.directory()), (QStringList{entryOf(added.at(0)), entryOf(added.at(1))}));
        QVERIFY(schemavalidator::isValid(
            fixture.directory().read(serversFile),
            settingsfiles::schemaPath(fixture.directory().path(), XMLFileType::MONITORED_SERVERS)));

        // Index 1 is the second server; switching its flag off publishes again and writes enabled
        // 0 with its interval of 30.
        manager->setServerMonitoringFlag(1, false);
        QCOMPARE(lists.count(), 3);
        QCOMPARE(published(lists, 2).at(1).state, SERVER_NOT_MONITORING);
        QVERIFY(fileEntries(fixture.directory()).at(1).endsWith(" 0 30"));

        // A key no longer listed: the list stays, yet it is published and the file written again.
        fixture.directory().remove(serversFile);
        ServerMonitorStruct gone = added.at(0);
        // Key 1 matches no listed server, so the removal leaves both entries in place.
        gone.key = 1;
        manager->removeServerData(gone);
        QCOMPARE(lists.count(), 4);
        QCOMPARE(published(lists, 3).size(), 2);
        QCOMPARE(fileEntries(fixture.directory()).size(), 2);

        manager->removeServerData(added.at(0));
        QCOMPARE(published(lists, 4).size(), 1);
        QCOMPARE(published(lists, 4).at(0).serverName, QStringLiteral("10.0.0.5:8080"));
        QCOMPARE(fileEntries(fixture.directory()).size(), 1);

        // showData publishes the current list again without changing it, giving a sixth emission.
        manager->showData();
        QCOMPARE(lists.count(), 6);
        QCOMPARE(published(lists, 5).size(), 1);

        // The monitor is detached before it is stopped, so the singleton does not keep a pointer
        // to a stopped monitor for later tests.
        manager->setServerMonitor(nullptr);
        ServerMonitorFixture::stopMonitor(monitor);
    }

private:
    ServerMonitorFixture fixture;
};

QTEST_GUILESS_MAIN(TestServerMonitorManager)
#include "tst_servermonitormanager.moc"
