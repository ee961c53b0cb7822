// The tool's window shell in this process, in a private network namespace (it binds the
// command and announcement ports): what it builds, its relays to the tray, putting it
// away and bringing it back on a desktop without a tray, and the frameless drag.

#include "configuration/wizardcontroller.h"
#include "discovery/multicastmessagecontroller.h"
#include "logcapture.h"
#include "patience.h"
#include "tray/systemtraywidget.h"
#include "view/dialog.h"
#include "vyxrecord.h"
#include "wizard/mainwindow.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

namespace {

VYXData player(const QByteArray &key, quint32 ip = 0)
{
    VYXData data;
    data.setKey(QString::fromLatin1(key));
    data.setIp(ip);
    return data;
}

void sendMouse(QWidget *window, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
{
    QMouseEvent event(type, QPointF(at), window->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

class TestMainWindowShell : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<MainWindow> window;
    view::SystemTrayWidget *tray = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        window = std::make_unique<MainWindow>();
        tray = window->findChild<view::SystemTrayWidget *>();
        QVERIFY(tray);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanupTestCase() { window.reset(); }

    void buildsTheShell()
    {
        QCOMPARE(tray->parent(), window.get());
        QVERIFY(WizardController::getInst()->getHandler());
        auto *pages = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("pageDiscover"));
        QCOMPARE(window->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->currentIndex(), 1);
        // The notice waits, hidden and without parent, for the steps that show it.
        const QList<QWidget *> topLevels = QApplication::topLevelWidgets();
        const auto notice = std::find_if(topLevels.cbegin(), topLevels.cend(),
                                         [](QWidget *widget) { return qobject_cast<Dialog *>(widget); });
        QVERIFY(notice != topLevels.cend());
        QVERIFY(!(*notice)->isVisible());
    }

    void hidesTheNoPlayerNotice()
    {
        auto *notice = window->findChild<QLabel *>(QStringLiteral("labelNoVYXFound"));
        QVERIFY(notice->isVisible());
        Q_EMIT window->signalHideNoVYXLAbel();
        QVERIFY(!notice->isVisible());
        notice->show();
    }

    // A heartbeat report of the discovery reaches the tray through the window, at once,
    // for players the discovery heard announcing themselves from the report's address.
    void relaysHeartBeatsToTheTray()
    {
        Q_EMIT multicast::MulticastMessageController::getInst()->notifyVYXInfoChanged(player("A", 0x0A2B150C));
        Q_EMIT multicast::MulticastMessageController::getInst()->notifyVYXInfoChanged(player("C", 0x0A2B150D));
        Q_EMIT window->signalRefreshSystrayList();
        Q_EMIT multicast::MulticastMessageController::getInst()->signalToSendHBData(
            vyxrecord::pairing(0x0A2B150C, "B", "A", HEARTBEAT_DOWN));
        QCOMPARE(tray->heartBeats().size(), 1);
        QCOMPARE(tray->heartBeats().first().ip, 0x0A2B150C);

        Q_EMIT window->signalSetVYXListUnderConfig({player("C")});
        QVERIFY(tray->heartBeats().isEmpty());
        Q_EMIT multicast::MulticastMessageController::getInst()->signalToSendHBData(
            vyxrecord::pairing(0x0A2B150D, "A", "C", HEARTBEAT_DOWN));
        QCOMPARE(tray->heartBeats().size(), 1);
        QCOMPARE(tray->heartBeats().first().status, int(HEARTBEAT_ALIVE));

        Q_EMIT window->signalSetVYXListUnderConfig({});
        Q_EMIT window->signalRefreshSystrayList();
        QVERIFY(tray->heartBeats().isEmpty());
    }

    // Without a tray to come back from, the minimise button and the window manager's
    // close minimise the window instead of hiding it; the tray's title entry (or the
    // task bar) brings it back normal.
    void putAwayWithoutATray_data()
    {
        QTest::addColumn<bool>("byButton");
        QTest::newRow("minimise button") << true;
        QTest::newRow("window manager's close") << false;
    }

    void putAwayWithoutATray()
    {
        QFETCH(bool, byButton);
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        LogCapture log;
        if (byButton)
            window->findChild<QPushButton *>(QStringLiteral("minimizeButton"))->click();
        else
            QVERIFY(!window->close());
        QTRY_VERIFY_WITH_TIMEOUT(window->isMinimized(), patience::busyMachineMs);
        QVERIFY(window->isVisible());
        QVERIFY(log.messages().contains(QStringLiteral("close event")));

        const QList<QAction *> entries = tray->findChildren<QAction *>();
        const auto title = std::find_if(entries.cbegin(), entries.cend(), [](QAction *action) {
            return action->text() == QStringLiteral("VESK VYX Configuration Tool");
        });
        QVERIFY(title != entries.cend());
        (*title)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!window->isMinimized(), patience::busyMachineMs);
        QVERIFY(window->isVisible());
    }

    void dragsWithTheLeftButtonOnly_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("moved");
        QTest::newRow("left") << Qt::LeftButton << QPoint(30, 20);
        QTest::newRow("right") << Qt::RightButton << QPoint(0, 0);
        QTest::newRow("middle") << Qt::MiddleButton << QPoint(0, 0);
    }

    void dragsWithTheLeftButtonOnly()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, moved);
        window->move(100, 100);
        QTRY_COMPARE_WITH_TIMEOUT(window->pos(), QPoint(100, 100), patience::busyMachineMs);
        const QPoint start = window->pos();

        sendMouse(window.get(), QEvent::MouseButtonPress, button, button, QPoint(50, 10));
        sendMouse(window.get(), QEvent::MouseMove, Qt::NoButton, button, QPoint(80, 30));
        QTRY_COMPARE_WITH_TIMEOUT(window->pos(), start + moved, patience::busyMachineMs);
        sendMouse(window.get(), QEvent::MouseButtonRelease, button, Qt::NoButton, QPoint(80, 30));

        // After the release a move with the button held elsewhere does nothing.
        const QPoint released = window->pos();
        sendMouse(window.get(), QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(120, 60));
        QCOMPARE(window->pos(), released);
    }
};

QTEST_MAIN(TestMainWindowShell)
#include "tst_mainwindowshell.moc"
