#pragma once

#include <QProcess>
#include <QProcessEnvironment>

// Starts the process (when start() is called) with boxlifetimecheck.cpp preloaded: the
// program aborts if it destroys a message box of its own after its application object.
// The test names the module's path in VESK_BOX_LIFETIME_CHECK.
inline void preloadBoxLifetimeCheck(QProcess &process)
{
    QProcessEnvironment environment = process.processEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(VESK_BOX_LIFETIME_CHECK));
    process.setProcessEnvironment(environment);
}
