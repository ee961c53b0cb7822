#pragma once

#include "simlan.h"

#include <QDir>
#include <QPoint>
#include <QProcess>
#include <QRgb>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The configuration tool as a person runs it on a node of a simulated LAN: the built
// VeskMavoConfigurationTool as a program of its own in the node's namespace, on this
// test's X server through an any-host cookie, with its own data folder (its log, its
// saved topologies) and single-instance lock. Killed when this goes, if still running.
class SimLanTool
{
public:
    SimLanTool(const SimLan &lan, const SimLanNode &node);
    ~SimLanTool();
    SimLanTool(const SimLanTool &) = delete;
    SimLanTool &operator=(const SimLanTool &) = delete;

    // Starts the tool and waits for its window; false when it did not show.
    bool start(int timeoutMs = 60000);
    // Brings the window above any other (another tool's, say), as a person clicks it to the front.
    bool raise() const;
    // As a person starts a run of the first `rows` players of the discovery table: ticks each
    // row once its box shows, then presses Next once it turns blue. False when a box or Next
    // did not show within the time.
    bool tickAndStart(int rows, int timeoutMs = 60000) const;
    // As a person goes on from the primary page: ticks the confirm box once the walk shows
    // it, then presses Next once it turns blue. False when either did not show within the time.
    bool confirmPrimaryDisplays(int timeoutMs = 60000) const;

    QProcess &process() { return *tool; }
    // The window's X id (0 before start()).
    qulonglong window() const { return id; }

    // Points of the window, as a person finds them: the tick box of a row of the discovery
    // table (the first rows, without scrolling), Next (discovery and primary page), and the
    // title bar's button that puts the window into the tray.
    static QPoint tickBox(int row);
    // The box under the primary page's text that confirms the primary displays.
    static QPoint confirmBox() { return QPoint(70, 322); }
    QPoint nextButton() const;
    // Reset, left of Next on the discovery page.
    QPoint resetButton() const;
    QPoint trayButton() const;
    // The window shows something light there: a tick box of the discovery table, say.
    bool lightAt(const QPoint &at) const { return lightAt(id, at); }
    // The same for any window of the tool (one started otherwise).
    static bool lightAt(qulonglong window, const QPoint &at);
    // The caption of a row of the discovery table shows the warning red: its key is claimed
    // from two addresses.
    bool claimShownAt(int row) const;
    // Next is blue, not grey: the page takes it (a person clicks it once it looks so).
    bool nextEnabled() const;
    // Opens the tray menu (a tray host runs), again and again until it lists at least
    // `fewest` players as down, and leaves it open; *down is the last count (the menu is
    // painted at once, all entries together). False when it never listed that many.
    bool openTrayMenuListing(int fewest, int *down, int timeoutMs = 60000) const;
    // The entries of an open tray menu with the red "down" indicator: runs of rows that show its red.
    static int downEntries(qulonglong menuWindow);
    // The window shows the warning red somewhere in the area (window coordinates, clipped
    // to the window): a warning line, a failed step.
    bool warningShownIn(const QRect &area) const;
    // Where the tool keeps its saved topology pictures.
    QDir dataFolder() const;
    // Everything the tool has logged so far, its log files in name order.
    QString log() const;
    // The size of its log files together, in bytes.
    qint64 logBytes() const;

private:
    QDir logFolder() const;
    // The colour the screen shows at a point of the window.
    static QRgb pixelAt(qulonglong window, const QPoint &at);

    const SimLan &lan;
    const SimLanNode &node;
    QTemporaryDir userFolder;
    std::unique_ptr<QProcess> tool;
    qulonglong id = 0;
};
