#pragma once

#include <QString>

class QProcess;

// The environments a start of a desktop program can have beside the account's running
// instance: no runtime folder (as after su - on the account's own display), one it cannot
// write, a read-only temporary folder, other runtime and temporary folders.
namespace startenvironments {

// The columns "runtimeFolder" ("unset", "read-only" or "other") and "temporaryFolder"
// ("same", "read-only" or "other"), one row per environment.
void addRows();
// Whether the row needs a read-only folder (root only).
bool needsReadOnlyFolder(const QString &runtimeFolder, const QString &temporaryFolder);
// Starts the prepared process in the row's environment; "other" and "read-only" folders are
// the folder given.
void start(QProcess &process, const QString &runtimeFolder, const QString &temporaryFolder, const QString &folder);
// Answers the started process's first window, the refusal's box, as a person does (Return), and
// checks that the start then ends with status 1. A failed check fails the calling test function.
void answerRefusal(QProcess &process);

} // namespace startenvironments
