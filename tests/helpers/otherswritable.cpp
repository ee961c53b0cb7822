/*
 * Drives the refusal tables for settings files that others may write. It lists the two openings,
 * applies one to a file with chmod or chown, and builds the line a store is expected to log. It
 * also adds and fetches the data-driven rows.
 */
#include "otherswritable.h"

#include <QFile>
#include <QTest>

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
    // Giving a file to another owner needs root, so AnotherOwner is possible only with effective
    // uid 0.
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

void addRows(const QList<File> &files)
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("isTemplate");
    QTest::addColumn<Opening>("opening");
    QTest::addColumn<bool>("garbage");
    // Openings are outermost, then valid before garbage, then each file. With two files this gives
    // eight rows.
    for (const Opening opening : openings()) {
        for (bool garbage : {false, true}) {
            for (const File &file : files)
                QTest::addRow("%s, %s, %s", file.label, name(opening), garbage ? "garbage" : "valid")
                    << int(file.type) << file.isTemplate << opening << garbage;
        }
    }
}

Row fetchRow()
{
    QFETCH(int, type);
    QFETCH(bool, isTemplate);
    QFETCH(Opening, opening);
    QFETCH(bool, garbage);
    return {XML_FILE_TYPE(type), isTemplate, opening, garbage};
}

} // namespace otherswritable
