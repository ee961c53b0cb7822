#pragma once

// The monitoring application's own version, as the tray's "About" shows it.
inline constexpr char APPLICATION_VERSION[] = "4.0.0.6";
