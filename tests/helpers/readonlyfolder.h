#pragma once

#include <QProcess>
#include <QString>

// Starts the process's program with the folder read-only, as a folder on a read-only or
// full disk is: in a mount namespace of its own, the folder is bound read-only over itself
// (for root too, whom permissions do not stop). Root only. Call instead of start().
void startWithReadOnlyFolder(QProcess &process, const QString &folder);
