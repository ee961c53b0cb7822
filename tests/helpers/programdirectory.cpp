/*
 * Sets up a program folder for a test. The constructor makes its config and shared folders and
 * copies the XML and XSD files from the source config directory into config. The other methods
 * read, write, test and remove files by name, each resolved through settingsfiles::pathOf.
 * installFactoryCopies uses the copies in config to reset settings files.
 */
#include "programdirectory.h"

#include "settings/xmlfiletype.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

ProgramDirectory::ProgramDirectory()
{
    QDir().mkpath(dir_.filePath(QStringLiteral("config")));
    QDir().mkpath(dir_.filePath(QLatin1String(settingsfiles::sharedFolderName)));
    const QDir source(QStringLiteral(VESK_CONFIG_SOURCE_DIR));
    // Only top-level files are copied; subfolders are not.
    const QStringList files = source.entryList({QStringLiteral("*.xml"), QStringLiteral("*.xsd")}, QDir::Files);
    for (const QString &name : files)
        QFile::copy(source.filePath(name), dir_.filePath(QStringLiteral("config/") + name));
}

QString ProgramDirectory::filePath(const QString &name) const
{
    return settingsfiles::pathOf(dir_.path(), name);
}

void ProgramDirectory::write(const QString &name, const QByteArray &content) const
{
    QFile file(filePath(name));
    // On failure, QVERIFY2 records the test failure and returns from this method only.
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(name));
    file.write(content);
}

void ProgramDirectory::writeAdvancedSettings(int enableWdt, int timeoutSeconds, const QString &applicationPath) const
{
    // PlayerFailOverValue is fixed at 0, and the other three attributes come from the arguments.
    write(
        QStringLiteral("Advanced.settings.xml"),
        QStringLiteral("<AdvancedSetting AlwaysShow=\"1\" EnableWDT=\"%1\" TimeOutValue=\"%2\" ApplicationPath=\"%3\" "
                       "PlayerFailOverValue=\"0\"/>\n")
            .arg(enableWdt)
            .arg(timeoutSeconds)
            .arg(applicationPath)
            .toUtf8());
}

QByteArray ProgramDirectory::read(const QString &name) const
{
    QFile file(filePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ProgramDirectory::exists(const QString &name) const
{
    return QFileInfo::exists(filePath(name));
}

void ProgramDirectory::remove(const QString &name) const
{
    QFile::remove(filePath(name));
}

void ProgramDirectory::installFactoryCopies(const QStringList &names) const
{
    // Each named file is overwritten by its copy under config/; a name with no copy there becomes
    // an empty file, since read returns empty.
    for (const QString &name : names)
        write(name, read(QStringLiteral("config/") + name));
}
