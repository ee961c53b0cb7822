#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// While it lives, the desktop's opener is a stand-in: an `xdg-open` on PATH, right after the
// recording fakes, that records the file it is given and ends with the status the test set
// (xdg-open's own: 0 opened, 3 no program for it, 4 the action failed), read as it starts,
// so it ends as set even after this is gone. Held, it runs until released, as xdg-open does
// while the viewer it started stays open.
class StandInOpener
{
public:
    explicit StandInOpener(int exitStatus = 0);
    ~StandInOpener();
    StandInOpener(const StandInOpener &) = delete;
    StandInOpener &operator=(const StandInOpener &) = delete;

    bool isValid() const { return valid; }
    // Openers started from now on wait; released, the waiting ones end.
    void hold();
    void release();
    // The files it was given, one per start, in order.
    QStringList files() const;

private:
    QTemporaryDir folder;
    const QByteArray path;
    bool valid = false;
};
