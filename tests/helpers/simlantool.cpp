/*
 * Runs the configuration tool as a separate program under a simulated LAN node and drives it
 * through X the way a person would. start() builds a throw-away user folder with an any-host
 * cookie, data and tmp folders, launches the tool through env, and stores the window id that every
 * later click and screen read uses. Controls are found at fixed points or at offsets from the
 * window's edges. Their state is judged by grabbing screen pixels there and testing for light,
 * blue or warning red. The log helpers read the files the tool wrote under the same user folder.
 */
#include "simlantool.h"

#include "anyhostcookie.h"
#include "patience.h"
#include "trayhost.h"
#include "xdotool.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace {

// The red of the tool's warnings and of the tray's "down" indicator.
bool isWarningRed(QRgb pixel)
{
    // Strong red with little green or blue: (200, 60, 60) passes, while (200, 120, 60) fails on
    // green.
    return qRed(pixel) > 180 && qGreen(pixel) < 110 && qBlue(pixel) < 110;
}

} // namespace

// Only references are kept, so the lan and node must outlive this object.
SimLanTool::SimLanTool(const SimLan &lan, const SimLanNode &node) : lan(lan), node(node) {}

SimLanTool::~SimLanTool()
{
    // tool is null when start() failed before launching; otherwise the process is killed and
    // waited for up to 5 s in this body, which runs before the members, the temporary folder among
    // them, are destroyed.
    if (tool && tool->state() != QProcess::NotRunning) {
        tool->kill();
        tool->waitForFinished(5000);
    }
}

bool SimLanTool::start(int timeoutMs)
{
    const QString cookie = userFolder.filePath(QStringLiteral("Xauthority"));
    // On any failed preparation no process is started and tool stays null.
    if (!userFolder.isValid() || !QDir().mkpath(userFolder.filePath(QStringLiteral("data")))
        || !QDir().mkpath(userFolder.filePath(QStringLiteral("tmp"))) || !anyhostcookie::write(cookie))
        return false;
    // Its single-instance lock in a runtime folder below the temporary one.
    tool = lan.startAsNode(node, QStringLiteral("env"),
                           {QStringLiteral("--unset=XDG_RUNTIME_DIR"), QStringLiteral("XAUTHORITY=") + cookie,
                            QStringLiteral("XDG_DATA_HOME=") + userFolder.filePath(QStringLiteral("data")),
                            QStringLiteral("TMPDIR=") + userFolder.filePath(QStringLiteral("tmp")),
                            QStringLiteral(VESK_BIN_DIR "/VeskMavoConfigurationTool")});
    if (!tool->waitForStarted(patience::busyMachineMs))
        return false;
    // By its title: with a tray host the tool's tray icon is a window of its own too.
    id = xdotool::waitForWindow(tool->processId(), QStringLiteral("Vesk VYX Tarsel Suite – Configuration Tool"),
                                timeoutMs);
    // 0 means no window with that title appeared for the process within timeoutMs.
    return id != 0;
}

bool SimLanTool::raise() const
{
    bool raised = false;
    // raised starts false, so the method reports false unless the call sets it.
    xdotool::run({QStringLiteral("windowraise"), QString::number(id)}, &raised);
    return raised;
}

bool SimLanTool::tickAndStart(int rows, int timeoutMs) const
{
    // Screen grabs read whatever is on top, so the window is raised first, or a covering window's
    // pixels would be judged instead.
    if (!raise())
        return false;
    // Every box must show before any is clicked, and each wait gets the full timeout, so the worst
    // case is rows × timeoutMs.
    for (int row = 0; row < rows; ++row) {
        if (!QTest::qWaitFor([&] { return lightAt(tickBox(row)); }, timeoutMs))
            return false;
    }
    for (int row = 0; row < rows; ++row) {
        if (!xdotool::click(id, tickBox(row), 1))
            return false;
    }
    // Next is clicked only after it turns blue; a click on a grey button would be lost.
    return QTest::qWaitFor([&] { return nextEnabled(); }, timeoutMs) && xdotool::click(id, nextButton(), 1);
}

bool SimLanTool::confirmPrimaryDisplays(int timeoutMs) const
{
    // The && chain stops at the first failing step, so no click happens on a box or button that
    // never showed.
    return raise() && QTest::qWaitFor([&] { return lightAt(confirmBox()); }, timeoutMs)
           && xdotool::click(id, confirmBox(), 1) && QTest::qWaitFor([&] { return nextEnabled(); }, timeoutMs)
           && xdotool::click(id, nextButton(), 1);
}

QPoint SimLanTool::tickBox(int row)
{
    // Row 0 is at (574, 200) and each further row is 49 px lower, so row 2 is at (574, 298).
    return QPoint(574, 200 + 49 * row);
}

QPoint SimLanTool::nextButton() const
{
    const QRect frame = xdotool::geometry(id);
    // Measured from the bottom-right corner: in an 800×600 window this gives (729, 561).
    return QPoint(frame.width() - 71, frame.height() - 39);
}

QPoint SimLanTool::resetButton() const
{
    // In that 800×600 window Reset is at (623, 561).
    return nextButton() - QPoint(106, 0);
}

QPoint SimLanTool::trayButton() const
{
    return QPoint(xdotool::geometry(id).width() - 71, 17);
}

QRgb SimLanTool::pixelAt(qulonglong window, const QPoint &at)
{
    const QRect frame = xdotool::geometry(window);
    // Grabbing from window 0 reads screen coordinates, so the window's frame origin is added to
    // the point.
    const QImage pixel =
        QGuiApplication::primaryScreen()->grabWindow(0, frame.x() + at.x(), frame.y() + at.y(), 1, 1).toImage();
    // A failed grab yields 0 (black), which makes lightAt and nextEnabled both false.
    return pixel.isNull() ? 0 : pixel.pixel(0, 0);
}

bool SimLanTool::lightAt(qulonglong window, const QPoint &at)
{
    // Pure white (gray 255) counts as light, while mid grey (about 128) does not.
    return qGray(pixelAt(window, at)) > 200;
}

bool SimLanTool::claimShownAt(int row) const
{
    // The caption beside the row's box, as far as a wrapped second line.
    const QPoint box = tickBox(row);
    // A 300×40 band starting 30 px right of the box and reaching 20 px above and below it; for row
    // 0 that is (604, 180, 300, 40).
    return warningShownIn(QRect(box.x() + 30, box.y() - 20, 300, 40));
}

bool SimLanTool::warningShownIn(const QRect &area) const
{
    const QRect frame = xdotool::geometry(id);
    // The grab is clipped to the window so nothing outside it is read; an area wholly outside
    // gives an empty image and false.
    const QRect clipped = area.intersected(QRect(QPoint(0, 0), frame.size()));
    const QImage shown = QGuiApplication::primaryScreen()
                             ->grabWindow(0, frame.x() + clipped.x(), frame.y() + clipped.y(), clipped.width(),
                                          clipped.height())
                             .toImage();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            if (isWarningRed(shown.pixel(x, y)))
                return true;
        }
    }
    return false;
}

bool SimLanTool::nextEnabled() const
{
    // Left of the button's text, on its face.
    const QRgb face = pixelAt(id, nextButton() - QPoint(30, 0));
    // The point 30 px left of Next's centre must be clearly blue: blue above 160 with red below
    // 80.
    return qBlue(face) > 160 && qRed(face) < 80;
}

int SimLanTool::downEntries(qulonglong menuWindow)
{
    const QRect frame = xdotool::geometry(menuWindow);
    const QImage menu =
        QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
    int entries = 0;
    bool inEntry = false;
    // An entry's indicator spans several pixel rows, so runs of red rows are counted, not rows:
    // red at rows 3–8 and 20–25 counts 2.
    for (int y = 0; y < menu.height(); ++y) {
        bool red = false;
        // The scan of a row stops at its first red pixel.
        for (int x = 0; x < menu.width() && !red; ++x)
            red = isWarningRed(menu.pixel(x, y));
        entries += red && !inEntry ? 1 : 0;
        inEntry = red;
    }
    return entries;
}

bool SimLanTool::openTrayMenuListing(int fewest, int *down, int timeoutMs) const
{
    return QTest::qWaitFor(
        [&] {
            const qulonglong menu = TrayHost::openMenu(tool->processId(), 0);
            *down = menu ? downEntries(menu) : 0;
            // A menu that listed too few is closed with Escape so the next try, which waits for no
            // open menu, can click the icon again.
            if (menu && *down < fewest)
                xdotool::key({QStringLiteral("Escape")});
            // *down keeps the last count even when the wait times out; a menu that listed enough
            // stays open.
            return *down >= fewest;
        },
        timeoutMs);
}

QDir SimLanTool::dataFolder() const
{
    return QDir(userFolder.filePath(QStringLiteral("data/Vesk Vyx Tarsel Suite Configuration Tool")));
}

QDir SimLanTool::logFolder() const
{
    return QDir(dataFolder().filePath(QStringLiteral("logs")));
}

QString SimLanTool::log() const
{
    QString text;
    // Files are read in name order so the text follows their names; a file that fails to open is
    // skipped without a message.
    for (const QFileInfo &file : logFolder().entryInfoList(QDir::Files, QDir::Name)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}

qint64 SimLanTool::logBytes() const
{
    qint64 bytes = 0;
    // A missing logs folder lists nothing, giving 0.
    for (const QFileInfo &file : logFolder().entryInfoList(QDir::Files))
        bytes += file.size();
    return bytes;
}
