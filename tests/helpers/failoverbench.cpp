#include "failoverbench.h"

#include "interfacefeed.h"

#include <QHostAddress>
#include <QMutexLocker>

struct FailoverBench::Shared {
    std::atomic<qint64> clockMs{1000000};
    std::atomic<bool> networkPresent{true};
    mutable QMutex mutex; // guards the four below
    ConfigVYXDetail own;
    QList<ConfigVYXDetail> devices;
    std::function<QList<ConfigVYXDetail>()> deviceListSource;
    QList<PairedInfoStruct> announcements;
};

FailoverBench::FailoverBench(const ConfigVYXDetail &own, quint16 port) : shared(std::make_shared<Shared>())
{
    shared->own = own;

    playerfailover::SendHBDownNotification::Sources notificationSources;
    notificationSources.ownRecord = [s = shared] {
        QMutexLocker lock(&s->mutex);
        return s->own;
    };
    notificationSources.announce = [s = shared](const PairedInfoStruct &record) {
        QMutexLocker lock(&s->mutex);
        s->announcements.append(record);
    };
    notification_ = std::make_unique<playerfailover::SendHBDownNotification>(notificationSources);

    heartbeat::HeartBeatController::Sources sources;
    sources.deviceList = [this] { return devices(); };
    sources.notification = notification_.get();
    sources.ownKey = [s = shared] {
        QMutexLocker lock(&s->mutex);
        return s->own.keyText();
    };
    const QString address = QHostAddress(own.ip).toString();
    sources.network = playerfailover::VYXIPAddress([s = shared, address] {
        return interfacefeed::Interfaces{
            interfacefeed::ethernet(QStringLiteral("enp1s0"), 2, {address},
                                    s->networkPresent ? interfacefeed::active : interfacefeed::upNotRunning)};
    });
    sources.port = port;
    sources.clock = [s = shared] {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(s->clockMs.load()));
    };
    heartbeat_ = std::make_unique<heartbeat::HeartBeatController>(sources);
}

FailoverBench::~FailoverBench()
{
    pairing_.reset();
    heartbeat_.reset();
}

playerfailover::VYXPairingController &FailoverBench::pairing()
{
    if (!pairing_) {
        playerfailover::VYXPairingController::Sources sources;
        sources.deviceList = [this] { return devices(); };
        sources.ownRecord = [s = shared] {
            QMutexLocker lock(&s->mutex);
            return s->own;
        };
        sources.heartbeat = heartbeat_.get();
        sources.notification = notification_.get();
        pairing_ = std::make_unique<playerfailover::VYXPairingController>(sources);
    }
    return *pairing_;
}

void FailoverBench::advance(std::chrono::milliseconds step)
{
    shared->clockMs += step.count();
}

void FailoverBench::setDevices(const QList<ConfigVYXDetail> &devices)
{
    QMutexLocker lock(&shared->mutex);
    shared->devices = devices;
}

void FailoverBench::setDeviceListSource(std::function<QList<ConfigVYXDetail>()> source)
{
    QMutexLocker lock(&shared->mutex);
    shared->deviceListSource = std::move(source);
}

QList<ConfigVYXDetail> FailoverBench::devices() const
{
    QMutexLocker lock(&shared->mutex);
    if (!shared->deviceListSource)
        return shared->devices;
    const auto source = shared->deviceListSource;
    lock.unlock();
    return source();
}

void FailoverBench::setOwn(const ConfigVYXDetail &own)
{
    QMutexLocker lock(&shared->mutex);
    shared->own = own;
}

void FailoverBench::setNetworkPresent(bool present)
{
    shared->networkPresent = present;
}

QList<PairedInfoStruct> FailoverBench::takeAnnouncements()
{
    QMutexLocker lock(&shared->mutex);
    return std::exchange(shared->announcements, {});
}
