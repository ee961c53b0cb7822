/*
 * Drives scripts/simlan as a child process over a line protocol. Its standard output announces
 * "node ..." lines and "ready", and its standard input takes player commands and "stop". The
 * constructor collects nodes until "ready". playerCommand sends one command and waits for its
 * answer while refreshing that player's node, and stop ends the script, waiting for "stopped" and
 * the exit. readLine is the only blocking read and is bounded by a deadline; error output is
 * forwarded to this process.
 */
#include "simlan.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {

const QString script = QStringLiteral(VESK_SCRIPTS_DIR "/simlan");

// Skips the leading word and maps known key=value fields, ignoring unknown keys. A value may
// itself contain '=', because section keeps everything after the first '='.
SimLanNode parseNode(const QString &line)
{
    SimLanNode node;
    for (const QString &field : line.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1)) {
        const QString key = field.section(QLatin1Char('='), 0, 0);
        const QString value = field.section(QLatin1Char('='), 1);
        if (key == QLatin1String("kind"))
            node.kind = value;
        else if (key == QLatin1String("index"))
            node.index = value.toInt();
        else if (key == QLatin1String("netns"))
            node.netns = value;
        else if (key == QLatin1String("address"))
            node.address = value;
        else if (key == QLatin1String("hostname"))
            node.hostName = value;
        else if (key == QLatin1String("machineid"))
            node.machineId = value;
        else if (key == QLatin1String("pid"))
            node.pid = value.toLongLong();
        else if (key == QLatin1String("folder"))
            node.folder = value;
    }
    return node;
}

// The next whole line of standard output, waiting up to the deadline.
bool readLine(QProcess &process, const QDeadlineTimer &deadline, QString *line)
{
    // Waits in slices of 1 to 200 ms. A line already buffered is returned even after the process
    // has ended, so the last lines are not lost.
    while (!process.canReadLine()) {
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(deadline.remainingTime(), 200))));
    }
    *line = QString::fromUtf8(process.readLine()).trimmed();
    return true;
}

} // namespace

SimLan::SimLan(int players, int bareNodes, const QStringList &options)
{
    simlan_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    simlan_.start(script,
                  QStringList{QStringLiteral("--machine"), QStringLiteral("--bin"), QStringLiteral(VESK_BIN_DIR),
                              QStringLiteral("--workdir"), workdir_.filePath(QStringLiteral("lan")),
                              QStringLiteral("--bare"), QString::number(bareNodes)}
                      + options + QStringList{QString::number(players)});
    // Generous: several LANs may come up side by side on a loaded machine.
    const QDeadlineTimer deadline(300000);
    QString line;
    while (readLine(simlan_, deadline, &line)) {
        if (line == QLatin1String("ready")) {
            // Counts that differ from those asked for leave up_ false, which also refuses every
            // later player command.
            up_ = players_.size() == players && bare_.size() == bareNodes;
            if (!up_)
                error_ = QStringLiteral("simlan reported %1 players and %2 bare nodes")
                             .arg(players_.size())
                             .arg(bare_.size());
            return;
        }
        if (!line.startsWith(QLatin1String("node ")))
            continue;
        const SimLanNode node = parseNode(line);
        (node.kind == QLatin1String("player") ? players_ : bare_).append(node);
    }
    // Reached when simlan ended or the 300 s ran out before "ready".
    error_ = QStringLiteral("simlan did not come up: %1").arg(simlan_.errorString());
}

SimLan::~SimLan()
{
    stop();
}

std::unique_ptr<QProcess> SimLan::startAsNode(const SimLanNode &node, const QString &program,
                                              const QStringList &arguments) const
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(script, QStringList{QStringLiteral("exec"), node.folder, program} + arguments);
    return process;
}

QByteArray SimLan::runAsNode(const SimLanNode &node, const QString &program, const QStringList &arguments,
                             int timeoutMs) const
{
    // On timeout the process is killed and then given 5 s to end; whatever output it produced is
    // returned, possibly cut short.
    const std::unique_ptr<QProcess> process = startAsNode(node, program, arguments);
    if (!process->waitForFinished(timeoutMs))
        process->kill();
    process->waitForFinished(5000);
    return process->readAllStandardOutput();
}

bool SimLan::rebootPlayer(int index, int timeoutMs)
{
    return playerCommand(QStringLiteral("reboot"), QStringLiteral("rebooted"), index, timeoutMs);
}

bool SimLan::restartService(int index, int timeoutMs)
{
    return playerCommand(QStringLiteral("restart"), QStringLiteral("restarted"), index, timeoutMs);
}

bool SimLan::killService(int index, int timeoutMs)
{
    return playerCommand(QStringLiteral("kill"), QStringLiteral("killed"), index, timeoutMs);
}

bool SimLan::startService(int index, int timeoutMs)
{
    return playerCommand(QStringLiteral("start"), QStringLiteral("started"), index, timeoutMs);
}

bool SimLan::playerCommand(const QString &action, const QString &answer, int index, int timeoutMs)
{
    // The index counts from 1, so players_[index - 1] is the player's node.
    if (!up_ || index < 1 || index > players_.size())
        return false;
    simlan_.write(QStringLiteral("%1 %2\n").arg(action).arg(index).toUtf8());
    const QDeadlineTimer deadline(timeoutMs);
    const QString done = QStringLiteral("%1 %2").arg(answer).arg(index);
    QString line;
    while (readLine(simlan_, deadline, &line)) {
        if (line == done)
            return true;
        if (line.startsWith(QLatin1String("node "))) {
            const SimLanNode node = parseNode(line);
            // A restarted service announces a fresh node line, which replaces the stored one so
            // that pid follows the new process.
            if (node.kind == QLatin1String("player") && node.index == index)
                players_[index - 1] = node;
        }
    }
    return false;
}

bool SimLan::stop(int timeoutMs)
{
    // If the script has already ended, this is success only for a clean exit with status 0 after
    // the LAN had come up.
    if (simlan_.state() == QProcess::NotRunning)
        return simlan_.exitStatus() == QProcess::NormalExit && simlan_.exitCode() == 0 && up_;
    simlan_.write("stop\n");
    // Closing input after "stop" lets the script see end of input; every line is then read until
    // it exits or the deadline passes.
    simlan_.closeWriteChannel();
    const QDeadlineTimer deadline(timeoutMs);
    QString line;
    bool stopped = false;
    while (readLine(simlan_, deadline, &line))
        stopped = stopped || line == QLatin1String("stopped");
    // If it is still running after the deadline, it is terminated, given 10 s, and reported as
    // failed.
    if (simlan_.state() != QProcess::NotRunning
        && !simlan_.waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())))) {
        simlan_.terminate();
        simlan_.waitForFinished(10000);
        return false;
    }
    return stopped && simlan_.exitStatus() == QProcess::NormalExit && simlan_.exitCode() == 0;
}

QString serviceLog(const SimLanNode &player)
{
    QString text;
    const QDir logs(player.folder + QStringLiteral("/logs"));
    // A missing logs directory or an unreadable file contributes nothing.
    for (const QString &name : logs.entryList(QDir::Files, QDir::Name)) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}
