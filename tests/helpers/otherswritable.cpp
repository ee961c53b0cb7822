#include "otherswritable.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace otherswritable {

namespace {

constexpr uid_t nobody = 65534;

} // namespace

QList<Opening> openings()
{
    return {Opening::OpenToAll, Opening::AnotherOwner};
}

const char *name(Opening opening)
{
    return opening == Opening::OpenToAll ? "open to all" : "another owner's";
}

bool possible(Opening opening)
{
    return opening == Opening::OpenToAll || ::geteuid() == 0;
}

bool apply(const QString &path, Opening opening)
{
    const QByteArray native = QFile::encodeName(path);
    if (opening == Opening::OpenToAll)
        return ::chmod(native.constData(), 0666) == 0;
    return ::chown(native.constData(), nobody, nobody) == 0;
}

QString refusalLine(const QString &path, Opening opening)
{
    const bool openToAll = opening == Opening::OpenToAll;
    return QStringLiteral(
               "Settings file [%1] not used: others than root and its group may write it (owner %2, mode %3)")
        .arg(path)
        .arg(openToAll ? ::geteuid() : nobody)
        .arg(openToAll ? QStringLiteral("0666") : QStringLiteral("0644"));
}

} // namespace otherswritable
