/*
 * Runs the main window as another account in a child process of the test binary, and drives it
 * through a line protocol. The parent writes one command per line to the child's standard input
 * and reads one answer line from its standard output. start launches the child through setpriv and
 * VESK_ON_OWN_XVFB, then waits for its ready line. runChild is the child's side: it builds the
 * window and a Commands object that answers by inspecting and clicking named widgets. Each ask is
 * one command and one reply, in order, so the two ends never get out of step.
 */
#include "personwindow.h"

#include "core/applicationmetatypes.h"
#include "core/wdtmain.h"
#include "delegates/monitorappstatusdelegate.h"
#include "desktop/windowsizing.h"
#include "screenshots.h"
#include "settings/xmlreadwritecontroller.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSocketNotifier>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

// This is the server table's monitor check box column, and toggle always clicks it for a server
// cell.
constexpr int monitorColumn = 1;

// The child's end: reads commands from its standard input, answers each with one line.
class Commands : public QObject
{
public:
    // The notifier watches descriptor 0, so commands are handled in the same event loop that runs
    // the window.
    explicit Commands(view::MainWindow &window) : window(window), input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&input, &QSocketNotifier::activated, this, &Commands::read);
    }

private:
    void read()
    {
        char buffer[4096];
        // One read may hold part of a line or several lines, so everything read collects in
        // pending.
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        // Zero or an error means the test closed its end. The notifier is disabled so it stops
        // firing, and the child's event loop ends with status 2.
        if (got <= 0) {
            // The test went away.
            input.setEnabled(false);
            QCoreApplication::exit(2);
            return;
        }
        pending.append(buffer, got);
        // Each complete line is removed and answered in turn, and a partial tail waits for the
        // next read. For example, pending "state\ncli" answers state and keeps "cli".
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            answer(handle(line));
        }
    }

    static void answer(const QString &text)
    {
        const QByteArray line = text.toUtf8() + '\n';
        // write may take only part of the line, so this loops until all of it is written. On an
        // error it gives up, and the parent's reply then times out.
        for (qsizetype written = 0; written < line.size();) {
            const ssize_t done = ::write(STDOUT_FILENO, line.constData() + written, size_t(line.size() - written));
            if (done <= 0)
                return;
            written += done;
        }
    }

    QString handle(const QString &line)
    {
        // Words are split on spaces, with empty ones dropped. tab instead takes the whole rest of
        // the line, so "tab Two Words" looks for the title "Two Words".
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString command = words.value(0);
        if (command == QLatin1String("state"))
            return QString::fromUtf8(QJsonDocument(state()).toJson(QJsonDocument::Compact));
        if (command == QLatin1String("tab"))
            return ok(clickTab(line.section(QLatin1Char(' '), 1)));
        if (command == QLatin1String("click"))
            return ok(click(words.value(1)));
        if (command == QLatin1String("toggle"))
            return ok(toggle(words.mid(1).join(QLatin1Char(':'))));
        if (command == QLatin1String("toggles")) {
            // "toggles 5 app:0:1,server:1" clicks the app cell, then the server cell, and so on,
            // five clicks in all. Events are processed after each click so it takes effect before
            // the next. The reply names the first click that failed.
            const QStringList cells = words.value(2).split(QLatin1Char(','));
            for (int i = 0; i < words.value(1).toInt(); ++i) {
                if (!toggle(cells.at(i % cells.size())))
                    return QStringLiteral("failed at click %1").arg(i + 1);
                QCoreApplication::processEvents();
            }
            return QStringLiteral("done");
        }
        if (command == QLatin1String("dismiss"))
            return ok(dismiss());
        if (command == QLatin1String("clock"))
            return ok(setClock(words.value(1)));
        if (command == QLatin1String("shot"))
            return shot();
        if (command == QLatin1String("exit"))
            return ok(exitFromTray());
        return QStringLiteral("unknown command");
    }

    static QString ok(bool done) { return done ? QStringLiteral("ok") : QStringLiteral("failed"); }

    template <typename T>
    T *child(const QString &name) const
    {
        return window.findChild<T *>(name);
    }

    QJsonObject state() const
    {
        QJsonObject shown;
        // The two check boxes are reported under the keys show and enable. A missing box reads as
        // unchecked.
        for (const char *box : {"showWDT", "enableWDT"}) {
            const QAbstractButton *button = child<QAbstractButton>(QString::fromLatin1(box));
            shown.insert(QLatin1String(box) == QLatin1String("showWDT") ? QStringLiteral("show")
                                                                        : QStringLiteral("enable"),
                         button && button->isChecked());
        }
        QJsonArray applications;
        if (const QTableView *table = child<QTableView>(QStringLiteral("statusTable"))) {
            const QAbstractItemModel *model = table->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                // Column 0 holds a string list of name, then state. Columns 1 and 2 are read as
                // the monitor and led flags.
                const QStringList name = model->index(row, 0).data().toStringList();
                applications.append(QJsonObject{{QStringLiteral("name"), name.value(0)},
                                                {QStringLiteral("state"), name.value(1)},
                                                {QStringLiteral("monitor"), model->index(row, 1).data().toBool()},
                                                {QStringLiteral("led"), model->index(row, 2).data().toBool()}});
            }
        }
        shown.insert(QStringLiteral("applications"), applications);
        QJsonArray servers;
        if (const QTableView *table = child<QTableView>(QStringLiteral("remoteServerTable"))) {
            const QAbstractItemModel *model = table->model();
            for (int row = 0; row < model->rowCount(); ++row)
                servers.append(
                    QJsonObject{{QStringLiteral("address"), model->index(row, 0).data().toStringList().value(0)},
                                {QStringLiteral("monitor"), model->index(row, 1).data().toBool()}});
        }
        shown.insert(QStringLiteral("servers"), servers);
        QJsonArray notSaved;
        // Only the not-saved notes that are visible are listed, by their text.
        for (const char *note : {"applicationListNotSaved", "serverListNotSaved"}) {
            const QLabel *label = child<QLabel>(QString::fromLatin1(note));
            if (label && label->isVisible())
                notSaved.append(label->text());
        }
        shown.insert(QStringLiteral("notSaved"), notSaved);
        QString version;
        // The service version comes from the tray entry whose text starts with "Service Version:".
        // If several match, the last one wins, and the value is empty if none does.
        for (const QAction *entry : window.systemTray()->findChildren<QAction *>()) {
            if (entry->text().startsWith(QLatin1String("Service Version:")))
                version = entry->text();
        }
        shown.insert(QStringLiteral("serviceVersion"), version);
        QJsonArray boxes;
        // A message box adds its main text, and another dialog adds each of its non-empty labels.
        for (const QWidget *widget : shownWindows()) {
            if (const auto *box = qobject_cast<const QMessageBox *>(widget))
                boxes.append(box->text());
            else if (qobject_cast<const QDialog *>(widget))
                for (const QLabel *label : widget->findChildren<QLabel *>()) {
                    if (!label->text().isEmpty())
                        boxes.append(label->text());
                }
        }
        shown.insert(QStringLiteral("boxes"), boxes);
        return shown;
    }

    // The windows shown but the main one: boxes, and dialogs the window owns.
    QList<QWidget *> shownWindows() const
    {
        QList<QWidget *> shown;
        // A window can appear in both lists, so each is kept only once. The main window itself is
        // left out.
        for (QWidget *widget : QApplication::topLevelWidgets() + window.findChildren<QWidget *>()) {
            if (widget->isVisible() && widget->isWindow() && widget != &window && !shown.contains(widget))
                shown.append(widget);
        }
        return shown;
    }

    bool clickTab(const QString &title) const
    {
        const QTabWidget *tabs = child<QTabWidget>(QStringLiteral("tabWidget"));
        if (!tabs)
            return false;
        QTabBar *bar = tabs->tabBar();
        for (int index = 0; index < bar->count(); ++index) {
            // Hidden tabs are skipped. The click is a mouse click at the tab's centre, and it
            // succeeds only if the tab widget switched to that index.
            if (bar->tabText(index) == title && bar->isTabVisible(index)) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
                return tabs->currentIndex() == index;
            }
        }
        return false;
    }

    bool click(const QString &name) const
    {
        QAbstractButton *button = child<QAbstractButton>(name);
        // A hidden or disabled button counts as failure, because a person could not click it
        // either.
        if (!button || !button->isVisible() || !button->isEnabled())
            return false;
        QTest::mouseClick(button, Qt::LeftButton);
        return true;
    }

    // "app:ROW:COLUMN" or "server:ROW".
    bool toggle(const QString &cell) const
    {
        const QStringList parts = cell.split(QLatin1Char(':'));
        const bool server = parts.value(0) == QLatin1String("server");
        QTableView *table = child<QTableView>(server ? QStringLiteral("remoteServerTable")
                                                     : QStringLiteral("statusTable"));
        const int row = parts.value(1).toInt();
        // For a server the row alone picks the cell, and the column is always the monitor column.
        const int column = server ? monitorColumn : parts.value(2).toInt();
        // A missing table, or a row past the model's end, fails instead of clicking empty space.
        if (!table || row >= table->model()->rowCount())
            return false;
        const QModelIndex index = table->model()->index(row, column);
        QStyleOptionViewItem option;
        option.rect = table->visualRect(index);
        // An application cell is clicked at the centre of the check box the delegate places in the
        // cell's rect. A server cell is clicked at its own centre.
        const QPoint at = server ? option.rect.center()
                                 : MonitorAppStatusDelegate::GetCheckBoxRect(option, index).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        return true;
    }

    // The Ok button of each box and dialog shown.
    bool dismiss() const
    {
        bool any = false;
        for (QWidget *widget : shownWindows()) {
            if (!qobject_cast<QDialog *>(widget))
                continue;
            for (QAbstractButton *button : widget->findChildren<QAbstractButton *>()) {
                // Mnemonic ampersands are removed before comparing, so "&OK" matches. Only the
                // first visible OK button of each dialog is clicked.
                if (button->isVisible() && button->text().remove(QLatin1Char('&')) == QLatin1String("OK")) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    any = true;
                    break;
                }
            }
        }
        return any;
    }

    static bool setClock(const QString &how)
    {
        wdt::WDTMain *main = wdt::WDTMain::getInst();
        if (how == QLatin1String("still")) {
            // With still, every read of the service-alive clock gives 0.
            main->setServiceAliveClock([] { return qint64(0); });
            return true;
        }
        if (how == QLatin1String("jump")) {
            auto now = std::make_shared<qint64>(0);
            // With jump, each read is 61000 ms past the one before: 61000, then 122000, and so on.
            main->setServiceAliveClock([now] { return *now += 61000; });
            return true;
        }
        return false;
    }

    QString shot() const
    {
        QScreen *screen = QGuiApplication::primaryScreen();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // Window id 0 grabs the whole screen. The PNG is sent as one base64 line, so it fits the
        // one-line protocol.
        if (!screen || !screen->grabWindow(0).save(&buffer, "PNG"))
            return QStringLiteral("failed");
        return QStringLiteral("png ") + QString::fromLatin1(png.toBase64());
    }

    bool exitFromTray() const
    {
        // The tray's Exit action is triggered as if it were chosen from its menu. The reply is
        // failed when there is no such entry.
        for (QAction *entry : window.systemTray()->findChildren<QAction *>()) {
            if (entry->text() == QLatin1String("Exit")) {
                entry->trigger();
                return true;
            }
        }
        return false;
    }

    view::MainWindow &window;
    QSocketNotifier input;
    QByteArray pending;
};

} // namespace

PersonWindow::PersonWindow(Account account, QString programDirectory)
    : who(std::move(account)), programDirectory(std::move(programDirectory))
{
}

PersonWindow::~PersonWindow()
{
    // The child is asked to end and is killed if it has not ended within 10 s. A further wait of
    // up to 5 s lets it be reaped before the QProcess goes.
    if (child.state() == QProcess::NotRunning)
        return;
    child.terminate();
    if (!child.waitForFinished(10000))
        child.kill();
    child.waitForFinished(5000);
}

bool PersonWindow::start(QString *error)
{
    QStringList groups;
    for (const gid_t group : who.groups)
        groups << QString::number(group);
    // The child inherits the test's environment without its display and session variables. It is
    // set to use xcb, a home that does not exist, and the account's names.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "XAUTHORITY", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("USER"), who.name);
    environment.insert(QStringLiteral("LOGNAME"), who.name);
    // Only what goes wrong: two hundred clicks log a great deal.
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.info=false;*.debug=false"));
    child.setProcessEnvironment(environment);
    // The child's stderr goes straight to the test's own, which leaves stdout for protocol lines
    // only.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // setpriv sets the real and effective uid and gid to the account and gives it its groups, or
    // none if the list is empty. It then runs VESK_ON_OWN_XVFB with this binary, childFlag and the
    // program folder as arguments.
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(who.uid), QStringLiteral("--regid=%1").arg(who.gid),
                 groups.isEmpty() ? QStringLiteral("--clear-groups") : QStringLiteral("--groups=") + groups.join(','),
                 QStringLiteral("--"), QStringLiteral(VESK_ON_OWN_XVFB), QCoreApplication::applicationFilePath(),
                 QString::fromLatin1(childFlag), programDirectory});
    if (!child.waitForStarted(patience::busyMachineMs)) {
        *error = QStringLiteral("%1's window did not start: %2").arg(who.name, child.errorString());
        return false;
    }
    QDeadlineTimer deadline(patience::busyMachineMs);
    // A whole line must arrive within one overall deadline. The start fails if the child ends
    // first.
    while (!child.canReadLine()) {
        if (child.state() == QProcess::NotRunning || !child.waitForReadyRead(int(deadline.remainingTime()))) {
            *error = QStringLiteral("%1's window did not show").arg(who.name);
            return false;
        }
    }
    const QByteArray ready = child.readLine().trimmed();
    // Any first line other than ready becomes the error text.
    if (ready != "ready")
        *error = QStringLiteral("%1's window: %2").arg(who.name, QString::fromUtf8(ready));
    return ready == "ready";
}

QString PersonWindow::ask(const QString &command)
{
    // An empty result means the command could not be sent or no reply came.
    return post(command) ? reply() : QString();
}

bool PersonWindow::post(const QString &command)
{
    const QByteArray line = command.toUtf8() + '\n';
    // Succeeds only when the whole line is queued and then written within the busy-machine wait.
    return child.write(line) == line.size() && child.waitForBytesWritten(patience::busyMachineMs);
}

QString PersonWindow::reply(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Waits in slices of at most one second, so a child that has ended is noticed soon. Gives an
    // empty string on timeout or exit.
    while (!child.canReadLine()) {
        if (child.state() == QProcess::NotRunning || deadline.hasExpired())
            return QString();
        child.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    return QString::fromUtf8(child.readLine()).trimmed();
}

QJsonObject PersonWindow::state()
{
    // The result is also kept in last. A reply that is not JSON, or an empty one, gives an empty
    // object.
    last = QJsonDocument::fromJson(ask(QStringLiteral("state")).toUtf8()).object();
    return last;
}

bool PersonWindow::waitUntil(const std::function<bool(const QJsonObject &)> &shows, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The state is checked before the deadline is, so even a zero timeout checks once. Between
        // checks it waits 100 ms while spinning the test's event loop.
        if (shows(state()))
            return true;
        if (deadline.hasExpired() || child.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(100);
    }
}

bool PersonWindow::shoot(const QString &fileName)
{
    const QString answer = ask(QStringLiteral("shot"));
    if (!answer.startsWith(QLatin1String("png ")))
        return false;
    // Everything after "png " is the base64 of the PNG.
    const QImage image = QImage::fromData(QByteArray::fromBase64(answer.mid(4).toLatin1()), "PNG");
    return screenshots::save(image, fileName);
}

bool PersonWindow::exitFromTray()
{
    if (ask(QStringLiteral("exit")) != QLatin1String("ok"))
        return false;
    // Succeeds only if the child then exits on its own with status 0 within the wait.
    return child.waitForFinished(patience::busyMachineMs) && child.exitStatus() == QProcess::NormalExit
           && child.exitCode() == 0;
}

int PersonWindow::runChild(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The window may be hidden while the tray stays, so closing the last window must not quit the
    // application.
    QApplication::setQuitOnLastWindowClosed(false);
    application::registerMetaTypes();
    // argv[2] is the program folder that start passes after childFlag.
    data::XMLReadWriteController::setProgramDirectory(QString::fromLocal8Bit(argv[2]));
    // As the program's own quit handler: the tray's Exit asks the service to disable the watchdog.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [] { wdt::WDTMain::getInst()->TriggerCleanup(); });
    view::MainWindow window;
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The person opened it from the tray, wherever the show-at-start-up box stands.
    WindowSizing(QGuiApplication::primaryScreen()->availableGeometry()).place(&window, [&window] {
        window.showApplicationEvent();
    });
    Commands commands(window);
    // ready is written only once the window is placed and Commands is listening. It is flushed
    // because stdout to a pipe is buffered, and start waits for this line.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return QApplication::exec();
}
