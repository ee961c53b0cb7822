// The monitoring window's tray entries as a person meets them, on an X server of the test's
// own: the About menu's service version follows a service that starts after the
// application and then restarts (a fake service on the local IPC ports, in a private
// network namespace); and on a desktop with no program that opens files (no xdg-open on
// PATH), View Logs and the licence say so in a box that names the file, where they did
// nothing before. The boxes go to the screenshot folder.

#include "applicationstorefiles.h"
#include "core/applicationmetatypes.h"
#include "fakeservicepeer.h"
#include "modalboxes.h"
#include "noopenerdesktop.h"
#include "programdirectory.h"
#include "protocol/ipcmessageid.h"
#include "screenshots.h"
#include "settings/xmlreadwritecontroller.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"
#include "wirebytes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

const QString boxTitle = QStringLiteral("Vesk VYX Tarsel Suite");

QByteArray heartbeat(qint32 value)
{
    return FakeServicePeer::notice(SERVICE_HEARTBEAT, wirebytes::le(quint32(value)));
}

QAction *trayEntry(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    qFatal("no tray entry %s", qPrintable(title));
}

} // namespace

class TestTrayEntries : public QObject
{
    Q_OBJECT

private:
    NoOpenerDesktop desktop;
    ProgramDirectory programDirectory;
    std::unique_ptr<FakeServicePeer> service;
    std::unique_ptr<view::MainWindow> window;

    QMenu *about() const { return trayEntry(window->systemTray()->menu(), QStringLiteral("About"))->menu(); }
    QAction *serviceVersionEntry() const { return about()->actions().at(2); }
    int versionRequests() const
    {
        return int(FakeServicePeer::commandsOf(service->requests()).count(GET_SERVICE_VERSION));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");

        application::registerMetaTypes();
        installApplicationStoreFiles(programDirectory, false);
        data::XMLReadWriteController::setProgramDirectory(programDirectory.path());
        // The application starts before the service.
        window = std::make_unique<view::MainWindow>();
        window->showApplication();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanupTestCase()
    {
        window.reset();
        service.reset();
    }

    void serviceVersionFollowsTheService()
    {
        QCOMPARE(serviceVersionEntry()->text(), QStringLiteral("Service Version:"));

        // The service comes; its first notice, the one of its start, got lost.
        service = std::make_unique<FakeServicePeer>();
        QVERIFY2(service->isListening(), "binds the suite's fixed ports: run in a private network namespace");
        service->sendDatagram(heartbeat(1));
        QTRY_COMPARE_WITH_TIMEOUT(serviceVersionEntry()->text(), QStringLiteral("Service Version: 4.0.0.6"), 20000);

        // Its next notices ask nothing; then it restarts, another version, and its first
        // notice says so: the application asks once, for the new version.
        service->sendDatagram(heartbeat(1));
        service->sendDatagram(heartbeat(1));
        service.reset();
        service = std::make_unique<FakeServicePeer>();
        QVERIFY(service->isListening());
        service->setServiceVersion("4.0.1.2");
        service->sendDatagram(heartbeat(0));
        QTRY_COMPARE_WITH_TIMEOUT(serviceVersionEntry()->text(), QStringLiteral("Service Version: 4.0.1.2"), 20000);
        service->sendDatagram(heartbeat(1));
        service->sendDatagram(heartbeat(0));
        QTRY_COMPARE_WITH_TIMEOUT(versionRequests(), 2, 20000);
        QCOMPARE(serviceVersionEntry()->text(), QStringLiteral("Service Version: 4.0.1.2"));
    }

    void viewLogsWithoutAnOpener_data()
    {
        QTest::addColumn<bool>("fromTheTray");
        QTest::newRow("from the tray") << true;
        QTest::newRow("from the tab") << false;
    }

    void viewLogsWithoutAnOpener()
    {
        QFETCH(bool, fromTheTray);
        QVERIFY(QDir().mkpath(programDirectory.filePath(QStringLiteral("logs"))));
        const QString log = programDirectory.filePath(QStringLiteral("logs/VeskMavoApplications_Phase3_Log.txt"));
        programDirectory.write(QStringLiteral("logs/VeskMavoApplications_Phase3_Log.txt"), "a line\n");
        window->setLogFileChooser([&](QWidget *, const QString &, const QString &, const QString &) { return log; });

        const QList<modalboxes::Seen> seen = modalboxes::answering(
            [&] {
                if (fromTheTray)
                    trayEntry(window->systemTray()->menu(), QStringLiteral("View Logs"))->trigger();
                else
                    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("viewLogs")), Qt::LeftButton);
            },
            modalboxes::Answer::Ok,
            [&](QMessageBox *) {
                QVERIFY(
                    screenshots::saveScreen(QStringLiteral("view-logs-no-opener-%1.png")
                                                .arg(fromTheTray ? QStringLiteral("tray") : QStringLiteral("tab"))));
            });

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, boxTitle);
        QCOMPARE(seen.first().text, QStringLiteral("The log file could not be opened: the desktop has no program to "
                                                   "open it.\n\nYou can open it with a program of your choice. It "
                                                   "is here:\n")
                                        + log);
        QCOMPARE(seen.first().icon, QMessageBox::Warning);
        QVERIFY(seen.first().modal);
        QVERIFY(!seen.first().parentless);
    }

    // The document where an installed player has it: beside the program folder.
    void licenceWithoutAnOpener()
    {
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../License");
        QVERIFY(QDir().mkpath(folder));
        QFile document(folder + QStringLiteral("/Linux_License.html"));
        QVERIFY(document.open(QIODevice::WriteOnly));
        document.write("<html><body>Licence</body></html>\n");
        document.close();

        const QList<modalboxes::Seen> seen = modalboxes::answering(
            [&] { about()->actions().at(0)->trigger(); }, modalboxes::Answer::Ok,
            [](QMessageBox *) { QVERIFY(screenshots::saveScreen(QStringLiteral("licence-no-opener.png"))); });
        QFile::remove(document.fileName());

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, boxTitle);
        QCOMPARE(seen.first().text,
                 QStringLiteral("The licence could not be opened: the desktop has no program to open it.\n\nYou can "
                                "open it with a program of your choice. It is here:\n")
                     + QDir::cleanPath(document.fileName()));
        QVERIFY(!QDir::cleanPath(document.fileName()).contains(QStringLiteral("..")));
        QCOMPARE(seen.first().icon, QMessageBox::Warning);
    }
};

QTEST_MAIN(TestTrayEntries)
#include "tst_trayentries.moc"
