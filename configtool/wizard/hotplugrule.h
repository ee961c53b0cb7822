#pragma once

#include "data/vyxdata.h"

// Which changes of a player's ports or display mode abandon a configuration run. The
// primary checks handle port changes themselves; once the primary displays are known,
// the rule below watches every announcement that changed a player's ports or mode.
namespace hotplugrule {

enum class Phase {
    Unwatched,   // no run, or the primary checks
    PrimaryEdid, // the primary displays were just sent
    RingWalk,    // second ports, display emulation on
};

// Logs the lines of the decision.
bool abandonsRun(Phase phase, const VYXData &player);

} // namespace hotplugrule
