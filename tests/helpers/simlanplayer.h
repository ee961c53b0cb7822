#pragma once

#include "simdevice.h"
#include "simlan.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a test reads off the players of a simulated LAN (scripts/simlan) beside their
// service's log (serviceLog): the simulated firmware's call log and state, and the
// player's key.
namespace simlanplayer {

qint64 monotonicNs();

QList<SimCallRecord> calls(const SimLanNode &player);
// Monotonic times of the successful switches of the display to the port, after the time.
QList<qint64> switchesTo(const SimLanNode &player, int port, qint64 afterNs = 0);
// Whether the player shows the display of the player it backs up: its last switch since the
// time went to the second port.
bool holdsTheDisplay(const SimLanNode &player, qint64 afterNs = 0);
// Monotonic times of the hot-plug reads of the port (successful or not), after the time.
QList<qint64> hotPlugReadsOf(const SimLanNode &player, int port, qint64 afterNs = 0);
// An LED value (byte number of LedByte) as the simulated firmware shows it; -1 before the first write.
int led(const SimLanNode &player, int byteNumber);
// The heartbeat LED (C).
int heartbeatLed(const SimLanNode &player);
// The player's VyxUid: the MD5 of its machine id in lower-case hexadecimal.
QString keyOf(const SimLanNode &player);
// The id the configuration tool gives a player's display: "VYX-A:_<host>_(<address>)" for
// player 1, B for player 2 and so on.
QString displayId(const SimLanNode &player);

// The device list the player's service gives its local application, asked with the multicast
// probe: one line per entry, "device ip=<address> key=<key> displays=<hex>,...". Empty, with a
// warning that says why, when the probe got no list.
QStringList deviceListLines(const SimLan &lan, const SimLanNode &player, const QString &probe);
// The same list as "<address> <key>" per entry.
QStringList deviceEntries(const SimLan &lan, const SimLanNode &player, const QString &probe);
// An entry of deviceEntries: the player listed at the address.
QString deviceEntry(const QString &address, const SimLanNode &player);

// The player's last log lines about heartbeats and display switches, for the message of a
// failed wait on a takeover.
QString failoverTrail(const SimLanNode &player);

// A settings file (or another file) of the player's program folder, where it lies; empty
// when it cannot be read.
QByteArray fileOf(const SimLanNode &player, const QString &name);
// An attribute of VyxState.settings.xml: "CurrentVyxState", "CurrentVyxDisplayState", "ConfigStatus".
// Empty while the file is missing (the service deletes and rewrites some files between steps).
QString deviceState(const SimLanNode &player, const QString &attribute);

// The players that watch another one (by number, from 1) see its heartbeats: their LED C
// shows normal, and no player takes a display over for longer than the 7 s judgement.
bool settled(const SimLan &lan, const QList<int> &watching);

// A player's service held stopped (SIGSTOP); resumed at the latest when this goes.
class Silenced
{
public:
    explicit Silenced(const SimLanNode &player);
    ~Silenced();
    Silenced(const Silenced &) = delete;
    Silenced &operator=(const Silenced &) = delete;
    // Resumes the service (SIGCONT); returns the monotonic time.
    qint64 resume();

    const qint64 pid;
    const qint64 atNs;

private:
    bool stopped = true;
};

} // namespace simlanplayer
