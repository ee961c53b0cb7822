#pragma once

#include "veskversion.h"

// The monitoring application's own version, as the tray's "About" shows it.
inline constexpr auto &APPLICATION_VERSION = VESK_VERSION;
