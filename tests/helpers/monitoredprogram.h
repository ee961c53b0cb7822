#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sys/types.h>

// A private copy of the hang helper under a name of the test's choosing, for the
// application monitor to watch. Every process it kills runs this very copy, so a
// test can never end a process it did not start; all of them end with the object.
class MonitoredProgram
{
public:
    // `name` is the program's file name; unique() gives one no other process has.
    explicit MonitoredProgram(const QString &name);
    ~MonitoredProgram();

    static QString unique(const QString &stem = QStringLiteral("vh"));

    bool isValid() const;
    QString name() const { return name_; }
    QString directory() const { return dir_.path(); }
    QString filePath() const;

    // Starts a copy in the given mode (run, sleep, deadlock, spin, exit, zombie), after
    // delayMs of normal work; returns its pid, 0 when it did not start.
    qint64 start(const QString &mode, int delayMs = 0);
    // Starts a copy as another account: user and group `account`, no other groups (root only;
    // the id needs no account of that name). A copy that could not change its user ends at once.
    qint64 startAs(uid_t account, const QString &mode);
    // What a copy started without arguments (as the monitor restarts it) does.
    void setRestartMode(const QString &mode, int delayMs = 0);
    // The live processes running this copy, whoever started them (the monitor's restarts too).
    QList<qint64> pids() const;
    static bool isAlive(qint64 pid);

private:
    qint64 launch(std::unique_ptr<QProcess> process, const QString &mode, int delayMs);

    QTemporaryDir dir_;
    QString name_;
    std::vector<std::unique_ptr<QProcess>> started_;
};
