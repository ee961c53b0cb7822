#pragma once

#include "data/imagedata.h"
#include "programdirectory.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A scratch per-user data folder of the configuration tool (XDG_DATA_HOME points
// into it while the object lives) and a program directory with the schemas, so the
// saved-topology store, the rows and the summary page work on throw-away files.
class ToolDataFolder
{
public:
    ToolDataFolder();
    ~ToolDataFolder();
    ToolDataFolder(const ToolDataFolder &) = delete;
    ToolDataFolder &operator=(const ToolDataFolder &) = delete;

    bool isValid() const { return home_.isValid() && program_.isValid(); }
    // The tool's data folder (its name has blanks, as on a desktop).
    QString folder() const;
    QString path(const QString &name) const { return folder() + QLatin1Char('/') + name; }
    QString listPath() const { return path(QStringLiteral("ImageSetting.xml")); }
    const ProgramDirectory &programDirectory() const { return program_; }

    void write(const QString &name, const QByteArray &content) const;
    QByteArray read(const QString &name) const;
    // A small PNG under the name, with its entry as the tool stores it.
    ImageData writePicture(const QString &name) const;
    // The names in the folder, sorted.
    QStringList names() const;
    // Empties the folder and the store's list.
    void clear() const;

private:
    QTemporaryDir home_;
    ProgramDirectory program_;
    QByteArray previousDataHome_;
};
