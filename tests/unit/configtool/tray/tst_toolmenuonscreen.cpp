// The tool's tray menu as a person opens it: a right click on the icon in a real tray
// (an X server with a tray host at the top right). The whole menu lies on the screen and
// every entry is as wide as its text, including a down entry with a long address, and
// one that arrives while the menu is open.

#include "paintwatch.h"
#include "patience.h"
#include "screenshots.h"
#include "tray/systemtraywidget.h"
#include "trayhost.h"
#include "vyxrecord.h"
#include "xdotool.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

namespace {

using vyxrecord::keyA;
using vyxrecord::keyB;

// The width the menu's style gives an entry's text (16 px), less the item's padding.
constexpr int textPixelSize = 16;
constexpr int itemPadding = 30 + 30;

// The player announces itself from the address its reports come from.
void announce(view::SystemTrayWidget &tray, const QByteArray &key, const QString &address)
{
    VYXData player;
    player.setKey(QString::fromLatin1(key));
    player.setIp(vyxrecord::ipv4(address));
    tray.notePlayerAnnounced(player);
}

// What of the open menu does not show: parts off the screen, entries cut short.
QStringList hidden(QMenu *menu)
{
    QStringList problems;
    const QRect screen = menu->screen()->geometry();
    if (!screen.contains(menu->geometry()))
        problems << QStringLiteral("menu at %1,%2 %3x%4 leaves the screen")
                        .arg(menu->x())
                        .arg(menu->y())
                        .arg(menu->width())
                        .arg(menu->height());
    QFont font = menu->font();
    font.setPixelSize(textPixelSize);
    const QFontMetrics metrics(font);
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const int needed = metrics.horizontalAdvance(action->text()) + itemPadding;
        const int width = menu->actionGeometry(action).width();
        if (width < needed)
            problems << QStringLiteral("\"%1\" %2 wide, needs %3").arg(action->text()).arg(width).arg(needed);
    }
    return problems;
}

// Whether the tray shows the icon: Qt's own widget for it, where the desktop's tray embeds
// windows, is exposed on the X server. Looked up anew each time: Qt replaces that widget
// when the tray announces itself, which can come after the icon was first docked.
bool iconShown()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qstrcmp(widget->metaObject()->className(), "QSystemTrayIconSys") == 0)
            return widget->windowHandle() && widget->windowHandle()->isExposed();
    }
    return false;
}

} // namespace

class TestToolMenuOnScreen : public QObject
{
    Q_OBJECT

    TrayHost trayHost;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("DISPLAY"), "needs an X server (the test runs on its own Xvfb)");
        QString error;
        QVERIFY2(trayHost.start(&error), qPrintable(error));
    }

    void wholeMenuShows()
    {
        view::SystemTrayWidget tray;
        QMenu *menu = tray.findChild<QSystemTrayIcon *>()->contextMenu();
        announce(tray, keyA, QStringLiteral("192.168.100.200"));
        announce(tray, keyB, QStringLiteral("10.43.21.12"));
        tray.updateHeartBeatMonitorInfo(vyxrecord::pairing(vyxrecord::ipv4("10.43.21.12"), keyA, keyB, 0));
        // The person sees the icon in the tray host before clicking it.
        QTRY_VERIFY_WITH_TIMEOUT(iconShown(), 20000);

        PaintWatch menuShown(menu);
        // Clicked again if nothing opened, as a person would: the icon shown may be the one
        // Qt is about to replace.
        QVERIFY2(QTest::qWaitFor([] { return TrayHost::openMenu(QCoreApplication::applicationPid(), 0) != 0; }, 40000),
                 "the tray menu did not open");
        QVERIFY(menuShown.waitForPaint());
        QCOMPARE(hidden(menu).join(QStringLiteral("; ")), QString());
        QVERIFY(screenshots::saveScreen(QStringLiteral("tray-menu-one-down.png")));

        // A report while the person reads the menu: the menu grows, still whole.
        tray.updateHeartBeatMonitorInfo(vyxrecord::pairing(vyxrecord::ipv4("192.168.100.200"), keyB, keyA, 0));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("192.168.100.200's paired VYX is down"));
        QVERIFY(menuShown.waitForPaint());
        QCOMPARE(menu->geometry().size(), menu->sizeHint());
        QCOMPARE(hidden(menu).join(QStringLiteral("; ")), QString());
        QVERIFY(screenshots::saveScreen(QStringLiteral("tray-menu-grown-while-open.png")));
        QVERIFY(xdotool::key({QStringLiteral("Escape")}));
        QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), patience::busyMachineMs);
    }
};

QTEST_MAIN(TestToolMenuOnScreen)
#include "tst_toolmenuonscreen.moc"
