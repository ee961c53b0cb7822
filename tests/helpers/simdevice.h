#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// One line of the simulator's call log:
// "<monotonic ns> <UTC time> <pid> <function> [name=value ...] => <result> [name=value ...]".
struct SimCallRecord {
    qint64 monotonicNs = 0;
    QString wallTime;
    qint64 pid = 0;
    QString function;
    QMap<QString, QString> arguments;
    qint64 result = 0;
    QMap<QString, QString> outputs;

    static SimCallRecord parse(const QString &line);
};

// A private simulated device (state directory of the simulated watchdog and WMI
// libraries) for one test. It sets VESK_SIM_DIR for this process and the processes it
// starts; one at a time per process.
class SimDevice
{
public:
    SimDevice();
    ~SimDevice();
    SimDevice(const SimDevice &) = delete;
    SimDevice &operator=(const SimDevice &) = delete;

    QString path() const { return dir_.path(); }

    // Runs vesk-simctl on this device; returns its exit code (-1 when it did not run).
    int simctl(const QStringList &arguments, QByteArray *output = nullptr) const;
    // What the fake dmidecode prints for "-s bios-version", byte for byte.
    void setBiosVersion(const QByteArray &text) const;

    // The state file as key/value pairs (empty before the first call).
    QMap<QString, QString> state() const;
    QList<SimCallRecord> calls() const;
    // The functions called, in order, without vesk-simctl's own entries.
    QStringList calledFunctions() const;
    void clearCalls() const;

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};
