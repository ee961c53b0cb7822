/*
 * Reads test evidence off the players of a simulated LAN. Each player's folder holds the
 * simulator's sim/calls.log and sim/state, plus its service's settings files and logs. Call-log
 * queries filter records by function, by first argument (the port) and by a monotonic lower bound
 * taken from monotonicNs, so a test records a time, acts, and then asks what happened since.
 * settled and Silenced combine these reads with waits and signals to check and provoke failover.
 */
#include "simlanplayer.h"

#include "patience.h"

#include "protocol/ledrecords.h"
#include "settings/xmlfiletype.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <ctime>

namespace simlanplayer {

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Returns nanoseconds on CLOCK_MONOTONIC; callers pass these as afterNs bounds against the
    // call log's times.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

QList<SimCallRecord> calls(const SimLanNode &player)
{
    QList<SimCallRecord> records;
    QFile file(player.folder + QStringLiteral("/sim/calls.log"));
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            records << SimCallRecord::parse(QString::fromUtf8(line));
    return records;
}

namespace {

QList<qint64> callTimes(const SimLanNode &player, const QString &function, int port, qint64 afterNs, bool successOnly)
{
    QList<qint64> times;
    for (const SimCallRecord &call : calls(player))
        if (call.function == function && (!successOnly || call.result == 0)
            && call.arguments.value(QStringLiteral("arg0")) == QString::number(port) && call.monotonicNs > afterNs)
            times << call.monotonicNs;
    return times;
}

} // namespace

QList<qint64> switchesTo(const SimLanNode &player, int port, qint64 afterNs)
{
    return callTimes(player, QStringLiteral("switch_hdmi_display_to"), port, afterNs, true);
}

bool holdsTheDisplay(const SimLanNode &player, qint64 afterNs)
{
    const QList<qint64> taken = switchesTo(player, 2, afterNs);
    const QList<qint64> given = switchesTo(player, 1, afterNs);
    // Only the latest switch of each kind is compared. Switches to 2 at 5 and 9 and to 1 at 7 give
    // true, but a switch to 1 at 10 gives false.
    return !taken.isEmpty() && (given.isEmpty() || given.last() < taken.last());
}

QList<qint64> hotPlugReadsOf(const SimLanNode &player, int port, qint64 afterNs)
{
    return callTimes(player, QStringLiteral("get_hpd_in_out_pin_state_on_hdmi_port"), port, afterNs, false);
}

int led(const SimLanNode &player, int byteNumber)
{
    QFile file(player.folder + QStringLiteral("/sim/state"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("leds=")) {
            // The five characters of "leds=" are dropped and the rest is read as hex. A missing
            // file, line or byte gives -1.
            const QByteArray leds = QByteArray::fromHex(line.mid(5));
            return leds.size() > byteNumber ? int(quint8(leds.at(byteNumber))) : -1;
        }
    return -1;
}

int heartbeatLed(const SimLanNode &player)
{
    return led(player, LedByte::HEARTBEAT_LED_C);
}

QString keyOf(const SimLanNode &player)
{
    // The machine id is hashed as Latin-1 bytes, and toHex gives lower-case digits.
    return QString::fromLatin1(QCryptographicHash::hash(player.machineId.toLatin1(), QCryptographicHash::Md5).toHex());
}

QString displayId(const SimLanNode &player)
{
    // Player 2 with host name h and address a gives "VYX-B:_h_(a)".
    return QStringLiteral("VYX-%1:_%2_(%3)").arg(QChar(u'A' + player.index - 1)).arg(player.hostName, player.address);
}

QStringList deviceListLines(const SimLan &lan, const SimLanNode &player, const QString &probe)
{
    const auto process = lan.startAsNode(player, probe, {QStringLiteral("devices")});
    // The probe waits for the service's answer as long as a loaded machine needs.
    if (!process->waitForFinished(2 * patience::busyMachineMs))
        process->kill();
    process->waitForFinished(patience::freezeMs);
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        qWarning("No device list from player %d: %s", player.index, process->readAllStandardError().constData());
    QStringList entries;
    for (const QString &line : QString::fromUtf8(process->readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("device ")))
            entries << line;
    }
    return entries;
}

QStringList deviceEntries(const SimLan &lan, const SimLanNode &player, const QString &probe)
{
    // The pattern needs a space after the key, so a line that ends at the key is left out.
    static const QRegularExpression line(QStringLiteral("^device ip=(\\S+) key=(\\S+) "));
    QStringList entries;
    for (const QString &text : deviceListLines(lan, player, probe)) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            entries << match.captured(1) + QLatin1Char(' ') + match.captured(2);
    }
    return entries;
}

QString deviceEntry(const QString &address, const SimLanNode &player)
{
    return address + QLatin1Char(' ') + keyOf(player);
}

QByteArray fileOf(const SimLanNode &player, const QString &name)
{
    QFile file(settingsfiles::pathOf(player.folder, name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString deviceState(const SimLanNode &player, const QString &attribute)
{
    QDomDocument document;
    document.setContent(fileOf(player, QStringLiteral("VyxState.settings.xml")));
    // Missing or unparsable content leaves a null root element, whose attribute reads as empty.
    return document.documentElement().attribute(attribute);
}

bool settled(const SimLan &lan, const QList<int> &watching)
{
    const auto allNormal = [&] {
        for (const int i : watching)
            if (heartbeatLed(lan.players().at(i - 1)) != LED_NORMAL)
                return false;
        return true;
    };
    // Waits up to 150 s for every watched LED to read normal, and on timeout logs each one's
    // value.
    if (!QTest::qWaitFor(allNormal, 150000)) {
        for (const int i : watching)
            qWarning("player %d: LED C %d", i, heartbeatLed(lan.players().at(i - 1)));
        return false;
    }
    // A partner that starts more than 7 s after its backup is covered until it is heard: a
    // take-over counts from the moment every player heard its partners.
    const qint64 allHeardNs = monotonicNs();
    // The 10 s wait outlasts the 7 s judgement, so a take-over caused by a missed heartbeat would
    // show. Every player is checked, not only the watching ones.
    QTest::qWait(10000);
    for (const SimLanNode &player : lan.players())
        if (!switchesTo(player, 2, allHeardNs).isEmpty()) {
            qWarning("player %d took over a display while every player ran", player.index);
            return false;
        }
    return true;
}

QString failoverTrail(const SimLanNode &player)
{
    static const QRegularExpression aboutFailover(QStringLiteral("[Hh]eart[Bb]eat|switch|down"));
    const QStringList lines = serviceLog(player).split(QLatin1Char('\n')).filter(aboutFailover);
    constexpr qsizetype shown = 40;
    // Keeps only the last 40 matching lines, or fewer when the log has fewer.
    return QStringLiteral("player %1's last lines on heartbeats and switches:\n").arg(player.index)
           + lines.mid(std::max<qsizetype>(0, lines.size() - shown)).join(QLatin1Char('\n'));
}

Silenced::Silenced(const SimLanNode &player) : pid(player.pid), atNs(monotonicNs())
{
    ::kill(pid_t(pid), SIGSTOP);
}

Silenced::~Silenced()
{
    resume();
}

qint64 Silenced::resume()
{
    // SIGCONT is sent only once; later calls, the destructor's included, just return the time.
    if (stopped) {
        ::kill(pid_t(pid), SIGCONT);
        stopped = false;
    }
    return monotonicNs();
}

} // namespace simlanplayer
