#pragma once

class QThread;

// Quits the thread's event loop and waits up to timeoutMs for it to finish. A thread
// that finished is deleted. One that still runs is not (deleting a running QThread
// ends the process): it deletes itself once it finishes. Returns whether it finished.
bool quitAndDeleteThread(QThread *thread, int timeoutMs);
