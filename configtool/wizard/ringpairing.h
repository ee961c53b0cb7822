#pragma once

#include "data/vyxdata.h"

#include "protocol/failoverrecords.h"

#include <QList>
#include <QStringList>

// The ring of a configuration run: every player is backed up by the one before it in
// the run's list, the first one by the last.
namespace ringpairing {

// Position of the player that backs up position i in a ring of n players; -1 for a
// ring of other than 2 to 4 players or a position outside it.
int getRedandantVyx(int n, int i);

// One pairing per player, in list order: the player as SelfVyxKey, its backup as
// PairedVYXKey, address and status 0. Empty for a list the ring rule does not cover.
QList<PairedInfoStruct> pairTable(const QList<VYXData> &players);

// One row per player, in list order: its caption, "#", its backup's caption, each with
// its line breaks as blanks. Empty for a list the ring rule does not cover.
QStringList summaryRows(const QList<VYXData> &players);

} // namespace ringpairing
