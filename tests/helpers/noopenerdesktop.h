#pragma once

#include <QByteArray>
#include <QtGlobal>

// While it lives, the desktop has no program that opens files: PATH holds only the folder of
// the recording fakes (the test environment puts it first; no opener among them).
class NoOpenerDesktop
{
public:
    NoOpenerDesktop() : path(qgetenv("PATH")) { qputenv("PATH", path.split(':').first()); }
    ~NoOpenerDesktop() { qputenv("PATH", path); }
    NoOpenerDesktop(const NoOpenerDesktop &) = delete;
    NoOpenerDesktop &operator=(const NoOpenerDesktop &) = delete;

private:
    const QByteArray path;
};
