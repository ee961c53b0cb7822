#pragma once

#include <functional>
#include <initializer_list>

class QObject;

// Installs one handler for the listed signals. The handler only writes the signal's
// number into a pipe: the work happens in the event loop (unixsignals::deliverTo).
void catchUnixSignals(std::initializer_list<int> signalNumbers);

namespace unixsignals {

// From now on runs the handler in the calling thread's event loop for every caught
// signal, including those caught before this call. The notifier belongs to context.
void deliverTo(QObject *context, std::function<void(int)> handler);

} // namespace unixsignals
