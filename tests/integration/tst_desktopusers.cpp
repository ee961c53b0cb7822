// Several desktop users on one player, as a shared player or one whose desktop several
// technicians log into has them: the real service on simulated firmware, and the monitoring
// window of each desktop user in a process of that account on an X server of its own
// (PersonWindow), all on one program folder whose shared settings files they write. Two
// members of the suite's group (alice, bob) and one account outside it (mallory).
//
// Only the application the service serves (the one that holds 127.0.0.1:9081) switches the
// watchdog: another member's instance leaves it alone at its Exit, and shows its untick as
// not saved; every window and the file show the watchdog as it is. A save changes only what
// its person changed, and each window shows what the file holds, also after two hundred
// clicks of two persons at once. An instance the service will not serve lets the port go at
// once. A member's first request from a fresh socket is taken during an outsider's flood.
// Root: other accounts, an account database of the test's own.

#include "accountsocket.h"
#include "advancedsettingpayload.h"
#include "patience.h"
#include "personwindow.h"
#include "privateaccounts.h"
#include "protocol/ipcmessageid.h"
#include "serviceprocess.h"
#include "simdevice.h"
#include "veskversion.h"
#include "wirebytes.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <memory>

#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using wirebytes::le;

namespace {

constexpr gid_t suiteGroup = 47300;
const PersonWindow::Account alice{QStringLiteral("alice"), 47301, 47301, {suiteGroup}};
const PersonWindow::Account bob{QStringLiteral("bob"), 47302, 47302, {suiteGroup}};
const PersonWindow::Account mallory{QStringLiteral("mallory"), 47303, 47303, {}};

const QByteArray passwd = "root:x:0:0:root:/root:/bin/sh\n"
                          "alice:x:47301:47301::/nonexistent:/bin/sh\n"
                          "bob:x:47302:47302::/nonexistent:/bin/sh\n"
                          "mallory:x:47303:47303::/nonexistent:/bin/sh\n";
const QByteArray groups = "root:x:0:\n"
                          "vesk-mavo:x:47300:alice,bob\n"
                          "alice:x:47301:\n"
                          "bob:x:47302:\n"
                          "mallory:x:47303:\n";

// Programs that do not run: the monitors find them not running and restart nothing.
const QStringList programs{QStringLiteral("signage"), QStringLiteral("ticker"), QStringLiteral("menuboard"),
                           QStringLiteral("clock")};
const QStringList servers{QStringLiteral("192.0.2.10"), QStringLiteral("192.0.2.20")};

QByteArray request(quint32 command, const QByteArray &payload = {})
{
    return le(command) + le(quint32(payload.size())) + payload;
}

QByteArray applicationsFile()
{
    QByteArray file = "<ArrayOfWdtApplication>\n";
    for (const QString &name : programs)
        file += QStringLiteral(" <WdtApplication>\n  <Name>%1</Name>\n  <Path>/opt/none</Path>\n"
                               "  <State>NOT_RUNNING</State>\n  <_previousState>NOT_RUNNING</_previousState>\n"
                               "  <FailureCount>0</FailureCount>\n  <TimeOutValue>60</TimeOutValue>\n"
                               "  <FailureMax>0</FailureMax>\n  <MonitoringEnabled>true</MonitoringEnabled>\n"
                               "  <LedMonitoringEnabled>true</LedMonitoringEnabled>\n"
                               "  <FirstFailureFlag>true</FirstFailureFlag>\n </WdtApplication>\n")
                    .arg(name)
                    .toUtf8();
    return file + "</ArrayOfWdtApplication>\n";
}

QByteArray serversFile()
{
    QByteArray file = "<ArrayOfServerMonitor>\n";
    qint64 key = 1700000001;
    for (const QString &address : servers)
        file += QStringLiteral(" <ServerMonitorElement>\n  <ServerName>%1</ServerName>\n  <ServerKey>%2</ServerKey>\n"
                               "  <ServerMonitoringEnabled>1</ServerMonitoringEnabled>\n"
                               "  <RefreshIntervalValue>60</RefreshIntervalValue>\n"
                               "  <IsValidationEnabled></IsValidationEnabled>\n </ServerMonitorElement>\n")
                    .arg(address)
                    .arg(key++)
                    .toUtf8();
    return file + "</ArrayOfServerMonitor>\n";
}

// The flag of each entry of a list file, by its name field.
QMap<QString, QString> flagsOf(const QByteArray &file, const QString &entry, const QString &nameField,
                               const QString &flagField)
{
    QDomDocument document;
    document.setContent(file);
    QMap<QString, QString> flags;
    for (QDomElement element = document.documentElement().firstChildElement(entry); !element.isNull();
         element = element.nextSiblingElement(entry))
        flags.insert(element.firstChildElement(nameField).text(), element.firstChildElement(flagField).text());
    return flags;
}

// The check box of each row of a table the window shows, by its first column.
QMap<QString, bool> shownFlags(const QJsonObject &state, const QString &table, const QString &nameKey,
                               const QString &flagKey = QStringLiteral("monitor"))
{
    QMap<QString, bool> flags;
    for (const QJsonValue &row : state.value(table).toArray())
        flags.insert(row.toObject().value(nameKey).toString(), row.toObject().value(flagKey).toBool());
    return flags;
}

QStringList boxesOf(const QJsonObject &state)
{
    QStringList texts;
    for (const QJsonValue &text : state.value(QStringLiteral("boxes")).toArray())
        texts << text.toString();
    return texts;
}

const QString servedVersion = QStringLiteral("Service Version: ") + QString::fromLatin1(VESK_VERSION);

bool isServed(const QJsonObject &state)
{
    return state.value(QStringLiteral("serviceVersion")).toString() == servedVersion;
}

// Processes of another account that send datagrams to a port as fast as they can, until this goes.
class Flood
{
public:
    Flood(uid_t uid, int processes, quint16 port, const QByteArray &datagram)
    {
        for (int i = 0; i < processes; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
                    ::_exit(3);
                const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
                sockaddr_in target{};
                target.sin_family = AF_INET;
                target.sin_port = htons(port);
                target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                for (;;)
                    ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                             reinterpret_cast<const sockaddr *>(&target), sizeof(target));
            }
            if (pid > 0)
                children.append(pid);
        }
    }
    ~Flood()
    {
        for (const pid_t pid : std::as_const(children))
            ::kill(pid, SIGKILL);
        for (const pid_t pid : std::as_const(children))
            ::waitpid(pid, nullptr, 0);
    }
    Flood(const Flood &) = delete;
    Flood &operator=(const Flood &) = delete;
    int size() const { return int(children.size()); }

private:
    QList<pid_t> children;
};

} // namespace

class TestDesktopUsers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SimDevice> sim;
    std::unique_ptr<ServiceProcess> service;

    QString armed() const { return sim->state().value(QStringLiteral("wdt.armed")); }
    QString folder() const { return service->programDirectory().path(); }
    QByteArray shared(const QString &name) const { return service->programDirectory().read(name); }

    QString advancedField(const QString &name) const
    {
        QDomDocument document;
        document.setContent(shared(QStringLiteral("Advanced.settings.xml")));
        return document.documentElement().attribute(name);
    }

    // The folder as installed: the program folder readable by all, shared/ the group's.
    bool installLikeThePackage() const
    {
        const QByteArray path = QFile::encodeName(folder());
        const QByteArray sharedFolder = QFile::encodeName(QDir(folder()).filePath(QStringLiteral("shared")));
        bool done = ::chmod(path.constData(), 0755) == 0 && ::chown(sharedFolder.constData(), 0, suiteGroup) == 0
                    && ::chmod(sharedFolder.constData(), 02775) == 0;
        QDirIterator files(QString::fromLocal8Bit(sharedFolder), QDir::Files);
        while (files.hasNext()) {
            const QByteArray file = QFile::encodeName(files.next());
            done = ::chown(file.constData(), 0, suiteGroup) == 0 && ::chmod(file.constData(), 0664) == 0 && done;
        }
        return done;
    }

    // Root's request behind all that was sent before: the service reads its socket in order,
    // so once it acted on this one (its log line), it acted on every one before.
    bool serviceReadAllSentSoFar(int timeout)
    {
        const QString line = QStringLiteral("Ready to change Advance Setting WdtEnabled 1 timeoutvalue %1")
                                 .arg(timeout);
        AccountSocket root(0, 0);
        return root.isValid()
               && root.send(vesk::ports::serviceIpc,
                            request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, timeout, "/opt")))
               && service->waitForLogMessage(line);
    }

    std::unique_ptr<PersonWindow> startWindow(const PersonWindow::Account &account)
    {
        auto window = std::make_unique<PersonWindow>(account, folder());
        QString error;
        if (!window->start(&error)) {
            qWarning("%s", qPrintable(error));
            return nullptr;
        }
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        VESK_ENTER_PRIVATE_ACCOUNTS_OR_SKIP(passwd, groups);
        sim = std::make_unique<SimDevice>();
        service = std::make_unique<ServiceProcess>(*sim);
        ProgramDirectory &directory = service->programDirectory();
        directory.writeAdvancedSettings(1, 60);
        directory.installFactoryCopies(
            {QStringLiteral("WatchDogApplicationXMLFormat.xml"), QStringLiteral("ServerMonitoringDataFormatFile.xml")});
        directory.write(QStringLiteral("WatchDogTimer.data.xml"), applicationsFile());
        directory.write(QStringLiteral("ServerMontoringDataFile.xml"), serversFile());
        QVERIFY(installLikeThePackage());
        service->start();
        QTRY_VERIFY_WITH_TIMEOUT(directory.exists(QStringLiteral("Dependency.settings.xml")), patience::busyMachineMs);
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("1"), patience::busyMachineMs);
    }

    void cleanupTestCase()
    {
        if (service) {
            QCOMPARE(service->control(QStringLiteral("-t")), 0);
            QVERIFY(service->waitForExit());
        }
    }

    // alice's application is served; bob logs in and, within his first minute, unticks the
    // watchdog and picks Exit. Neither switches the watchdog: his window says the untick was
    // not saved and shows it ticked again, alice's window and the file keep showing it on, and
    // it stays armed.
    void onlyTheServedApplicationSwitchesTheWatchdog()
    {
        const std::unique_ptr<PersonWindow> served = startWindow(alice);
        QVERIFY(served);
        QVERIFY2(served->waitUntil(isServed), qPrintable(served->lastState().value("serviceVersion").toString()));
        const std::unique_ptr<PersonWindow> second = startWindow(bob);
        QVERIFY(second);
        // Within his first minute, however busy the machine: his service-alive clock stands still.
        QCOMPARE(second->ask(QStringLiteral("clock still")), QStringLiteral("ok"));
        QCOMPARE(second->ask(QStringLiteral("tab Advanced")), QStringLiteral("ok"));
        QVERIFY(second->state().value(QStringLiteral("enable")).toBool());

        QCOMPARE(second->ask(QStringLiteral("click enableWDT")), QStringLiteral("ok"));
        QVERIFY2(second->waitUntil([](const QJsonObject &state) {
            return boxesOf(state) == QStringList{QStringLiteral("Save Unsuccessful!")}
                   && state.value(QStringLiteral("enable")).toBool();
        }),
                 qPrintable(boxesOf(second->lastState()).join('|')));
        QVERIFY(second->shoot(QStringLiteral("bob-untick-not-saved.png")));
        QCOMPARE(second->ask(QStringLiteral("dismiss")), QStringLiteral("ok"));
        QVERIFY(second->exitFromTray());

        QVERIFY(serviceReadAllSentSoFar(61));
        QCOMPARE(service->logMessages().filter(QStringLiteral("Disable watchdog timer immediately")), QStringList());
        QCOMPARE(service->logMessages().filter(QStringLiteral("WdtEnabled 0")), QStringList());
        QCOMPARE(armed(), QStringLiteral("1"));
        QCOMPARE(advancedField(QStringLiteral("EnableWDT")), QStringLiteral("1"));
        QCOMPARE(served->ask(QStringLiteral("tab Advanced")), QStringLiteral("ok"));
        QVERIFY(served->waitUntil([](const QJsonObject &state) {
            return state.value(QStringLiteral("enable")).toBool() && boxesOf(state).isEmpty();
        }));
        QVERIFY(served->shoot(QStringLiteral("alice-after-bob-left.png")));

        // The served application's own Exit disarms the watchdog, as it always did.
        QVERIFY(served->exitFromTray());
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("0"), patience::busyMachineMs);
        QVERIFY(serviceReadAllSentSoFar(62));
        QTRY_COMPARE_WITH_TIMEOUT(armed(), QStringLiteral("1"), patience::busyMachineMs);
    }

    // A member's script switches the watchdog off and on again: the served window, and the file,
    // show the watchdog as the service reports it.
    void theServedWindowShowsTheWatchdogAsItIs()
    {
        const std::unique_ptr<PersonWindow> served = startWindow(alice);
        QVERIFY(served);
        QVERIFY(served->waitUntil(isServed));
        QCOMPARE(served->ask(QStringLiteral("tab Advanced")), QStringLiteral("ok"));
        for (const int enable : {0, 1}) {
            AccountSocket script(bob.uid, bob.gid);
            QVERIFY(script.isValid());
            QVERIFY(script.send(vesk::ports::serviceIpc,
                                request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, enable, 60, "/opt"))));
            QVERIFY2(served->waitUntil([enable](const QJsonObject &state) {
                return state.value(QStringLiteral("enable")).toBool() == bool(enable);
            }),
                     qPrintable(QString::number(enable)));
            QCOMPARE(armed(), QString::number(enable));
            QTRY_COMPARE_WITH_TIMEOUT(advancedField(QStringLiteral("EnableWDT")), QString::number(enable),
                                      patience::busyMachineMs);
            // No box: the person at this window asked for nothing.
            QVERIFY(boxesOf(served->state()).isEmpty());
            if (enable == 0)
                QVERIFY(served->shoot(QStringLiteral("alice-watchdog-off-by-another.png")));
        }
    }

    // Two persons click "Monitor This Application" of their own programs two hundred times each,
    // at once: every last change of each is in the file, and each window shows it.
    void twoHundredClicksEachAtOnceLoseNothing()
    {
        const std::unique_ptr<PersonWindow> first = startWindow(alice);
        const std::unique_ptr<PersonWindow> second = startWindow(bob);
        QVERIFY(first && second);
        QCOMPARE(second->ask(QStringLiteral("clock still")), QStringLiteral("ok"));
        const auto allShown = [](const QJsonObject &state) {
            return shownFlags(state, QStringLiteral("applications"), QStringLiteral("name")).size() == programs.size();
        };
        QVERIFY(first->waitUntil(allShown));
        QVERIFY(second->waitUntil(allShown));

        // 200 clicks: the first program 67 times, the second 133 times, so both end switched.
        QVERIFY(first->post(QStringLiteral("toggles 200 app:0:1,app:1:1,app:1:1")));
        QVERIFY(second->post(QStringLiteral("toggles 200 app:2:1,app:3:1,app:3:1")));
        // Each click saves: two hundred take a while on a busy machine.
        QCOMPARE(first->reply(4 * patience::busyMachineMs), QStringLiteral("done"));
        QCOMPARE(second->reply(4 * patience::busyMachineMs), QStringLiteral("done"));

        const auto noneMonitored = [](const QJsonObject &state) {
            const QMap<QString, bool> shown = shownFlags(state, QStringLiteral("applications"), QStringLiteral("name"));
            return shown.size() == programs.size() && !shown.values().contains(true)
                   && state.value(QStringLiteral("notSaved")).toArray().isEmpty();
        };
        QVERIFY2(first->waitUntil(noneMonitored),
                 qPrintable(QJsonDocument(first->lastState().value("applications").toArray()).toJson()));
        QVERIFY2(second->waitUntil(noneMonitored),
                 qPrintable(QJsonDocument(second->lastState().value("applications").toArray()).toJson()));
        const QMap<QString, QString> stored = flagsOf(shared(QStringLiteral("WatchDogTimer.data.xml")),
                                                      QStringLiteral("WdtApplication"), QStringLiteral("Name"),
                                                      QStringLiteral("MonitoringEnabled"));
        QStringList names = programs;
        names.sort();
        QCOMPARE(stored.keys(), names);
        QCOMPARE(stored.values(), QStringList(programs.size(), QStringLiteral("false")));
        QVERIFY(first->shoot(QStringLiteral("alice-after-200-clicks-each.png")));
        QVERIFY(second->shoot(QStringLiteral("bob-after-200-clicks-each.png")));

        // Back on, as each person had it.
        QVERIFY(first->post(QStringLiteral("toggles 2 app:0:1,app:1:1")));
        QVERIFY(second->post(QStringLiteral("toggles 2 app:2:1,app:3:1")));
        QCOMPARE(first->reply(), QStringLiteral("done"));
        QCOMPARE(second->reply(), QStringLiteral("done"));
        const auto allMonitored = [](const QJsonObject &state) {
            const QMap<QString, bool> shown = shownFlags(state, QStringLiteral("applications"), QStringLiteral("name"));
            return shown.size() == programs.size() && !shown.values().contains(false);
        };
        QVERIFY(first->waitUntil(allMonitored));
        QVERIFY(second->waitUntil(allMonitored));
    }

    // One click each at once on the servers, and the show-at-start-up box of the one: each
    // window shows the other's change, and the file holds both.
    void eachWindowShowsTheOthersChange()
    {
        const std::unique_ptr<PersonWindow> first = startWindow(alice);
        const std::unique_ptr<PersonWindow> second = startWindow(bob);
        QVERIFY(first && second);
        QCOMPARE(second->ask(QStringLiteral("clock still")), QStringLiteral("ok"));
        const auto serversShown = [](const QJsonObject &state) {
            const QMap<QString, bool> shown = shownFlags(state, QStringLiteral("servers"), QStringLiteral("address"));
            return shown.size() == servers.size() && !shown.values().contains(false);
        };
        QVERIFY(first->waitUntil(serversShown));
        QVERIFY(second->waitUntil(serversShown));
        QCOMPARE(first->ask(QStringLiteral("tab Remote Server Monitor")), QStringLiteral("ok"));
        QCOMPARE(second->ask(QStringLiteral("tab Remote Server Monitor")), QStringLiteral("ok"));

        QVERIFY(first->post(QStringLiteral("toggle server 0")));
        QVERIFY(second->post(QStringLiteral("toggle server 1")));
        QCOMPARE(first->reply(), QStringLiteral("ok"));
        QCOMPARE(second->reply(), QStringLiteral("ok"));
        const auto noServerMonitored = [](const QJsonObject &state) {
            const QMap<QString, bool> shown = shownFlags(state, QStringLiteral("servers"), QStringLiteral("address"));
            return shown.size() == servers.size() && !shown.values().contains(true);
        };
        QVERIFY(first->waitUntil(noServerMonitored));
        QVERIFY(second->waitUntil(noServerMonitored));
        QCOMPARE(flagsOf(shared(QStringLiteral("ServerMontoringDataFile.xml")), QStringLiteral("ServerMonitorElement"),
                         QStringLiteral("ServerName"), QStringLiteral("ServerMonitoringEnabled"))
                     .values(),
                 (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
        QVERIFY(first->shoot(QStringLiteral("alice-servers-after-both.png")));

        QCOMPARE(second->ask(QStringLiteral("tab Advanced")), QStringLiteral("ok"));
        QCOMPARE(first->ask(QStringLiteral("tab Advanced")), QStringLiteral("ok"));
        QCOMPARE(second->ask(QStringLiteral("click showWDT")), QStringLiteral("ok"));
        QVERIFY(
            first->waitUntil([](const QJsonObject &state) { return !state.value(QStringLiteral("show")).toBool(); }));
        QCOMPARE(advancedField(QStringLiteral("AlwaysShow")), QStringLiteral("0"));
        QVERIFY(first->shoot(QStringLiteral("alice-show-at-start-up-unticked-by-bob.png")));
        QCOMPARE(second->ask(QStringLiteral("click showWDT")), QStringLiteral("ok"));
        QVERIFY(
            first->waitUntil([](const QJsonObject &state) { return state.value(QStringLiteral("show")).toBool(); }));

        QCOMPARE(first->ask(QStringLiteral("tab Remote Server Monitor")), QStringLiteral("ok"));
        QCOMPARE(first->ask(QStringLiteral("toggle server 0")), QStringLiteral("ok"));
        QCOMPARE(first->ask(QStringLiteral("toggle server 1")), QStringLiteral("ok"));
        QVERIFY(second->waitUntil(serversShown));
    }

    // An outsider's application started first, and a member's that gave the service up (its
    // box shown, not answered): each lets 127.0.0.1:9081 go, and the next member's
    // application is served while they still run.
    void anInstanceTheServiceWillNotServeLetsThePortGo()
    {
        const std::unique_ptr<PersonWindow> outsider = startWindow(mallory);
        QVERIFY(outsider);
        const std::unique_ptr<PersonWindow> member = startWindow(alice);
        QVERIFY(member);
        QVERIFY2(member->waitUntil(isServed), qPrintable(member->lastState().value("serviceVersion").toString()));
        QVERIFY(outsider->state().value(QStringLiteral("serviceVersion")).toString() != servedVersion);
        // Its box, once it gives the service up, names why.
        QCOMPARE(outsider->ask(QStringLiteral("clock jump")), QStringLiteral("ok"));
        QVERIFY2(outsider->waitUntil([](const QJsonObject &state) {
            return boxesOf(state)
                   == QStringList{QStringLiteral(
                       "The Service Does Not Answer This Account: Add It To The Group vesk-mavo And Log In Again")};
        }),
                 qPrintable(boxesOf(outsider->lastState()).join('|')));
        QVERIFY(outsider->shoot(QStringLiteral("mallory-not-answered.png")));

        QCOMPARE(member->ask(QStringLiteral("clock jump")), QStringLiteral("ok"));
        QVERIFY(member->waitUntil([](const QJsonObject &state) {
            return boxesOf(state) == QStringList{QStringLiteral("Service Not Running, Please Restart The System")};
        }));
        const std::unique_ptr<PersonWindow> next = startWindow(bob);
        QVERIFY(next);
        QVERIFY2(next->waitUntil(isServed), qPrintable(next->lastState().value("serviceVersion").toString()));
        QVERIFY(next->shoot(QStringLiteral("bob-served-while-alice-box-open.png")));
        QVERIFY(!boxesOf(member->state()).isEmpty());
    }

    // Eight processes of an outsider flood 9080; a member's script sends advanced-setting
    // changes, each from a socket it opened for it: every one is taken.
    void aMembersFirstRequestPassesAnOutsidersFlood()
    {
        const int before = service->logMessages().filter(QStringLiteral("IPC port 9080 is flooded")).size();
        const Flood flood(mallory.uid, 8, vesk::ports::serviceIpc, request(GET_SERVICE_VERSION));
        QCOMPARE(flood.size(), 8);
        QTRY_VERIFY_WITH_TIMEOUT(service->logMessages().filter(QStringLiteral("IPC port 9080 is flooded")).size()
                                     > before,
                                 patience::busyMachineMs);
        // Behind what the flood queued before the service saw it: root asks again until the
        // service has read its way through (its answer then), as a program repeats itself.
        AccountSocket root(0, 0);
        QVERIFY(root.isValid());
        QTRY_VERIFY_WITH_TIMEOUT(
            root.send(vesk::ports::serviceIpc,
                      request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, 200, "/opt")))
                && service->waitForLogMessage(
                    QStringLiteral("Ready to change Advance Setting WdtEnabled 1 timeoutvalue 200"), 1000),
            patience::busyMachineMs);
        for (int timeout = 201; timeout <= 205; ++timeout) {
            AccountSocket script(alice.uid, alice.gid);
            QVERIFY(script.isValid());
            QVERIFY(script.send(vesk::ports::serviceIpc,
                                request(ADVANCED_SETTING_CHANGE, advancedSettingPayload(1, 1, timeout, "/opt"))));
            QVERIFY2(service->waitForLogMessage(
                         QStringLiteral("Ready to change Advance Setting WdtEnabled 1 timeoutvalue %1").arg(timeout)),
                     qPrintable(QString::number(timeout)));
        }
        QCOMPARE(armed(), QStringLiteral("1"));
    }
};

int main(int argc, char **argv)
{
    if (argc >= 3 && qstrcmp(argv[1], PersonWindow::childFlag) == 0)
        return PersonWindow::runChild(argc, argv);
    QApplication application(argc, argv);
    TestDesktopUsers test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopusers.moc"
