/*
 * Connects the heartbeat controller, the status notification and a pairing controller made on
 * first use to lambdas that read test-set state from one Shared block. Most lambdas capture the
 * shared_ptr, so the block outlives any controller thread still calling them, while the device and
 * partner-record sources go through this. Every field except the clock and the network flag is
 * read and written under the mutex. Any source or sink a test supplies is copied out and called
 * only after unlocking, so it can call back into the bench. The destructor drops pairing before
 * heartbeat because pairing holds a pointer to the heartbeat controller.
 */
#include "failoverbench.h"

#include "interfacefeed.h"

#include "multicast/vyxdevicelist.h"

#include <QHostAddress>
#include <QMutexLocker>

#include <optional>

struct FailoverBench::Shared {
    // Milliseconds on the fake monotonic clock, where 1000000 is the 1000 s start; it is atomic so
    // the clock lambdas read it without the mutex.
    std::atomic<qint64> clockMs{1000000};
    std::atomic<bool> networkPresent{true};
    mutable QMutex mutex; // guards the ten below
    ConfigVYXDetail own;
    QList<ConfigVYXDetail> devices;
    // Empty until setPartnerRecords is called; after that it replaces the derived list in
    // partnerRecords.
    std::optional<QList<ConfigVYXDetail>> partnerRecords;
    std::function<QList<ConfigVYXDetail>()> deviceListSource;
    std::function<QList<ConfigVYXDetail>()> partnerRecordsSource;
    QList<PairedInfoStruct> announcements;
    QHash<QByteArray, quint32> partners;
    std::function<void(const QHash<QByteArray, quint32> &)> partnersSink;
    QSet<QByteArray> upWithoutPairTable;
    QSet<QByteArray> announcing;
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
    // These lambdas go through the bench's accessors, so a device-list source set later is still
    // honoured.
    sources.deviceList = [this] { return devices(); };
    sources.partnerRecords = [this] { return partnerRecords(); };
    // The seconds argument is ignored: the set is returned as it was last set, whatever window is
    // asked for.
    sources.showingTheirDisplayWithoutPairTable = [s = shared](std::chrono::seconds) {
        QMutexLocker lock(&s->mutex);
        return s->upWithoutPairTable;
    };
    sources.announcingTheirDisplay = [s = shared](std::chrono::seconds) {
        QMutexLocker lock(&s->mutex);
        return s->announcing;
    };
    sources.notification = notification_.get();
    sources.ownKey = [s = shared] {
        QMutexLocker lock(&s->mutex);
        return s->own.keyText();
    };
    const QString address = QHostAddress(own.ip).toString();
    // The interface list is rebuilt on every call, so setNetworkPresent takes effect at the next
    // read; the address is fixed here and does not follow setOwn.
    sources.network = playerfailover::VYXIPAddress([s = shared, address] {
        return interfacefeed::Interfaces{
            interfacefeed::ethernet(QStringLiteral("enp1s0"), 2, {address},
                                    s->networkPresent ? interfacefeed::active : interfacefeed::upNotRunning)};
    });
    sources.port = port;
    // The time point is the fake count measured from the steady clock's epoch, and only advance
    // moves it.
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
    // Built only on the first call because its constructor reads a pairing file; later calls
    // return the same controller.
    if (!pairing_) {
        playerfailover::VYXPairingController::Sources sources;
        sources.deviceList = [this] { return devices(); };
        sources.partnerRecords = [this] { return partnerRecords(); };
        sources.ownRecord = [s = shared] {
            QMutexLocker lock(&s->mutex);
            return s->own;
        };
        sources.heartbeat = heartbeat_.get();
        sources.notification = notification_.get();
        // The table is stored first, then the sink is copied and called outside the lock.
        sources.partners = [s = shared](const QHash<QByteArray, quint32> &partners) {
            QMutexLocker lock(&s->mutex);
            s->partners = partners;
            const auto sink = s->partnersSink;
            lock.unlock();
            if (sink)
                sink(partners);
        };
        sources.clock = [s = shared] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(s->clockMs.load()));
        };
        pairing_ = std::make_unique<playerfailover::VYXPairingController>(sources);
    }
    return *pairing_;
}

void FailoverBench::advance(std::chrono::milliseconds step)
{
    // An atomic add, so controller threads see the new time without taking the mutex.
    shared->clockMs += step.count();
}

void FailoverBench::setDevices(const QList<ConfigVYXDetail> &devices)
{
    QMutexLocker lock(&shared->mutex);
    shared->devices = devices;
}

void FailoverBench::setPartnerRecords(const QList<ConfigVYXDetail> &records)
{
    QMutexLocker lock(&shared->mutex);
    shared->partnerRecords = records;
}

void FailoverBench::setDeviceListSource(std::function<QList<ConfigVYXDetail>()> source,
                                        std::function<QList<ConfigVYXDetail>()> partnerSource)
{
    QMutexLocker lock(&shared->mutex);
    shared->deviceListSource = std::move(source);
    shared->partnerRecordsSource = std::move(partnerSource);
}

void FailoverBench::setPartnersSink(std::function<void(const QHash<QByteArray, quint32> &)> sink)
{
    QMutexLocker lock(&shared->mutex);
    shared->partnersSink = std::move(sink);
}

QList<ConfigVYXDetail> FailoverBench::devices() const
{
    QMutexLocker lock(&shared->mutex);
    // Once a source is set, it takes precedence over the list given to setDevices.
    if (!shared->deviceListSource)
        return shared->devices;
    // Copied before unlocking, so the source runs without the mutex held and can call back into
    // the bench.
    const auto source = shared->deviceListSource;
    lock.unlock();
    return source();
}

QList<ConfigVYXDetail> FailoverBench::partnerRecords() const
{
    QMutexLocker lock(&shared->mutex);
    if (shared->partnerRecordsSource) {
        const auto source = shared->partnerRecordsSource;
        lock.unlock();
        return source();
    }
    // Precedence is a partner-record source first, then records from setPartnerRecords, then the
    // table derived below.
    if (shared->partnerRecords)
        return *shared->partnerRecords;
    // Copies are taken under the lock because devices() below locks the same non-recursive mutex,
    // so it must be free by then.
    QHash<QByteArray, quint32> table = shared->partners;
    const ConfigVYXDetail own = shared->own;
    lock.unlock();
    // As a device list of the service holds them (this device first), with no announcement
    // heard at a stored address.
    QList<ConfigVYXDetail> listed{own};
    for (const ConfigVYXDetail &device : devices()) {
        if (device.keyText() != own.keyText())
            listed << device;
    }
    // When the pairing controller has handed on no table, every listed device except this one
    // becomes a partner at its listed address; for example, own A and devices A, B, C give the
    // table {B, C}.
    if (table.isEmpty()) {
        for (qsizetype i = 1; i < listed.size(); ++i)
            table.insert(listed.at(i).keyText(), listed.at(i).ip);
    }
    multicast::VyxDeviceList list(int(listed.size()) + 1, std::chrono::hours(1));
    list.setPartners(table);
    list.replace(listed, {});
    // Each sends its heartbeats from where it announces itself, as a running player does.
    for (qsizetype i = 1; i < listed.size(); ++i)
        list.noteHeartbeat(listed.at(i).keyText(), listed.at(i).ip);
    return list.partnerRecords();
}

void FailoverBench::setOwn(const ConfigVYXDetail &own)
{
    QMutexLocker lock(&shared->mutex);
    shared->own = own;
}

void FailoverBench::setAnnouncing(const QSet<QByteArray> &keys)
{
    QMutexLocker lock(&shared->mutex);
    shared->announcing = keys;
}

void FailoverBench::setUpWithoutPairTable(const QSet<QByteArray> &keys)
{
    QMutexLocker lock(&shared->mutex);
    shared->upWithoutPairTable = keys;
}

void FailoverBench::setNetworkPresent(bool present)
{
    // Atomic, so the network lambda reads it without the mutex.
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
    // Hands back the collected records and leaves the list empty, so each call returns only
    // records announced since the previous one.
    return std::exchange(shared->announcements, {});
}
