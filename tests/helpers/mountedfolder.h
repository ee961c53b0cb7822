#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// Runs a system command (mount, cp, ...); whether it ended with status 0. What it printed
// goes to error when it failed.
bool runCommand(const QString &program, const QStringList &arguments, QString *error = nullptr);

// A folder moved onto a file system of its own, mounted over it with its content copied in
// (root): a small tmpfs a test fills or makes read-only, or an ext4 image on a loop device
// whose power it cuts. The mounts are made in a mount namespace of the test's own, entered
// by the first one from the main thread, which the programs the test starts afterwards share.
// When it goes, what was bound below it and then the file system are unmounted (the folder
// is left empty); the programs run from it must have ended.
class MountedFolder
{
public:
    enum class FileSystem {
        // A tmpfs of 48 MiB and 1000 inodes: room for a program folder, filled in a moment.
        SmallTmpfs,
        // ext4 on a 64 MiB image whose journal commits every 300 s only, so what a program did
        // not sync itself is lost at a power cut however fast or slow the machine is.
        Ext4,
    };

    MountedFolder(const QString &folder, FileSystem fileSystem);
    ~MountedFolder();

    MountedFolder(const MountedFolder &) = delete;
    MountedFolder &operator=(const MountedFolder &) = delete;

    bool isValid() const { return m_mounted && m_error.isEmpty(); }
    QString error() const { return m_error; }

    // A folder of the real disk bound over the sub-folder (made if missing), so what is
    // written there stays when this file system fills, loses power or goes.
    bool bindFromDisk(const QString &subFolder, const QString &diskFolder);
    bool unbindAll();
    bool remountReadOnly();
    // Fills the file system with files in the folder (made if missing): every block, and with
    // inodesToo every inode (empty files take no block). Whether it took some.
    static bool fillUp(const QString &folder, bool inodesToo = false);

    // Everything written so far made durable, as a running player's files are after a while.
    bool syncAll();
    // The power is cut (ext4): nothing written from now on reaches the disk, nor what the
    // journal had not committed.
    bool cutPower();
    // The player starts again (ext4): what is bound below is unmounted, the file system
    // mounted again and its journal replayed.
    bool powerOn();

private:
    // Files of size bytes each in the folder (0: empty ones) until the file system takes no
    // more; how many were made.
    static int fill(const QString &folder, const QString &prefix, qsizetype size);
    bool run(const QString &program, const QStringList &arguments);
    bool mount();
    // Unmounts the target, waiting while it is busy.
    bool unmount(const QString &target);
    // The call on the file system's root folder; its failure is the error, named what.
    bool onTheFileSystem(const char *what, const std::function<int(int)> &call);

    QString m_folder;
    FileSystem m_fileSystem;
    QTemporaryDir m_work; // the content set aside, and the image
    QStringList m_bound;
    QString m_error;
    bool m_mounted = false;
};
