// The monitoring application's saves of its two lists when another program (another desktop
// user's application) changed the file since this one read it: what this one changed goes
// into the file as it is now, and nothing else does. On the real store and real files.

#include "applicationstorefiles.h"
#include "messagecapture.h"
#include "programdirectory.h"
#include "settings/xmlreadwritecontroller.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QTest>

using appMonitor::WDTApplicationData;
using data::XMLReadWriteController;

namespace {

// Applications as "NAME+" (monitored) or "NAME-", then optionally "@SECONDS" (time-out) and
// "!STATE" (the monitor's finding): "A+ B-@90 C+!RUNNING".
QList<WDTApplicationData> applications(const QString &text)
{
    // The whole word must match: group 1 is the name, group 2 the sign, group 3 the optional
    // seconds and group 4 the optional state word. So "B-@90" gives name B, monitoring off,
    // time-out 90 and no state word.
    static const QRegularExpression entry(QStringLiteral("^(\\w+)([+-])(?:@(\\d+))?(?:!(\\w+))?$"));
    QList<WDTApplicationData> list;
    // SkipEmptyParts drops the empty pieces that doubled spaces leave. An empty text yields an
    // empty list, which is what the servers test hands startWith for its applications.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = entry.match(word);
        // LED monitoring off, no failure: as the files below have them.
        WDTApplicationData application(match.captured(1), QStringLiteral("/opt/") + match.captured(1));
        application.setMonitoringEnabled(match.captured(2) == QLatin1String("+"));
        // Without "@" the time-out is 60, the one value describe and storedApplications leave out.
        // So "A+" comes back as "A+", and "A+@60" also comes back as "A+".
        application.setTimeOutValue(match.captured(3).isEmpty() ? 60 : match.captured(3).toInt());
        // The state is set only when the word equals one of the state words. With no "!", or with
        // an unknown word, the entry keeps the state its constructor gave it.
        for (const APPLICATION_STATE state : allApplicationStates) {
            if (match.captured(4) == QLatin1String(applicationStateWord(state)))
                application.setState(state);
        }
        list.append(application);
    }
    return list;
}

// Turns a list back into the notation of applications, so the store's list can be compared with
// text. "@N" is added only when the time-out is not 60, and "!STATE" only when the state is not
// NOT_RUNNING. A monitored RUNNING entry with time-out 90 reads "A+@90!RUNNING".
QString describe(const QList<WDTApplicationData> &list)
{
    QStringList words;
    for (const WDTApplicationData &application : list) {
        QString word = application.getName() + (application.getMonitoringEnabled() ? '+' : '-');
        if (application.getTimeOutValue() != 60)
            word += QStringLiteral("@%1").arg(application.getTimeOutValue());
        if (application.getState() != NOT_RUNNING)
            word += QLatin1Char('!') + QLatin1String(applicationStateWord(application.getState()));
        words << word;
    }
    return words.join(QLatin1Char(' '));
}

// Lays out an entry file field by field, with one space of indentation per level. The failure
// fields are zero and LED monitoring is false. The first arg call fills %1 to %3, and the next two
// fill %4 and %5, in that order.
QByteArray applicationsFile(const QString &text)
{
    QByteArray file = "<ArrayOfWdtApplication>\n";
    for (const WDTApplicationData &application : applications(text))
        file += QStringLiteral(" <WdtApplication>\n  <Name>%1</Name>\n  <Path>%2</Path>\n  <State>%3</State>\n"
                               "  <_previousState>NOT_RUNNING</_previousState>\n  <FailureCount>0</FailureCount>\n"
                               "  <TimeOutValue>%4</TimeOutValue>\n  <FailureMax>0</FailureMax>\n"
                               "  <MonitoringEnabled>%5</MonitoringEnabled>\n"
                               "  <LedMonitoringEnabled>false</LedMonitoringEnabled>\n"
                               "  <FirstFailureFlag>false</FirstFailureFlag>\n </WdtApplication>\n")
                    .arg(application.getName(), application.getPath(),
                         QLatin1String(applicationStateWord(application.getState())))
                    .arg(application.getTimeOutValue())
                    .arg(application.getMonitoringEnabled() ? QStringLiteral("true") : QStringLiteral("false"))
                    .toUtf8();
    // With an empty text the file is only the opening and closing root tags, one per line.
    return file + "</ArrayOfWdtApplication>\n";
}

// Servers as "ADDRESS/KEY+" (monitored) or "ADDRESS/KEY-".
QList<ServerMonitorStruct> servers(const QString &text)
{
    QList<ServerMonitorStruct> list;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        ServerMonitorStruct server;
        // The text before the first '/' is the name. The rest, minus its last character (the
        // sign), is read as the key, so "s3/7+" gives name s3, key 7, monitoring on.
        server.serverName = word.section(QLatin1Char('/'), 0, 0);
        server.key = word.section(QLatin1Char('/'), 1).chopped(1).toLongLong();
        server.monitoringEnabled = word.endsWith(QLatin1Char('+'));
        list.append(server);
    }
    return list;
}

// Turns a server list back into "NAME/KEY" followed by '+' or '-', with the words joined by single
// spaces.
QString describe(const QList<ServerMonitorStruct> &list)
{
    QStringList words;
    for (const ServerMonitorStruct &server : list)
        words << QStringLiteral("%1/%2%3")
                     .arg(server.serverName)
                     .arg(server.key)
                     .arg(server.monitoringEnabled ? '+' : '-');
    return words.join(QLatin1Char(' '));
}

// Monitoring is written here as 1 or 0, where the applications file uses true or false. Every
// entry gets refresh interval 60 and an empty IsValidationEnabled element.
QByteArray serversFile(const QString &text)
{
    QByteArray file = "<ArrayOfServerMonitor>\n";
    for (const ServerMonitorStruct &server : servers(text))
        file += QStringLiteral(" <ServerMonitorElement>\n  <ServerName>%1</ServerName>\n  <ServerKey>%2</ServerKey>\n"
                               "  <ServerMonitoringEnabled>%3</ServerMonitoringEnabled>\n"
                               "  <RefreshIntervalValue>60</RefreshIntervalValue>\n"
                               "  <IsValidationEnabled></IsValidationEnabled>\n </ServerMonitorElement>\n")
                    .arg(server.serverName)
                    .arg(server.key)
                    .arg(server.monitoringEnabled ? 1 : 0)
                    .toUtf8();
    return file + "</ArrayOfServerMonitor>\n";
}

} // namespace

// Each test starts from its own folder through startWith. It then writes the other program's
// version of a list file over that folder before saving, so the store's view from its read differs
// from the file it saves into.
class TestListSave : public QObject
{
    Q_OBJECT

private:
    // Set by startWith from XMLReadWriteController::Inst(). The same pointer serves each test, and
    // each test rereads the files before using it.
    XMLReadWriteController *store = nullptr;

    // A program folder whose list files hold what the store reads at its start.
    std::unique_ptr<ProgramDirectory> startWith(const QString &applicationsText, const QString &serversText)
    {
        // The folder is handed back to the test, so it stays in place while the test saves into it
        // and reads the result.
        auto directory = std::make_unique<ProgramDirectory>();
        installApplicationStoreFiles(*directory);
        // Both list files are written before the program directory is set and read. What the store
        // read at its start is therefore exactly the given texts, and the merge rows measure this
        // program's changes against that read.
        directory->write(QStringLiteral("WatchDogTimer.data.xml"), applicationsFile(applicationsText));
        directory->write(QStringLiteral("ServerMontoringDataFile.xml"), serversFile(serversText));
        XMLReadWriteController::setProgramDirectory(directory->path());
        store = XMLReadWriteController::Inst();
        store->readSettingsFiles();
        return directory;
    }

    // Reads the saved file apart from the store, with QDomDocument, into the same notation as
    // describe. Each child element of the root counts as an entry, and time-out "60" and state
    // "NOT_RUNNING" are left out just as describe leaves them out.
    QString storedApplications(const ProgramDirectory &directory) const
    {
        QDomDocument document;
        document.setContent(directory.read(QStringLiteral("WatchDogTimer.data.xml")));
        QStringList words;
        for (QDomElement entry = document.documentElement().firstChildElement(); !entry.isNull();
             entry = entry.nextSiblingElement()) {
            QString word = entry.firstChildElement(QStringLiteral("Name")).text()
                           + (entry.firstChildElement(QStringLiteral("MonitoringEnabled")).text() == "true" ? '+'
                                                                                                            : '-');
            const QString timeout = entry.firstChildElement(QStringLiteral("TimeOutValue")).text();
            if (timeout != QLatin1String("60"))
                word += QLatin1Char('@') + timeout;
            const QString state = entry.firstChildElement(QStringLiteral("State")).text();
            if (state != QLatin1String("NOT_RUNNING"))
                word += QLatin1Char('!') + state;
            words << word;
        }
        return words.join(QLatin1Char(' '));
    }

private Q_SLOTS:
    void applications_data()
    {
        QTest::addColumn<QString>("mine");     // the list here when it is saved
        QTest::addColumn<QString>("theirs");   // the file as another program left it since
        QTest::addColumn<QString>("expected"); // the file after the save, and the list here
        // Whether the save changed the file's bytes. It is false when the file as it stood already
        // held the result.
        QTest::addColumn<bool>("written");

        // This program read "A+ B+ C+" at its start.
        QTest::newRow("each unticks one") << "A+ B- C+"
                                          << "A- B+ C+"
                                          << "A- B- C+" << true;
        // Starting from "A+ B+ C+": B unticked here applies, and C removed there stays removed,
        // giving "A+ B-".
        QTest::newRow("one unticks, the other removes") << "A+ B- C+"
                                                        << "A+ B+"
                                                        << "A+ B-" << true;
        // B removed here wins over its untick there, giving "A+ C+".
        QTest::newRow("one removes, the other unticks it") << "A+ C+"
                                                           << "A+ B- C+"
                                                           << "A+ C+" << true;
        // Both additions stay, the file's D first and this one's E after it: "A+ B+ C+ D+ E+".
        QTest::newRow("each adds one") << "A+ B+ C+ E+"
                                       << "A+ B+ C+ D+"
                                       << "A+ B+ C+ D+ E+" << true;
        // The entry added on both sides appears once, with the values this program gave it: "E-".
        QTest::newRow("both add the same, as here") << "A+ B+ C+ E-"
                                                    << "A+ B+ C+ E+"
                                                    << "A+ B+ C+ E-" << true;
        // Changes merge field by field within one entry. A takes time-out 90 from there and the
        // untick from here, giving "A-@90".
        QTest::newRow("one changes the time-out, the other the flag of one") << "A- B+ C+"
                                                                             << "A+@90 B+ C+"
                                                                             << "A-@90 B+ C+" << true;
        // This list equals the start-up read, so the save leaves the file as it is. The list here
        // becomes the file's "A- B+@120 C+".
        QTest::newRow("nothing changed here: the file stays, the list takes it") << "A+ B+ C+"
                                                                                 << "A- B+@120 C+"
                                                                                 << "A- B+@120 C+" << false;
        // Adding F here would make six entries. The file's five stay, F is left out with a logged
        // line, and the file is not rewritten.
        QTest::newRow("no room for the one added here") << "A+ B+ C+ F+"
                                                        << "A+ B+ C+ D+ E+"
                                                        << "A+ B+ C+ D+ E+" << false;
        // The monitor's findings: another program's stay unless this monitor found anew.
        QTest::newRow("findings there, none here") << "A+ B+ C+"
                                                   << "A+!RUNNING B+ C+"
                                                   << "A+!RUNNING B+ C+" << false;
        // B's finding here differs from the start-up read, so it is written. A's RUNNING from the
        // file stays beside it.
        QTest::newRow("findings here") << "A+ B+!NOT_RESPONDING C+"
                                       << "A+!RUNNING B+ C+"
                                       << "A+!RUNNING B+!NOT_RESPONDING C+" << true;
    }

    void applications()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, expected);
        QFETCH(bool, written);
        // Every row starts from the start-up read "A+ B+ C+", with an empty servers file.
        const auto directory = startWith(QStringLiteral("A+ B+ C+"), QString());
        // Written after that read, this stands for the other program's save.
        directory->write(QStringLiteral("WatchDogTimer.data.xml"), applicationsFile(theirs));
        const QByteArray before = directory->read(QStringLiteral("WatchDogTimer.data.xml"));
        // Created before the save, so the refusal line for F, if any, is caught.
        MessageCapture log;

        store->setXmlAppData(::applications(mine));
        QVERIFY(store->writeXML(XMLFileType::MONITORED_APPLICATIONS));
        // The expected text is checked both in the file and in the store's list, which takes the
        // merged result.
        QCOMPARE(storedApplications(*directory), expected);
        QCOMPARE(describe(store->getXMLAppData()), expected);
        QCOMPARE(directory->read(QStringLiteral("WatchDogTimer.data.xml")) != before, written);
        // The refusal line is expected exactly when this list holds F, which only the "no room"
        // row does.
        QCOMPARE(log.contains(QStringLiteral("Application [F] not added: the list holds 5 entries already")),
                 mine.contains(QLatin1Char('F')));
    }

    // The next save builds on the last: what the other program changed since is no change of
    // this one's, nor is what this one took over from it.
    void theNextSaveBuildsOnTheLast()
    {
        const auto directory = startWith(QStringLiteral("A+ B+ C+"), QString());
        directory->write(QStringLiteral("WatchDogTimer.data.xml"), applicationsFile(QStringLiteral("A- B+ C+")));
        store->setXmlAppData(::applications(QStringLiteral("A+ B- C+")));
        QVERIFY(store->writeXML(XMLFileType::MONITORED_APPLICATIONS));
        // The first save merges into "A- B- C+". That result, not the start-up read, is what the
        // next save compares against.
        QCOMPARE(storedApplications(*directory), QStringLiteral("A- B- C+"));

        // The other program now ticks A again and gives C a time-out of 90.
        directory->write(QStringLiteral("WatchDogTimer.data.xml"), applicationsFile(QStringLiteral("A+ B- C+@90")));
        // This list equals the last save's result, so it holds no change of this program's.
        // Measured against the start-up "A+ B+ C+", A- and B- would count as changes here, and the
        // file could not end as "A+ B- C+@90".
        store->setXmlAppData(::applications(QStringLiteral("A- B- C+")));
        QVERIFY(store->writeXML(XMLFileType::MONITORED_APPLICATIONS));
        QCOMPARE(storedApplications(*directory), QStringLiteral("A+ B- C+@90"));
        QCOMPARE(describe(store->getXMLAppData()), QStringLiteral("A+ B- C+@90"));
    }

    void servers_data()
    {
        QTest::addColumn<QString>("mine");
        QTest::addColumn<QString>("theirs");
        // In the key-collision row both sides added an entry with key 7. The file's s4 keeps key
        // 7, and this program's s3 follows it with key 8.
        QTest::addColumn<QString>("expected");

        // This program read "s1/1+ s2/2+" at its start.
        QTest::newRow("each unticks one") << "s1/1- s2/2+"
                                          << "s1/1+ s2/2-"
                                          << "s1/1- s2/2-";
        // s1 is unticked here but removed there, so it stays removed, leaving "s2/2+".
        QTest::newRow("one unticks, the other removes") << "s1/1- s2/2+"
                                                        << "s2/2+"
                                                        << "s2/2+";
        // Keys are seconds: two programs that add one in the same second hand out the same key.
        QTest::newRow("each adds one with the same key") << "s1/1+ s2/2+ s3/7+"
                                                         << "s1/1+ s2/2+ s4/7+"
                                                         << "s1/1+ s2/2+ s4/7+ s3/8+";
        // An entry added identically on both sides appears once.
        QTest::newRow("both add the same") << "s1/1+ s2/2+ s3/7+"
                                           << "s1/1+ s2/2+ s3/7+"
                                           << "s1/1+ s2/2+ s3/7+";
    }

    void servers()
    {
        QFETCH(QString, mine);
        QFETCH(QString, theirs);
        QFETCH(QString, expected);
        // The start-up read holds no applications and the servers "s1/1+ s2/2+".
        const auto directory = startWith(QString(), QStringLiteral("s1/1+ s2/2+"));
        directory->write(QStringLiteral("ServerMontoringDataFile.xml"), serversFile(theirs));

        store->setXmlServerData(::servers(mine));
        QVERIFY(store->writeXML(XMLFileType::MONITORED_SERVERS));
        // Checked in memory right after the save, then again after rereading the folder, which
        // shows the file holds the same merged list.
        QCOMPARE(describe(store->getXMLServerData()), expected);
        XMLReadWriteController::setProgramDirectory(directory->path());
        store->readSettingsFiles();
        QCOMPARE(describe(store->getXMLServerData()), expected);
    }

    // A file that cannot be read as the list takes the list whole, as before any change.
    void anUnreadableFileTakesTheListWhole()
    {
        const auto directory = startWith(QStringLiteral("A+ B+ C+"), QString());
        // Cut off inside an element, the file cannot be parsed, so the save writes this list
        // whole: B's untick and C's removal both land.
        directory->write(QStringLiteral("WatchDogTimer.data.xml"), "<ArrayOfWdtApplication><WdtApplic");
        store->setXmlAppData(::applications(QStringLiteral("A+ B-")));
        QVERIFY(store->writeXML(XMLFileType::MONITORED_APPLICATIONS));
        QCOMPARE(storedApplications(*directory), QStringLiteral("A+ B-"));
    }
};

QTEST_GUILESS_MAIN(TestListSave)
#include "tst_listsave.moc"
