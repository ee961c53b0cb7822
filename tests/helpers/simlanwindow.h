#pragma once

#include "simlan.h"

#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// The monitoring application as the person at a player of a simulated LAN sees it: the
// player's own copy of VeskMavoApplication, run as the node (its namespace, machine id
// and host name) on this test's X server through an any-host cookie, with its
// single-instance lock apart from any other test's. Ended when this goes.
class SimLanWindow
{
public:
    SimLanWindow(const SimLan &lan, const SimLanNode &player);
    ~SimLanWindow();
    SimLanWindow(const SimLanWindow &) = delete;
    SimLanWindow &operator=(const SimLanWindow &) = delete;

    // Starts the application and waits for its window; false when it did not show.
    bool start(int timeoutMs = 60000);

    qint64 processId() const { return process ? process->processId() : 0; }
    // The window's X id (0 before start()).
    qulonglong window() const { return id; }

    // Clicks one of the window's tabs: the players are server-capable, so four tabs of
    // equal width under the title bar.
    bool clickTab(int index) const;

    // Writes the whole screen (screenshots::saveScreen) once the application had time to
    // draw what it was last told.
    static bool shoot(const QString &fileName);

private:
    const SimLan &lan;
    const SimLanNode &player;
    QTemporaryDir lockFolder;
    std::unique_ptr<QProcess> process;
    qulonglong id = 0;
};
