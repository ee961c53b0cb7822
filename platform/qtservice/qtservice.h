#pragma once

// Stand-in for the service framework the service is built on. Started without
// arguments (or with -e) it runs the service in the foreground, never daemonizing:
// systemd, the run script and the tests start it so; while an instance runs from the
// same program folder it says so and ends with alreadyRunningStatus, having touched
// nothing. Started with one of
//   -t  stop the running service
//   -p  pause it      -r  resume it      -c <code>  send it a user command
// it hands that command to the instance running from the same program folder (over a
// local socket in that folder, reachable by the same user only) and exits.

#include <QCoreApplication>
#include <QString>

#include <memory>

class QtServiceBase
{
public:
    enum ServiceFlag {
        Default = 0x00,
        CanBeSuspended = 0x01,
        CannotBeStopped = 0x02,
        NeedsStopOnShutdown = 0x04,
    };
    Q_DECLARE_FLAGS(ServiceFlags, ServiceFlag)

    // The exit status of a start refused because the service already runs from its folder.
    static constexpr int alreadyRunningStatus = 3;

    QtServiceBase(int argc, char **argv, const QString &name);
    virtual ~QtServiceBase();

    QString serviceName() const;
    QString serviceDescription() const;
    void setServiceDescription(const QString &description);
    ServiceFlags serviceFlags() const;
    void setServiceFlags(ServiceFlags flags);

    // Runs the service, or sends a control command; returns the process exit status.
    int exec();

    static QtServiceBase *instance();

protected:
    // Called once from the event loop when the application object exists.
    virtual void start() = 0;
    // Called on a stop command; the event loop ends afterwards.
    virtual void stop();
    virtual void pause();
    virtual void resume();
    virtual void processCommand(int code);

    virtual void createApplication(int &argc, char **argv) = 0;
    virtual int executeApplication() = 0;

private:
    struct Private;
    int runService();
    int sendCommand(const QByteArray &command);
    QByteArray handleCommand(const QByteArray &command);

    std::unique_ptr<Private> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QtServiceBase::ServiceFlags)

template <typename Application>
class QtService : public QtServiceBase
{
public:
    QtService(int argc, char **argv, const QString &name) : QtServiceBase(argc, argv, name) {}
    ~QtService() override { delete app_; }

protected:
    Application *application() const { return app_; }

    void createApplication(int &argc, char **argv) override { app_ = new Application(argc, argv); }
    int executeApplication() override { return Application::exec(); }

private:
    Application *app_ = nullptr;
};
