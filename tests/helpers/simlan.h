#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

// The simulated LAN adds namespaces under /run/netns and a bridge: root only. Test
// programs of the LAN skip (with this message, which CTest reports as a skip) otherwise.
#define VESK_SKIP_UNLESS_ROOT_FOR_SIMLAN()                                                                             \
    do {                                                                                                               \
        if (::geteuid() != 0)                                                                                          \
            QSKIP("the simulated LAN needs root");                                                                     \
    } while (false)

// One node of a simulated LAN as scripts/simlan reports it.
struct SimLanNode {
    QString kind; // "player" (runs VeskMavoService) or "bare"
    int index = 0;
    QString netns;
    QString address;
    QString hostName;
    QString machineId;
    qint64 pid = 0; // the player's service
    QString folder; // the player's program folder: logs/, settings files, sim/
};

// Everything the player's service has logged so far, its log files in name order.
QString serviceLog(const SimLanNode &player);

// A simulated LAN brought up by scripts/simlan for one test: players as real service
// processes in network namespaces of their own, with their own program folders,
// machine ids and host names, plus bare nodes without a service. Torn down by stop()
// or the destructor.
class SimLan
{
public:
    // options: further simlan options, such as "--configured".
    SimLan(int players, int bareNodes = 0, const QStringList &options = {});
    ~SimLan();
    SimLan(const SimLan &) = delete;
    SimLan &operator=(const SimLan &) = delete;

    bool isUp() const { return up_; }
    QString error() const { return error_; }
    const QList<SimLanNode> &players() const { return players_; }
    const QList<SimLanNode> &bareNodes() const { return bare_; }

    // Starts a program as the node: in its namespace, with its machine id and host name.
    std::unique_ptr<QProcess> startAsNode(const SimLanNode &node, const QString &program,
                                          const QStringList &arguments) const;
    // Runs it to its end (at most timeoutMs) and returns its standard output.
    QByteArray runAsNode(const SimLanNode &node, const QString &program, const QStringList &arguments,
                         int timeoutMs = 30000) const;

    // Player I (from 1) rebooted as far as the simulation goes: its service stopped with
    // SIGTERM, the simulated machine booted (vesk-simctl boot), the service started
    // again. Its node then carries the new service's pid. False when simlan did not say
    // it was done within the time.
    bool rebootPlayer(int index, int timeoutMs = 60000);
    // The same without the boot: player I's service restarted, as systemd restarts it.
    bool restartService(int index, int timeoutMs = 60000);
    // Player I's service ended with SIGKILL, and started again later.
    bool killService(int index, int timeoutMs = 60000);
    bool startService(int index, int timeoutMs = 60000);

    // Tears the LAN down; true when simlan reported it stopped and ended with status 0.
    bool stop(int timeoutMs = 60000);

private:
    // Sends simlan the line "ACTION I" and waits for its answer "ANSWER I", taking the
    // player's new node line on the way.
    bool playerCommand(const QString &action, const QString &answer, int index, int timeoutMs);

    QTemporaryDir workdir_;
    QProcess simlan_;
    QList<SimLanNode> players_;
    QList<SimLanNode> bare_;
    bool up_ = false;
    QString error_;
};
