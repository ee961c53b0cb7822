/*
 * Gives one test a private simulated device. The constructor points VESK_SIM_DIR at a temporary
 * directory and the destructor restores the previous value, so processes started in between,
 * vesk-simctl among them, share that directory. The readers parse the simulator's files there:
 * state as key=value lines, and calls.log as one record per line through SimCallRecord::parse.
 */
#include "simdevice.h"

#include <QFile>
#include <QProcess>
#include <QTest>

SimCallRecord SimCallRecord::parse(const QString &line)
{
    SimCallRecord record;
    const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A line with fewer than six space-separated fields gives a default record, all zero and
    // empty.
    if (fields.size() < 6)
        return record;
    record.monotonicNs = fields.at(0).toLongLong();
    record.wallTime = fields.at(1);
    record.pid = fields.at(2).toLongLong();
    record.function = fields.at(3);
    // Fields between the function (index 4) and "=>" are arguments, and those after the result are
    // outputs. Without "=>", arrow is -1, so both loops are skipped and only the first four fields
    // are kept: "5 t 9 f a=1 b=2" gives function f and no arguments.
    const qsizetype arrow = fields.indexOf(QStringLiteral("=>"));
    const auto pair = [](const QString &field) {
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        return std::make_pair(field.left(equals), field.mid(equals + 1));
    };
    for (qsizetype i = 4; i < arrow; ++i)
        record.arguments.insert(pair(fields.at(i)).first, pair(fields.at(i)).second);
    if (arrow >= 0 && arrow + 1 < fields.size())
        record.result = fields.at(arrow + 1).toLongLong();
    for (qsizetype i = arrow + 2; arrow >= 0 && i < fields.size(); ++i)
        record.outputs.insert(pair(fields.at(i)).first, pair(fields.at(i)).second);
    return record;
}

SimDevice::SimDevice() : previous_(qgetenv("VESK_SIM_DIR"))
{
    qputenv("VESK_SIM_DIR", QFile::encodeName(dir_.path()));
}

SimDevice::~SimDevice()
{
    qputenv("VESK_SIM_DIR", previous_);
}

int SimDevice::simctl(const QStringList &arguments, QByteArray *output) const
{
    QProcess process;
    process.start(QStringLiteral(VESK_BIN_DIR "/vesk-simctl"), arguments);
    // A run still going after 10 s, a crash, or a program that never started all report -1.
    if (!process.waitForFinished(10000))
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void SimDevice::setBiosVersion(const QByteArray &text) const
{
    QFile file(dir_.filePath(QStringLiteral("bios-version")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

QMap<QString, QString> SimDevice::state() const
{
    QMap<QString, QString> values;
    QFile file(dir_.filePath(QStringLiteral("state")));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines that start with '#', lack '=' or have '=' first are skipped, and a repeated key
        // keeps its last value.
        if (equals > 0 && !line.startsWith('#'))
            values.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return values;
}

QList<SimCallRecord> SimDevice::calls() const
{
    QList<SimCallRecord> records;
    QFile file(dir_.filePath(QStringLiteral("calls.log")));
    if (!file.open(QIODevice::ReadOnly))
        return records;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (!line.isEmpty())
            records.append(SimCallRecord::parse(QString::fromUtf8(line)));
    return records;
}

QStringList SimDevice::calledFunctions() const
{
    QStringList functions;
    for (const SimCallRecord &call : calls())
        if (!call.function.startsWith(QLatin1String("simctl.")))
            functions.append(call.function);
    return functions;
}

void SimDevice::clearCalls() const
{
    QFile::remove(dir_.filePath(QStringLiteral("calls.log")));
}
