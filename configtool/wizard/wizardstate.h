#pragma once

// The nine states of a configuration run, in the order the machine is built. The current
// state of the walk names the state whose check ran last; the discovery entry leaves it at
// Ideal, so it reads Ideal while the discovery page is up.
enum class WizardState {
    Ideal,
    Discovery,
    PersistentCheck,
    Hdmi1,
    Hdmi2,
    Edid1,
    Edid2,
    PersistentEnable,
    Final,
};
