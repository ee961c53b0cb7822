/*
 * Runs a player's own copy of the application as that node and finds its window by process id.
 * Before launching, start() points the lock, runtime and cookie environment variables at a private
 * temporary folder. clickTab and shoot then act on that window and the screen.
 */
#include "simlanwindow.h"

#include "anyhostcookie.h"
#include "screenshots.h"
#include "xdotool.h"

#include <QFile>
#include <QTest>

SimLanWindow::SimLanWindow(const SimLan &lan, const SimLanNode &player) : lan(lan), player(player) {}

SimLanWindow::~SimLanWindow()
{
    // Nothing to end when start() never launched a process.
    if (!process)
        return;
    // The application gets 10 s to end after terminate; only then is it killed.
    process->terminate();
    if (!process->waitForFinished(10000))
        process->kill();
    process->waitForFinished(5000);
}

bool SimLanWindow::start(int timeoutMs)
{
    const QString program = player.folder + QStringLiteral("/VeskMavoApplication");
    const QString cookieFile = lockFolder.filePath(QStringLiteral("Xauthority"));
    if (!lockFolder.isValid() || !QFile::exists(program) || !anyhostcookie::write(cookieFile))
        return false;
    // The node's process inherits these from this one.
    qputenv("TMPDIR", QFile::encodeName(lockFolder.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(lockFolder.path()));
    qputenv("XAUTHORITY", QFile::encodeName(cookieFile));
    process = lan.startAsNode(player, program, {});
    if (!process->waitForStarted())
        return false;
    id = xdotool::waitForWindow(process->processId(), QString(), timeoutMs);
    return id != 0;
}

bool SimLanWindow::clickTab(int index) const
{
    const QRect frame = xdotool::geometry(id);
    // Four equal tabs have centres at width × (2i+1)/8: in an 800 px wide window, tab 1 is clicked
    // at (300, 58).
    const bool clicked = xdotool::click(id, QPoint(frame.width() * (2 * index + 1) / 8, 58), 1);
    QTest::qWait(500);
    return clicked;
}

bool SimLanWindow::shoot(const QString &fileName)
{
    QTest::qWait(700);
    return screenshots::saveScreen(fileName);
}
