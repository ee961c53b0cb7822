#include "xdotool.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace xdotool {

QString run(const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool finished = process.waitForFinished(patience::busyMachineMs);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QList<qulonglong> visibleWindows(qint64 pid, const QString &name)
{
    const QStringList arguments{QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                QString::number(pid)};
    QList<qulonglong> windows;
    for (const QString &line : run(arguments).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (name.isEmpty() || run({QStringLiteral("getwindowname"), line}) == name)
            windows << line.toULongLong();
    }
    return windows;
}

qulonglong waitForWindow(qint64 pid, const QString &name, int timeoutMs)
{
    qulonglong found = 0;
    const bool shown = QTest::qWaitFor(
        [&] {
            const QList<qulonglong> windows = visibleWindows(pid, name);
            found = windows.isEmpty() ? 0 : windows.first();
            return found != 0;
        },
        timeoutMs);
    return shown ? found : 0;
}

QRect geometry(qulonglong window)
{
    // "WIDTH=..", "HEIGHT=..", "X=..", "Y=.." lines.
    const QString output = run(
        {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    auto value = [&output](const char *key) {
        const QRegularExpression pattern(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                         QRegularExpression::MultilineOption);
        return pattern.match(output).captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

bool focusAndKey(qulonglong window, const QString &keys)
{
    bool ok = false;
    run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)}, &ok);
    return ok && key({keys});
}

bool click(qulonglong window, const QPoint &at, int button)
{
    bool ok = false;
    run({QStringLiteral("mousemove"), QStringLiteral("--sync"), QStringLiteral("--window"), QString::number(window),
         QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"), QString::number(button)},
        &ok);
    return ok;
}

bool key(const QStringList &keys)
{
    bool ok = false;
    run(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150")} + keys, &ok);
    return ok;
}

} // namespace xdotool
