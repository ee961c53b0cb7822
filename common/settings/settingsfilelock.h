#pragma once

#include <QString>

#include <chrono>

// The lock that every program takes around rewriting a settings file from what it read of
// it: the monitoring applications of several desktop users and the service rewrite the files
// of one folder, each re-reading the file and changing only what it changed, so no writer
// may save between another's read and write. An advisory lock (flock) on the file
// ".settings.lock" of the folder, made 0660 (its group the folder's), so no account outside
// the folder's group can open it and hold the lock.
//
// A holder that does not let go within the patience is passed over: the save goes on without
// the lock, which keeps it whole (it replaces the file atomically) but may undo a change saved
// meanwhile, and one line says so. Until the lock is taken again, this process then tries
// once without waiting, so a stuck holder costs one wait, not one per save. A folder where
// no lock file can be made (the program may not write there) has no lock: the save goes on.
class SettingsFileLock
{
public:
    static constexpr char fileName[] = ".settings.lock";
    // The desktop programs' wait: far above what a save takes on a busy machine.
    static constexpr std::chrono::milliseconds defaultPatience{10000};

    // Takes the lock of the folder, waiting at most the patience.
    explicit SettingsFileLock(const QString &folder, std::chrono::milliseconds patience = defaultPatience);
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock &) = delete;
    SettingsFileLock &operator=(const SettingsFileLock &) = delete;

    bool isHeld() const { return held; }

private:
    int descriptor = -1;
    bool held = false;
};
