#include "failoverbench.h"

#include "interfacefeed.h"

#include <QHostAddress>
#include <QMutexLocker>

#include <optional>

struct FailoverBench::Shared {
    std::atomic<qint64> clockMs{1000000};
    std::atomic<bool> networkPresent{true};
    mutable QMutex mutex; // guards the seven below
    ConfigVYXDetail own;
    QList<ConfigVYXDetail> devices;
    std::optional<QList<ConfigVYXDetail>> trustedDevices;
    std::function<QList<ConfigVYXDetail>()> deviceListSource;
    std::function<QList<ConfigVYXDetail>()> trustedDeviceListSource;
    QList<PairedInfoStruct> announcements;
    QHash<QByteArray, quint32> partners;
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
    sources.trustedDeviceList = [this] { return trustedDevices(); };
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
        sources.trustedDeviceList = [this] { return trustedDevices(); };
        sources.ownRecord = [s = shared] {
            QMutexLocker lock(&s->mutex);
            return s->own;
        };
        sources.heartbeat = heartbeat_.get();
        sources.notification = notification_.get();
        sources.partners = [s = shared](const QHash<QByteArray, quint32> &partners) {
            QMutexLocker lock(&s->mutex);
            s->partners = partners;
        };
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

void FailoverBench::setTrustedDevices(const QList<ConfigVYXDetail> &devices)
{
    QMutexLocker lock(&shared->mutex);
    shared->trustedDevices = devices;
}

void FailoverBench::setDeviceListSource(std::function<QList<ConfigVYXDetail>()> source,
                                        std::function<QList<ConfigVYXDetail>()> trustedSource)
{
    QMutexLocker lock(&shared->mutex);
    shared->deviceListSource = std::move(source);
    shared->trustedDeviceListSource = std::move(trustedSource);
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

QList<ConfigVYXDetail> FailoverBench::trustedDevices() const
{
    QMutexLocker lock(&shared->mutex);
    if (shared->trustedDeviceListSource) {
        const auto source = shared->trustedDeviceListSource;
        lock.unlock();
        return source();
    }
    if (shared->trustedDevices)
        return *shared->trustedDevices;
    lock.unlock();
    return devices();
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

QHash<QByteArray, quint32> FailoverBench::partners() const
{
    QMutexLocker lock(&shared->mutex);
    return shared->partners;
}

QList<PairedInfoStruct> FailoverBench::takeAnnouncements()
{
    QMutexLocker lock(&shared->mutex);
    return std::exchange(shared->announcements, {});
}
