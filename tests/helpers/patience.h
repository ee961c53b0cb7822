#pragma once

// How long tests wait on a busy machine, and what they take for a freeze there.
namespace patience {

// For a state that an idle machine reaches in a moment or a few seconds: a process started
// or ended, a log line written, a window shown or repainted, an answer or a notice come.
// The suite runs six tests at a time on two cores that other work keeps busy, some of them
// under the sanitizers, where that takes many times as long. A wait ends as soon as the
// state is there, so this costs nothing unless the test fails.
inline constexpr int busyMachineMs = 60000;

// Longer than this without an answer is a freeze, however busy the machine: a person
// notices it, and a desktop takes a window that leaves a ping unanswered this long for
// one that does not respond.
inline constexpr int freezeMs = 5000;

} // namespace patience
