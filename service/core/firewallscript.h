#pragma once

#include <QString>

// The site's firewall script "firewall.sh" in the program folder.
namespace firewallscript {

inline constexpr int defaultTimeoutMs = 30000;

// Runs the script by its absolute path, without a shell, and waits up to timeoutMs
// for it (a script still running then is killed). It runs only when it is a regular
// file owned by root that neither group nor others may write, as the service runs
// it as root. Returns the log text: "Firewall " followed by the script's output and
// error text, or by the reason it did not run.
QString run(const QString &programDirectory, int timeoutMs = defaultTimeoutMs);

} // namespace firewallscript
