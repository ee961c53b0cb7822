/*
 * Gives the tool's storage a scratch data folder and program directory for one test. The
 * constructor redirects XDG_DATA_HOME and the store's program directory, and the destructor undoes
 * both and empties the store's picture list. The other methods read, write, list and clear files
 * under folder().
 */
#include "tooldatafolder.h"

#include "data/xmlreadwritecontroller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

// The earlier value is kept so the destructor can restore it.
ToolDataFolder::ToolDataFolder() : previousDataHome_(qgetenv("XDG_DATA_HOME"))
{
    // folder() builds its path from this same name, so both point at one place.
    QCoreApplication::setApplicationName(QStringLiteral("Vesk Vyx Tarsel Suite Configuration Tool"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home_.path()));
    QDir().mkpath(folder());
    data::XMLReadWriteController::setProgramDirectory(program_.path());
}

ToolDataFolder::~ToolDataFolder()
{
    data::XMLReadWriteController::setProgramDirectory(QString());
    data::XMLReadWriteController::Inst()->setImagedatalist({});
    // An earlier value that was empty is treated as unset, so the variable is removed instead of
    // restored.
    if (previousDataHome_.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", previousDataHome_);
}

QString ToolDataFolder::folder() const
{
    return home_.path() + QStringLiteral("/Vesk Vyx Tarsel Suite Configuration Tool");
}

void ToolDataFolder::write(const QString &name, const QByteArray &content) const
{
    QFile file(path(name));
    // On failure QVERIFY2 returns from write() with the name as its message, and the write is
    // skipped.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
    QCOMPARE(file.write(content), content.size());
}

QByteArray ToolDataFolder::read(const QString &name) const
{
    QFile file(path(name));
    // A missing or unreadable file reads as an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ImageData ToolDataFolder::writePicture(const QString &name) const
{
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::white);
    picture.save(path(name), "PNG");
    // The entry holds the name, the full path and a fixed timestamp string.
    return {name.toStdString(), path(name).toStdString(), "2026-03-03_14-05-09"};
}

QStringList ToolDataFolder::names() const
{
    // Hidden and system entries are listed too, so stray files show up in a comparison.
    return QDir(folder()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void ToolDataFolder::clear() const
{
    // The folder is recreated after removal so later writes find it.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    data::XMLReadWriteController::Inst()->setImagedatalist({});
}
