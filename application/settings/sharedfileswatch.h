#pragma once

#include "settings/xmlfiletype.h"

#include <QFileSystemWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <sys/types.h>

namespace data {

// Tells when one of the settings files the window shows was changed by another program
// (another desktop user's application, the service): the monitored applications and servers
// and the advanced settings. A save replaces a file whole, which ends a watch of the file
// itself, so their folder is watched; once a change there has settled, each file's identity
// (inode, size, times) is compared with the one seen last. This program's own saves are
// told too: reading them again shows what is shown already. GUI thread only.
class SharedFilesWatch : public QObject
{
    Q_OBJECT

public:
    // How long a change of the folder settles before the files are compared: a save makes a
    // temporary file, fills it and renames it.
    static constexpr int settleMs = 50;

    explicit SharedFilesWatch(const QString &programDirectory, QObject *parent = nullptr);

    // Whether every file is as last told: no change, this program's own saves included, is
    // still to be told.
    bool isUpToDate() const;

Q_SIGNALS:
    void fileChanged(XML_FILE_TYPE type);

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const Identity &other) const;
    };

    static Identity identityOf(const QString &path);
    void compare();

    QHash<int, QString> paths; // by XML_FILE_TYPE
    QHash<int, Identity> seen;
    QFileSystemWatcher watcher;
    QTimer settle;
};

} // namespace data
