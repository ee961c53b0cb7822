#pragma once

#include "programdirectory.h"

// Points the monitoring application's settings store at the program directory,
// after installing every file the store would otherwise restore (and reboot
// for), so a test starts from the factory state with no reboot asked for.
namespace applicationstore {

void useProgramDirectory(const ProgramDirectory &directory);

} // namespace applicationstore
