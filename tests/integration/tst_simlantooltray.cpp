// The configuration tool on a bare node of a simulated LAN beside two configured
// players, on an X server with a tray host: its tray lists the player whose partner
// stops answering, with the bell on its icon, and drops the entry when the partner
// is back. Exit from the tray sends the players nothing. Root only.

#include "screenshots.h"
#include "simlan.h"
#include "trayhost.h"
#include "xdotool.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

class TestSimLanToolTray : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir userFolder;

    QString toolLog() const
    {
        QString text;
        const QDir logs(userFolder.filePath(QStringLiteral("data/Vesk Vyx Tarsel Suite Configuration Tool/logs")));
        for (const QFileInfo &file : logs.entryInfoList(QDir::Files, QDir::Name)) {
            QFile log(file.filePath());
            if (log.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(log.readAll());
        }
        return text;
    }

    // The node has a host name of its own, and the X server's cookie is filed under the
    // test's: a copy of the cookie for any host lets the tool on the node in.
    bool writeWildcardCookie(const QString &path) const
    {
        QProcess list;
        list.start(QStringLiteral("xauth"), {QStringLiteral("nlist"), qEnvironmentVariable("DISPLAY")});
        if (!list.waitForFinished(10000) || list.exitCode() != 0)
            return false;
        QByteArray entries;
        for (QByteArray entry : list.readAllStandardOutput().split('\n')) {
            if (entry.size() > 4)
                entries += "ffff" + entry.mid(4) + '\n';
        }
        QProcess merge;
        merge.start(QStringLiteral("xauth"),
                    {QStringLiteral("-f"), path, QStringLiteral("nmerge"), QStringLiteral("-")});
        merge.write(entries);
        merge.closeWriteChannel();
        return !entries.isEmpty() && merge.waitForFinished(10000) && merge.exitCode() == 0;
    }

    static bool saveTrayMenu(qint64 tool, const QString &fileName)
    {
        if (!TrayHost::openMenu(tool, 0))
            return false;
        QTest::qWait(500);
        const bool saved = screenshots::saveScreen(fileName);
        return xdotool::key({QStringLiteral("Escape")}) && saved;
    }

private Q_SLOTS:
    void initTestCase() { VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN(); }

    void trayReportsADownPartner()
    {
        QVERIFY(userFolder.isValid());
        QVERIFY(QDir().mkpath(userFolder.filePath(QStringLiteral("data"))));
        QVERIFY(QDir().mkpath(userFolder.filePath(QStringLiteral("tmp"))));
        const QString cookie = userFolder.filePath(QStringLiteral("Xauthority"));
        QVERIFY(writeWildcardCookie(cookie));
        TrayHost trayHost;
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
        SimLan lan(2, 1, {QStringLiteral("--configured")});
        QVERIFY2(lan.isUp(), qPrintable(lan.error()));
        const SimLanNode &first = lan.players().at(0);
        const SimLanNode &second = lan.players().at(1);

        const auto tool = lan.startAsNode(
            lan.bareNodes().at(0), QStringLiteral("env"),
            {QStringLiteral("XAUTHORITY=") + cookie,
             QStringLiteral("XDG_DATA_HOME=") + userFolder.filePath(QStringLiteral("data")),
             QStringLiteral("TMPDIR=") + userFolder.filePath(QStringLiteral("tmp")),
             QStringLiteral(VESK_BIN_DIR "/VeskMavoConfigurationTool")});
        QVERIFY(tool->waitForStarted(5000));
        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = TrayHost::visibleWindow(tool->processId(), false)) != 0, 60000);
        QTest::qWait(1500);
        QVERIFY(screenshots::saveScreen(QStringLiteral("window-at-start.png")));

        // Into the tray: while the window shows it is modal and the tray icon takes no clicks.
        const QRect frame = xdotool::geometry(window);
        QVERIFY(xdotool::click(window, QPoint(frame.width() - 71, 17), 1));
        QTRY_VERIFY_WITH_TIMEOUT(TrayHost::visibleWindow(tool->processId(), false) == 0, 10000);

        QTRY_VERIFY_WITH_TIMEOUT(toolLog().contains(QStringLiteral("SystemTrayWidget:: New HB info added [2]")), 60000);

        // What the tool logs from now on.
        qsizetype seen = 0;
        const auto loggedSince = [&](const QString &line) { return toolLog().indexOf(line, seen) >= 0; };
        {
            seen = toolLog().size();
            QCOMPARE(::kill(pid_t(first.pid), SIGSTOP), 0);
            const auto resume = qScopeGuard([&] { ::kill(pid_t(first.pid), SIGCONT); });
            QElapsedTimer silent;
            silent.start();
            QTRY_VERIFY_WITH_TIMEOUT(loggedSince(QStringLiteral("update systray for VYX IP :: ") + second.address),
                                     60000);
            qInfo("Tray entry %lld ms after the first player stopped", silent.elapsed());
            QVERIFY(saveTrayMenu(tool->processId(), QStringLiteral("tray-menu-partner-down.png")));
            seen = toolLog().size();
        }
        QTRY_VERIFY_WITH_TIMEOUT(loggedSince(QStringLiteral("SystemTrayWidget:: HB status changed from [0] to [1]")),
                                 60000);
        QVERIFY(saveTrayMenu(tool->processId(), QStringLiteral("tray-menu-partner-back.png")));

        // Exit: at once, status 0, and no command reaches the players.
        QVERIFY(TrayHost::openMenu(tool->processId(), 0));
        QVERIFY(xdotool::key({QStringLiteral("Up"), QStringLiteral("Return")}));
        QVERIFY(tool->waitForFinished(15000));
        QCOMPARE(tool->exitCode(), 0);
        QTest::qWait(2000);
        for (const SimLanNode &player : lan.players())
            QVERIFY(!serviceLog(player).contains(QStringLiteral("Receiving P2P Message")));
        QVERIFY(lan.stop());
    }
};

QTEST_MAIN(TestSimLanToolTray)
#include "tst_simlantooltray.moc"
