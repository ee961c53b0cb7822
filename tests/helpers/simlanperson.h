#pragma once

#include "simlan.h"

#include <QList>
#include <QString>
#include <QStringList>

// The person at the players of a simulated LAN (scripts/simlan) during a configuration run:
// what the players' windows ask for, and the cables and reboots that answer it. The players'
// windows show an instruction at the moment their service is told to wait for it, so the
// service's log stands for what the person reads on the player's display.
namespace simlanperson {

// How often the player's service was told to set the display state (the port type of the
// instruction: 1 "connect the second port", and so on).
int portTypeCount(const SimLanNode &player, int type);
// The maker, name and serial of the display on the player's first port; empty when
// vesk-simctl does not say.
QStringList firstDisplayOf(const SimLan &lan, const SimLanNode &player);
// The person cables the backup's second HDMI port to the display of the player it backs up:
// that display's identification, then the hot plug. False when the display could not be read.
bool cableSecondPortTo(const SimLan &lan, const SimLanNode &backup, const SimLanNode &player);
// Cables a ring of two as its walk asks: whichever player is asked to connect its second
// port first gets the other's second port on its display, then the other the same way.
// False when a player was not asked within the time.
bool cableRingOfTwo(const SimLan &lan, int timeoutMs);
// Waits until one of the waiting players (numbers from 1) asks its machine to reboot
// ("shutdown -r now"); its number, or 0 when none asked within the time.
int waitForRebootAsk(const SimLan &lan, const QList<int> &waiting, int timeoutMs);

} // namespace simlanperson
