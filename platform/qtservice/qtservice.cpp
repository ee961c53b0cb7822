/*
 * Runs a service in the foreground or sends it one control command, chosen by the first argument.
 * Running takes the folder's instance lock, listens on a per-folder local socket, defers start()
 * into the event loop and serves one line-based command per connection, answering ok or refused.
 * Sending connects to that socket as a short-lived client and turns the reply into an exit status.
 */
#include "qtservice.h"

#include "instancelock.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

#include <cstdio>

namespace {

// Bounds both the connect and each wait for the reply, in milliseconds.
constexpr int commandReplyTimeoutMs = 30000;

// Set by the last constructed service; cleared only by that same object's destructor.
QtServiceBase *serviceInstance = nullptr;

// The control socket of the instance running from this program folder.
QString controlSocketPath(const QString &serviceName)
{
    QString name = serviceName;
    // Example: the name "My Service" becomes My_Service, so the path stays one plain file name.
    for (QChar &c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    // A hidden file in the program folder, so instances from different folders get different
    // sockets.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/.") + name + QStringLiteral(".control");
}

} // namespace

struct QtServiceBase::Private {
    int argc;
    char **argv;
    QString name;
    QString description;
    ServiceFlags flags = Default;
    QPointer<QLocalServer> server;
};

QtServiceBase::QtServiceBase(int argc, char **argv, const QString &name)
    : d(new Private{argc, argv, name, QString(), Default, nullptr})
{
    serviceInstance = this;
}

QtServiceBase::~QtServiceBase()
{
    if (serviceInstance == this)
        serviceInstance = nullptr;
}

QtServiceBase *QtServiceBase::instance()
{
    return serviceInstance;
}

QString QtServiceBase::serviceName() const
{
    return d->name;
}

QString QtServiceBase::serviceDescription() const
{
    return d->description;
}

void QtServiceBase::setServiceDescription(const QString &description)
{
    d->description = description;
}

QtServiceBase::ServiceFlags QtServiceBase::serviceFlags() const
{
    return d->flags;
}

void QtServiceBase::setServiceFlags(ServiceFlags flags)
{
    d->flags = flags;
}

// The base handlers do nothing, so an accepted command still answers ok.
void QtServiceBase::stop() {}
void QtServiceBase::pause() {}
void QtServiceBase::resume() {}
void QtServiceBase::processCommand(int) {}

int QtServiceBase::exec()
{
    // Without arguments the service runs, as with -e.
    const QByteArray option = d->argc > 1 ? QByteArray(d->argv[1]) : QByteArray("-e");
    if (option == "-e" || option == "-exec")
        return runService();
    if (option == "-t" || option == "-terminate")
        return sendCommand("stop");
    if (option == "-p" || option == "-pause")
        return sendCommand("pause");
    if (option == "-r" || option == "-resume")
        return sendCommand("resume");
    // -c without a code falls through to the usage line and status 2.
    if ((option == "-c" || option == "-command") && d->argc > 2)
        return sendCommand("command " + QByteArray(d->argv[2]));
    std::fprintf(stderr, "usage: %s [-e | -t | -p | -r | -c <code>]\n", d->argv[0]);
    return 2;
}

int QtServiceBase::runService()
{
    createApplication(d->argc, d->argv);

    // Before anything else: a second instance from this folder would take over the control
    // socket and run the service beside the first.
    const QString folder = QCoreApplication::applicationDirPath();
    InstanceLock lock(folder);
    switch (lock.take()) {
    case InstanceLock::Result::Taken: break;
    case InstanceLock::Result::HeldByAnother:
        std::fprintf(stderr, "%s is already running, pid %lld, from %s: not started again\n", qUtf8Printable(d->name),
                     lock.holderPid(), qUtf8Printable(folder));
        return alreadyRunningStatus;
    case InstanceLock::Result::Failed:
        std::fprintf(stderr, "%s: not started: its program folder %s cannot be locked: %s\n", qUtf8Printable(d->name),
                     qUtf8Printable(folder), qUtf8Printable(lock.errorString()));
        return 1;
    }

    const QString path = controlSocketPath(d->name);
    // With the folder lock held, a socket file left at this path is removed so listen can bind it.
    QLocalServer::removeServer(path);
    d->server = new QLocalServer(QCoreApplication::instance());
    d->server->setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen is only reported: the service still runs, without control commands.
    if (!d->server->listen(path))
        std::fprintf(stderr, "%s: no control socket at %s: %s\n", qUtf8Printable(d->name), qUtf8Printable(path),
                     qUtf8Printable(d->server->errorString()));
    QObject::connect(d->server, &QLocalServer::newConnection, d->server, [this] {
        while (QLocalSocket *client = d->server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client] {
                // Waits for a whole line, since readyRead can come with part of one.
                if (!client->canReadLine())
                    return;
                const QByteArray reply = handleCommand(client->readLine().trimmed());
                client->write(reply + '\n');
                client->flush();
                // One command per connection; the disconnected signal then deletes the client.
                client->disconnectFromServer();
            });
        }
    });

    // start() runs once the event loop is running.
    QTimer::singleShot(0, QCoreApplication::instance(), [this] { start(); });
    const int status = executeApplication();
    // The QPointer is null if the application object, the server's parent, is gone.
    if (d->server) {
        d->server->close();
        QLocalServer::removeServer(path);
    }
    return status;
}

QByteArray QtServiceBase::handleCommand(const QByteArray &command)
{
    if (command == "stop") {
        if (d->flags & CannotBeStopped)
            return "refused";
        stop();
        // quit ends the loop only after this slot returns, so the reply is still written.
        QCoreApplication::quit();
        return "ok";
    }
    if (command == "pause" || command == "resume") {
        if (!(d->flags & CanBeSuspended))
            return "refused";
        command == "pause" ? pause() : resume();
        return "ok";
    }
    if (command.startsWith("command ")) {
        bool number = false;
        // "command " is eight bytes: "command 12" gives 12, "command x" is refused.
        const int code = command.mid(8).toInt(&number);
        if (!number)
            return "refused";
        processCommand(code);
        return "ok";
    }
    return "refused";
}

int QtServiceBase::sendCommand(const QByteArray &command)
{
    // A plain core application is enough for the socket calls below.
    QCoreApplication application(d->argc, d->argv);
    QLocalSocket socket;
    socket.connectToServer(controlSocketPath(d->name));
    if (!socket.waitForConnected(commandReplyTimeoutMs)) {
        std::fprintf(stderr, "%s is not running here (%s)\n", qUtf8Printable(d->name),
                     qUtf8Printable(socket.errorString()));
        return 1;
    }
    socket.write(command + '\n');
    socket.flush();
    // Each wait lasts up to 30 s; a reply arriving in pieces is gathered until a full line.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(commandReplyTimeoutMs)) {
            std::fprintf(stderr, "%s did not answer\n", qUtf8Printable(d->name));
            return 1;
        }
    }
    const QByteArray reply = socket.readLine().trimmed();
    // Any reply but ok, refused included, gives status 1.
    if (reply != "ok") {
        std::fprintf(stderr, "%s refused \"%s\"\n", qUtf8Printable(d->name), command.constData());
        return 1;
    }
    return 0;
}
