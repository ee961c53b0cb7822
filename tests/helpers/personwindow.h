#pragma once

#include "patience.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <functional>

#include <sys/types.h>

// A desktop user's monitoring window, in a child copy of the test program: the real window,
// main controller, settings store and monitors on the program folder given, run as the
// account (its uid, group and groups) on an X server of its own (on-own-xvfb, started as that
// account), as several desktop users of one player have it. The test plays the person by
// line commands that drive the window's own widgets, and reads what the window shows.
//
// The test program's main() hands a child's arguments to runChild(). Root only (the child
// drops to the account).
class PersonWindow
{
public:
    static constexpr char childFlag[] = "--person-window";

    struct Account {
        QString name;
        uid_t uid = 0;
        gid_t gid = 0;
        QList<gid_t> groups; // supplementary groups
    };

    PersonWindow(Account account, QString programDirectory);
    ~PersonWindow(); // ends the child if it still runs
    PersonWindow(const PersonWindow &) = delete;
    PersonWindow &operator=(const PersonWindow &) = delete;

    // Starts the child and waits until its window shows; false with the reason.
    bool start(QString *error);
    const Account &account() const { return who; }

    // One command, its one-line answer; empty when none came within the patience. The
    // commands (what a person does, and the few things a test sets):
    //   state                  what the window shows, a JSON object: "show" and "enable" (the
    //                          Advanced tab's boxes), "applications" (name, state, monitor,
    //                          led of each row), "servers" (address, monitor), "notSaved"
    //                          (the tabs' "not saved" notes shown), "serviceVersion" (the
    //                          tray's About entry), "boxes" (texts of the boxes shown)
    //   tab NAME               clicks the tab of that title
    //   click NAME             clicks the button or check box of that object name
    //   toggle app ROW COLUMN  clicks the check box of the applications table's cell
    //   toggle server ROW      clicks the monitoring check box of the servers table's row
    //   toggles COUNT CELLS    COUNT clicks, one after the other, on the cells in turn
    //                          ("app:ROW:COLUMN,server:ROW,..."), answered "done"
    //   dismiss                the Ok of each box shown
    //   clock still|jump       the service-alive watch's clock stands still, or jumps a
    //                          minute at every look (the next check finds the service silent)
    //   exit                   the tray menu's Exit; the child ends
    QString ask(const QString &command);
    // The same in two steps, so that several persons act at once: the command goes out, and
    // its answer is read later.
    bool post(const QString &command);
    QString reply(int timeoutMs = patience::busyMachineMs);
    // What the window shows now (the state command); empty when the child did not answer.
    QJsonObject state();
    // Waits until what the window shows satisfies `shows`; false when it did not within the time.
    bool waitUntil(const std::function<bool(const QJsonObject &)> &shows, int timeoutMs = patience::busyMachineMs);
    QJsonObject lastState() const { return last; }
    // The child's screen as it is now, written under the test's screenshots.
    bool shoot(const QString &fileName);
    // The tray's Exit, then waits for the child to end; whether it ended with status 0.
    bool exitFromTray();
    qint64 processId() const { return child.processId(); }

    // The child's main().
    static int runChild(int argc, char **argv);

private:
    Account who;
    QString programDirectory;
    QProcess child;
    QJsonObject last;
};
