#include "simlantool.h"

#include "anyhostcookie.h"
#include "xdotool.h"

#include <QDir>
#include <QFile>

SimLanTool::SimLanTool(const SimLan &lan, const SimLanNode &node) : lan(lan), node(node) {}

SimLanTool::~SimLanTool()
{
    if (tool && tool->state() != QProcess::NotRunning) {
        tool->kill();
        tool->waitForFinished(5000);
    }
}

bool SimLanTool::start(int timeoutMs)
{
    const QString cookie = userFolder.filePath(QStringLiteral("Xauthority"));
    if (!userFolder.isValid() || !QDir().mkpath(userFolder.filePath(QStringLiteral("data")))
        || !QDir().mkpath(userFolder.filePath(QStringLiteral("tmp"))) || !anyhostcookie::write(cookie))
        return false;
    tool = lan.startAsNode(node, QStringLiteral("env"),
                           {QStringLiteral("XAUTHORITY=") + cookie,
                            QStringLiteral("XDG_DATA_HOME=") + userFolder.filePath(QStringLiteral("data")),
                            QStringLiteral("TMPDIR=") + userFolder.filePath(QStringLiteral("tmp")),
                            QStringLiteral(VESK_BIN_DIR "/VeskMavoConfigurationTool")});
    if (!tool->waitForStarted(5000))
        return false;
    // By its title: with a tray host the tool's tray icon is a window of its own too.
    id = xdotool::waitForWindow(tool->processId(), QStringLiteral("Vesk VYX Tarsel Suite – Configuration Tool"),
                                timeoutMs);
    return id != 0;
}

QString SimLanTool::log() const
{
    QString text;
    const QDir logs(userFolder.filePath(QStringLiteral("data/Vesk Vyx Tarsel Suite Configuration Tool/logs")));
    for (const QFileInfo &file : logs.entryInfoList(QDir::Files, QDir::Name)) {
        QFile log(file.filePath());
        if (log.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(log.readAll());
    }
    return text;
}
