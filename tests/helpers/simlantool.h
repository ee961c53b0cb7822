#pragma once

#include "simlan.h"

#include <QProcess>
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

    QProcess &process() { return *tool; }
    // The window's X id (0 before start()).
    qulonglong window() const { return id; }
    // Everything the tool has logged so far, its log files in name order.
    QString log() const;

private:
    const SimLan &lan;
    const SimLanNode &node;
    QTemporaryDir userFolder;
    std::unique_ptr<QProcess> tool;
    qulonglong id = 0;
};
