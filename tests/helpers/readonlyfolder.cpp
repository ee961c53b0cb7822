/*
 * Starts the process's own program and arguments inside `unshare`, so that the folder is read-only
 * only in the child's private mount namespace.
 */
#include "readonlyfolder.h"

#include <QStringList>

void startWithReadOnlyFolder(QProcess &process, const QString &folder)
{
    // In the shell, `$0` is the folder and `"$@"` is the original program with its arguments. The
    // folder must be bind-mounted over itself before a remount can make that mount read-only.
    // `exec` then replaces the shell with the program.
    const QStringList arguments = QStringList{QStringLiteral("--mount"),
                                              QStringLiteral("--propagation"),
                                              QStringLiteral("private"),
                                              QStringLiteral("sh"),
                                              QStringLiteral("-c"),
                                              QStringLiteral("mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro "
                                                             "\"$0\" && exec \"$@\""),
                                              folder,
                                              process.program()}
                                  + process.arguments();
    // The program is replaced only after `arguments` has read `process.program()` and
    // `process.arguments()`.
    process.setProgram(QStringLiteral("unshare"));
    process.setArguments(arguments);
    process.start();
}
