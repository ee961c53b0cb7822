// The configuration tool as a user meets it on a desktop: the real program on an X
// server of 1920 x 1080 with a tray host, in a network namespace of the test's own.
// Its window at start, its tray menu, putting the window away and bringing it back (from
// the menu, by a left click on the icon, by a second start, which is refused whatever its
// environment, and when the tray host goes), another account's hold on the lock's name
// stopping nothing, the log in the user's own folder, both ways out, a log folder that
// cannot be made, and lists far beyond any real one. Each step leaves a screenshot.

#include "abstractnameholder.h"
#include "boxlifetimecheck.h"
#include "patience.h"
#include "processstatus.h"
#include "screenshots.h"
#include "startenvironments.h"
#include "trayhost.h"
#include "xdotool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString toolFolderName = QStringLiteral("Vesk Vyx Tarsel Suite Configuration Tool");

} // namespace

class TestConfigToolProgram : public QObject
{
    Q_OBJECT

private:
    TrayHost trayHost;
    QTemporaryDir lockFolder;
    QTemporaryDir dataHome;
    QProcess tool;
    qulonglong window = 0;

    void prepare(QProcess &process, const QString &xdgDataHome) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("TMPDIR"), lockFolder.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lockFolder.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), xdgDataHome);
        environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        process.setProcessEnvironment(environment);
        process.setProgram(QStringLiteral(VESK_BIN_DIR "/VeskMavoConfigurationTool"));
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }

    QString logFolder() const { return dataHome.filePath(toolFolderName + QStringLiteral("/logs")); }

    QString logText() const { return logTextIn(dataHome.path()); }

    // The logs of a tool whose XDG_DATA_HOME is the folder.
    static QString logTextIn(const QString &xdgDataHome)
    {
        QString text;
        const QDir logs(xdgDataHome + QLatin1Char('/') + toolFolderName + QStringLiteral("/logs"));
        for (const QFileInfo &file : logs.entryInfoList(QDir::Files, QDir::Name)) {
            QFile log(file.filePath());
            if (log.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(log.readAll());
        }
        return text;
    }

    qulonglong visibleWindow(const QProcess &process, bool small) const
    {
        return TrayHost::visibleWindow(process.processId(), small);
    }
    qulonglong openTrayMenu() { return TrayHost::openMenu(tool.processId(), window); }

    // The title bar's buttons, from the right edge: close, then minimise.
    bool clickTitleBarButton(int fromRight)
    {
        const QRect frame = xdotool::geometry(window);
        // A synchronous move to where the pointer already is would wait for ever.
        xdotool::run({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("700")});
        return xdotool::click(window, QPoint(frame.width() - 26 - 45 * fromRight, 17), 1);
    }

    void putAway()
    {
        QVERIFY(clickTitleBarButton(1));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(tool, false) == 0, patience::busyMachineMs);
        QCOMPARE(tool.state(), QProcess::Running);
    }

    void startTool()
    {
        prepare(tool, dataHome.path());
        tool.start();
        QVERIFY2(tool.waitForStarted(patience::busyMachineMs), qPrintable(tool.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(tool, false)) != 0, 30000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        QVERIFY(lockFolder.isValid() && dataHome.isValid());
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
    }

    void cleanupTestCase()
    {
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished(5000);
        }
    }

    void windowAtStart()
    {
        startTool();
        const QRect frame = xdotool::geometry(window);
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY2(frame.width() >= int(available.width() * 0.7), qPrintable(QString::number(frame.width())));
        QVERIFY2(frame.height() >= int(available.height() * 0.8), qPrintable(QString::number(frame.height())));
        QVERIFY(available.contains(frame));
        QTest::qWait(1500); // let the first paint settle
        QVERIFY(screenshots::saveScreen(QStringLiteral("window-at-start.png")));
    }

    // One file named after the program and the start time, in the user's own folder,
    // which keeps the user's mode: nobody else may write into it.
    void logsIntoTheUsersFolder()
    {
        const QStringList files = QDir(logFolder()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(
                     QStringLiteral(
                         "^VeskMavoConfigurationTool_Log_000001_\\d{4}_\\d\\d_\\d\\d__\\d\\d_\\d\\d_\\d\\d\\.txt$"))
                     .match(files.first())
                     .hasMatch(),
                 qPrintable(files.first()));
        QVERIFY(logText().contains(QStringLiteral("Config Tool Version : [4.0.0.6]")));
        for (const QString &folder : {dataHome.filePath(toolFolderName), logFolder()}) {
            const QFile::Permissions mode = QFileInfo(folder).permissions();
            QVERIFY2(!(mode & (QFile::WriteGroup | QFile::WriteOther)), qPrintable(folder));
        }
    }

    // With a tray the minimise button hides the window; the tray's title entry brings it
    // back. The window is application-modal: while it shows, the tray icon takes no clicks.
    void minimiseHidesToTheTray()
    {
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(tool, true) != 0, patience::busyMachineMs);
        putAway();
        QVERIFY(screenshots::saveScreen(QStringLiteral("window-hidden.png")));

        QVERIFY2(openTrayMenu(), "the tray menu did not open");
        QTest::qWait(500);
        QVERIFY(screenshots::saveScreen(QStringLiteral("tray-menu.png")));
        // From the bottom: Exit, then the title entry.
        QVERIFY(xdotool::key({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Return")}));
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(tool, false)) != 0, patience::busyMachineMs);
        QVERIFY(logText().contains(QStringLiteral("close event")));
    }

    // As people expect of a tray icon: a left click shows the window.
    void aLeftClickOnTheTrayIconShowsTheWindow()
    {
        putAway();
        const qulonglong icon = visibleWindow(tool, true);
        QVERIFY(icon != 0);
        xdotool::run({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("700")});
        QVERIFY(xdotool::click(icon, QPoint(8, 8), 1));
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(tool, false)) != 0, patience::busyMachineMs);
        QVERIFY(screenshots::saveScreen(QStringLiteral("left-click-shows-the-window.png")));
    }

    // A second start is refused, and the person finds the running tool's window in front,
    // behind the box that says why no second one opened. The box goes before the second
    // start's application object (the preloaded check aborts the start otherwise, as one Qt
    // release crashes there): the start ends normally.
    void secondStartShowsTheWindow()
    {
        putAway();
        const QStringList logsBefore = QDir(logFolder()).entryList(QDir::Files);
        QProcess second;
        prepare(second, dataHome.path());
        preloadBoxLifetimeCheck(second);
        second.start();
        QVERIFY(second.waitForStarted(patience::busyMachineMs));
        const qulonglong box = xdotool::waitForWindow(second.processId());
        QVERIFY2(box, "no box");
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(tool, false)) != 0, patience::busyMachineMs);
        QTest::qWait(500);
        QVERIFY(screenshots::saveScreen(QStringLiteral("second-instance.png")));
        QVERIFY(xdotool::focusAndKey(box, QStringLiteral("Return")));
        QVERIFY(second.waitForFinished(patience::busyMachineMs));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(QDir(logFolder()).entryList(QDir::Files), logsBefore);
        QCOMPARE(tool.state(), QProcess::Running);
        QVERIFY(visibleWindow(tool, false) != 0);
        QVERIFY(logText().contains(QStringLiteral("This program was started again: its window is shown")));
    }

    // One tool per account whatever the start's environment: a start without a runtime folder
    // (as after su - on the account's own display), with one it cannot write, or with other
    // runtime and temporary folders, finds the tool that runs and is refused.
    void secondStartIsRefusedWhateverTheEnvironment_data() { startenvironments::addRows(); }

    void secondStartIsRefusedWhateverTheEnvironment()
    {
        QFETCH(QString, runtimeFolder);
        QFETCH(QString, temporaryFolder);
        if (startenvironments::needsReadOnlyFolder(runtimeFolder, temporaryFolder) && ::geteuid() != 0)
            QSKIP("needs root: a read-only folder of a mount namespace");
        QTemporaryDir other;
        QTemporaryDir home;
        QVERIFY(other.isValid() && home.isValid());
        QProcess second;
        prepare(second, home.path());
        startenvironments::start(second, runtimeFolder, temporaryFolder, other.path());
        startenvironments::answerRefusal(second);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!QDir(home.filePath(toolFolderName)).exists());
        QCOMPARE(tool.state(), QProcess::Running);
    }

    // The window is in the tray when the tray host goes (a panel that crashed or restarts):
    // the window shows, so it cannot get lost. When a tray host comes back, the icon is in it.
    void theWindowShowsWhenTheTrayGoes()
    {
        putAway();
        QVERIFY(trayHost.stop());
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(tool, false)) != 0, patience::busyMachineMs);
        QCOMPARE(tool.state(), QProcess::Running);
        QVERIFY(screenshots::saveScreen(QStringLiteral("tray-gone-window-shown.png")));

        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(tool, true) != 0, patience::busyMachineMs);
    }

    // Exit from the tray ends the tool at once, with status 0.
    void trayExit()
    {
        putAway();
        QVERIFY2(openTrayMenu(), "the tray menu did not open");
        QVERIFY(xdotool::key({QStringLiteral("Up"), QStringLiteral("Return")}));
        QVERIFY(tool.waitForFinished(patience::busyMachineMs));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY(logText().contains(QStringLiteral("exit button pressed from systray menu")));
        QVERIFY(!logText().contains(QStringLiteral("Close Button Pressed")));
    }

    // The close button tells the players of a run that the tool stops, waits a second
    // for the commands to leave, then ends as Exit does.
    void closeButton()
    {
        startTool();
        QVERIFY(clickTitleBarButton(0));
        QVERIFY(tool.waitForFinished(patience::busyMachineMs));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        const QString log = logText();
        QVERIFY(log.contains(QStringLiteral("Close Button Pressed")));
        QVERIFY(log.indexOf(QStringLiteral("Close Button Pressed"))
                < log.lastIndexOf(QStringLiteral("exit button pressed from systray menu")));
    }

    // A log folder that cannot be made: the tool runs on, logging to its standard error.
    void logFolderCannotBeMade()
    {
        QTemporaryDir blocked;
        QFile plainFile(blocked.filePath(QStringLiteral("data")));
        QVERIFY(plainFile.open(QIODevice::WriteOnly));
        plainFile.close();

        prepare(tool, plainFile.fileName());
        tool.start();
        QVERIFY(tool.waitForStarted(patience::busyMachineMs));
        QTRY_VERIFY_WITH_TIMEOUT((window = visibleWindow(tool, false)) != 0, 30000);
        QCOMPARE(tool.state(), QProcess::Running);
        QVERIFY(clickTitleBarButton(0));
        QVERIFY(tool.waitForFinished(patience::busyMachineMs));
        QCOMPARE(tool.exitCode(), 0);
    }

    // The lock is the account's own: another account that holds its name first, with a
    // socket of its own, stops nothing. The tool starts, and its log says why it runs
    // without the lock.
    void anotherAccountHoldingTheLockStopsNothing()
    {
        if (::geteuid() != 0)
            QSKIP("needs root: a socket of another account");
        constexpr uid_t nobody = 65534;
        const QByteArray name = QStringLiteral("vesk-mavo/%1/ZentuConfigWizard.lock").arg(::geteuid()).toUtf8();
        AbstractNameHolder squatter(name, nobody);
        QVERIFY(squatter.isValid());
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QProcess other;
        prepare(other, home.path());
        other.start();
        QVERIFY(other.waitForStarted(patience::busyMachineMs));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(other, false) != 0, 30000);
        other.kill();
        QVERIFY(other.waitForFinished(patience::busyMachineMs));
        const QString expected = QStringLiteral("Running without the single-instance lock: @%1 is held by another "
                                                "account, uid 65534 (nobody)")
                                     .arg(QString::fromUtf8(name));
        QVERIFY2(logTextIn(home.path()).contains(expected), qPrintable(logTextIn(home.path()).right(2000)));
    }

    // Saved-topology lists that the schema accepts but that no person saves: the tool
    // comes up all the same, the list set aside like a damaged one, the pictures kept.
    void oversizedListsAreSetAside_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<qint64>("sparseSize"); // a file of that size that holds nothing, where not 0
        QTest::newRow("200,000 nested elements") << QByteArray("<ImageList>" + QByteArray("<x>").repeated(200000)
                                                               + QByteArray("</x>").repeated(200000) + "</ImageList>")
                                                 << qint64(0);
        QByteArray attributes;
        for (int number = 0; number < 200000; ++number)
            attributes += " a" + QByteArray::number(number) + "=\"\"";
        QTest::newRow("200,000 attributes") << QByteArray("<ImageList><x" + attributes + "/></ImageList>") << qint64(0);
        const QByteArray entry = "<ImageSetting Imgname=\"lobby.png\" imgModifiedDate=\"d\" imgpath=\"/x/lobby.png\"/>";
        QTest::newRow("50 MB of entries")
            << QByteArray("<ImageList>" + entry.repeated(50 * 1024 * 1024 / entry.size()) + "</ImageList>")
            << qint64(0);
        QTest::newRow("sparse, 2 GiB") << QByteArray() << (qint64(2) << 30);
    }

    void oversizedListsAreSetAside()
    {
        QFETCH(QByteArray, list);
        QFETCH(qint64, sparseSize);
        QTemporaryDir home;
        QTemporaryDir lock;
        const QString folder = home.filePath(toolFolderName);
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QStringLiteral("/ImageSetting.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(list) == list.size());
        if (sparseSize != 0 && !file.resize(sparseSize))
            QSKIP("this file system holds no file of that size");
        file.close();
        QFile picture(folder + QStringLiteral("/lobby.png"));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        picture.close();

        QProcess process;
        prepare(process, home.path());
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), lock.path());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lock.path());
        process.setProcessEnvironment(environment);
        QElapsedTimer started;
        started.start();
        process.start();
        QVERIFY(process.waitForStarted(patience::busyMachineMs));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindow(process, false) != 0 || process.state() == QProcess::NotRunning, 60000);
        std::printf("window after %lld ms\n", started.elapsed());
        QCOMPARE(process.state(), QProcess::Running);
        // Never read whole: a tool that took the list into memory held gigabytes.
        const qint64 peakKiB = processstatus::peakResidentKiB(process.processId());
        std::printf("peak resident memory %lld KiB\n", peakKiB);
        QVERIFY2(peakKiB > 0 && peakKiB < 512 * 1024, qPrintable(QString::number(peakKiB)));
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        process.kill();
        process.waitForFinished(5000);
        QCOMPARE(names.size(), 2);
        QVERIFY2(names.at(0).startsWith(QStringLiteral("ImageSetting.xml.invalid-")), qPrintable(names.join(',')));
        QCOMPARE(names.at(1), QStringLiteral("lobby.png"));
    }
};

QTEST_MAIN(TestConfigToolProgram)
#include "tst_configtoolprogram.moc"
