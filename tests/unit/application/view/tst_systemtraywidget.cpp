// The tray icon's menu: entries of the monitored applications and the watched
// players follow the lists they are given (an existing entry keeps its title and
// place, its dot follows the state), the About titles, and the fixed entries.

#include "messagecapture.h"
#include "patience.h"
#include "standinopener.h"
#include "view/systemtraywidget.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include <cstring>

namespace {

const QString dots = QStringLiteral(":/resources/vesk-images/statusindicator/");

using Application = QPair<QString, int>;             // name, state
using Player = std::tuple<QByteArray, QString, int>; // paired key, address, heartbeat status
using Entry = QPair<QString, QString>;               // title, dot file (empty: no icon)

QList<appMonitor::WDTApplicationData> applications(const QList<Application> &list)
{
    QList<appMonitor::WDTApplicationData> result;
    for (const Application &entry : list) {
        appMonitor::WDTApplicationData application(entry.first, QStringLiteral("/opt/") + entry.first);
        application.setState(APPLICATION_STATE(entry.second));
        result << application;
    }
    return result;
}

QList<HeartBeatMonitor> players(const QList<Player> &list)
{
    QList<HeartBeatMonitor> result;
    for (const auto &[key, address, status] : list) {
        HeartBeatMonitor player;
        player.ipv4 = qint32(QHostAddress(address).toIPv4Address());
        std::memcpy(player.pairedKey, key.constData(), size_t(key.size()));
        player.status = status;
        result << player;
    }
    return result;
}

QImage rendered(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The menu from the top down to the first separator (the applications) or
// between the two separators (the players).
QList<QAction *> group(QMenu *menu, int separatorsBefore)
{
    QList<QAction *> entries;
    int separators = 0;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator()) {
            ++separators;
            continue;
        }
        if (separators == separatorsBefore)
            entries << action;
    }
    return entries;
}

void compareEntries(const QList<QAction *> &actions, const QList<Entry> &expected)
{
    QStringList titles, expectedTitles;
    for (QAction *action : actions)
        titles << action->text();
    for (const Entry &entry : expected)
        expectedTitles << entry.first;
    QCOMPARE(titles, expectedTitles);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QString dot = expected.at(i).second;
        if (dot.isEmpty()) {
            QVERIFY2(actions.at(i)->icon().isNull(), qPrintable(titles.at(i)));
            continue;
        }
        const QImage wanted = rendered(QIcon(dots + dot));
        QVERIFY2(!wanted.isNull(), qPrintable(dot));
        QVERIFY2(rendered(actions.at(i)->icon()) == wanted, qPrintable(titles.at(i) + QStringLiteral(" ") + dot));
    }
}

} // namespace

class TestSystemTrayWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dotsDiffer()
    {
        // The table below tells dots apart by their pixels.
        const QStringList files{"yellow1.png", "blue1.png", "red1.png", "grey1.png", "trans-green-icon.png"};
        QSet<QByteArray> pictures;
        for (const QString &file : files) {
            const QImage image = rendered(QIcon(dots + file));
            QVERIFY2(!image.isNull(), qPrintable(file));
            pictures.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        }
        QCOMPARE(pictures.size(), files.size());
    }

    void applicationEntries_data()
    {
        QTest::addColumn<QList<Application>>("first");
        QTest::addColumn<QList<Application>>("second");
        QTest::addColumn<QList<Entry>>("entries");

        QTest::newRow("one state each")
            << QList<Application>{} << QList<Application>{{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 7}}
            << QList<Entry>{{"a", "yellow1.png"}, {"b", "blue1.png"}, {"c", "red1.png"}, {"d", "grey1.png"}, {"e", ""}};
        QTest::newRow("a dropped application removes exactly its entry")
            << QList<Application>{{"a", 1}, {"b", 1}, {"c", 1}} << QList<Application>{{"a", 1}, {"c", 0}}
            << QList<Entry>{{"a", "blue1.png"}, {"c", "yellow1.png"}};
        QTest::newRow("one name twice shares an entry with the later dot")
            << QList<Application>{} << QList<Application>{{"a", 1}, {"a", 2}} << QList<Entry>{{"a", "red1.png"}};
        QTest::newRow("a known entry keeps its place")
            << QList<Application>{{"a", 1}, {"b", 1}} << QList<Application>{{"c", 3}, {"b", 2}, {"a", 1}}
            << QList<Entry>{{"a", "blue1.png"}, {"b", "red1.png"}, {"c", "grey1.png"}};
        QTest::newRow("an empty list empties the group")
            << QList<Application>{{"a", 1}} << QList<Application>{} << QList<Entry>{};
    }

    void applicationEntries()
    {
        QFETCH(QList<Application>, first);
        QFETCH(QList<Application>, second);
        QFETCH(QList<Entry>, entries);

        view::SystemTrayWidget tray;
        tray.updateAppList(applications(first));
        tray.updateAppList(applications(second));
        compareEntries(group(tray.menu(), 0), entries);
        QVERIFY(group(tray.menu(), 1).isEmpty());
    }

    void playerEntries_data()
    {
        QTest::addColumn<QList<Player>>("first");
        QTest::addColumn<QList<Player>>("second");
        QTest::addColumn<QList<Entry>>("entries");

        const QByteArray keyA = "0123456789abcdef0123456789abcdef";
        const QByteArray keyB = "fedcba9876543210fedcba9876543210";
        QTest::newRow("seen, lost, unknown")
            << QList<Player>{} << QList<Player>{{keyA, "10.0.0.2", 1}, {keyB, "10.0.0.3", 0}, {"k", "10.0.0.4", 5}}
            << QList<Entry>{
                   {"VYX : 10.0.0.2", "trans-green-icon.png"}, {"VYX : 10.0.0.3", "red1.png"}, {"VYX : 10.0.0.4", ""}};
        QTest::newRow("1 -> 0 turns the dot red in place, the title stays")
            << QList<Player>{{keyA, "10.0.0.2", 1}, {keyB, "10.0.0.3", 1}}
            << QList<Player>{{keyB, "10.0.0.3", 1}, {keyA, "10.0.0.9", 0}}
            << QList<Entry>{{"VYX : 10.0.0.2", "red1.png"}, {"VYX : 10.0.0.3", "trans-green-icon.png"}};
        QTest::newRow("a player no longer watched goes")
            << QList<Player>{{keyA, "10.0.0.2", 1}, {keyB, "10.0.0.3", 1}} << QList<Player>{{keyB, "10.0.0.3", 1}}
            << QList<Entry>{{"VYX : 10.0.0.3", "trans-green-icon.png"}};
    }

    void playerEntries()
    {
        QFETCH(QList<Player>, first);
        QFETCH(QList<Player>, second);
        QFETCH(QList<Entry>, entries);

        view::SystemTrayWidget tray;
        tray.updateAppList(applications({{"a", 1}}));
        tray.updateHeartBeatMonitorInfo(players(first));
        tray.updateHeartBeatMonitorInfo(players(second));
        compareEntries(group(tray.menu(), 1), entries);
        compareEntries(group(tray.menu(), 0), {{"a", "blue1.png"}});
    }

    void fixedEntriesAndVersions()
    {
        view::SystemTrayWidget tray;
        QCOMPARE(tray.trayIcon()->toolTip(), QStringLiteral("VESK VYX Tarsel Suite"));
        QVERIFY(!tray.trayIcon()->icon().isNull());
        QCOMPARE(tray.trayIcon()->contextMenu(), tray.menu());

        const QList<QAction *> fixed = group(tray.menu(), 2);
        QStringList titles;
        for (QAction *action : fixed)
            titles << action->text();
        QCOMPARE(titles, (QStringList{"VESK VYX Tarsel Suite", "View Logs", "About", "Exit"}));
        QMenu *about = fixed.at(2)->menu();
        QVERIFY(about);
        auto aboutTitles = [about] {
            QStringList texts;
            for (QAction *action : about->actions())
                texts << action->text();
            return texts;
        };
        QCOMPARE(aboutTitles(), (QStringList{"VESK VYX Tarsel Suite", "Application Version: ", "Service Version:"}));
        tray.updateApplicationVersionInfo(QStringLiteral("4.0.0.6"));
        tray.updateServiceVersionInfo(QStringLiteral("4.0.0.3"));
        QCOMPARE(aboutTitles(),
                 (QStringList{"VESK VYX Tarsel Suite", "Application Version: 4.0.0.6", "Service Version: 4.0.0.3"}));

        QSignalSpy shown(&tray, &view::SystemTrayWidget::notifyShowMaximized);
        QSignalSpy logs(&tray, &view::SystemTrayWidget::notifyViewLog);
        QSignalSpy exits(&tray, &view::SystemTrayWidget::notifyExitApplication);
        fixed.at(0)->trigger();
        fixed.at(1)->trigger();
        fixed.at(3)->trigger();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(logs.count(), 1);
        QCOMPARE(exits.count(), 1);
    }

    void licenceOpensOnlyWhenItExists()
    {
        view::SystemTrayWidget tray;
        QAction *licence = group(tray.menu(), 2).at(2)->menu()->actions().at(0);
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/../License");
        const QString document = folder + QStringLiteral("/Linux_License.html");
        StandInOpener opener;
        QVERIFY(opener.isValid());
        MessageCapture log;

        QFile::remove(document);
        licence->trigger();

        QVERIFY(QDir().mkpath(folder));
        QFile file(document);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        licence->trigger();
        // Until the opener has ended: it reads its status from the stand-in.
        const QString opened = QStringLiteral("The desktop opened [%1]").arg(QDir::cleanPath(document));
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(opened), patience::busyMachineMs);
        QCOMPARE(opener.files(), QStringList{QDir::cleanPath(document)});
        QFile::remove(document);
    }
};

QTEST_MAIN(TestSystemTrayWidget)
#include "tst_systemtraywidget.moc"
