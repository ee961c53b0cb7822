#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A throw-away program directory with the project's config/ folder copied in,
// as an installed player has it next to its programs, and the shared folder of the
// files the desktop users write. Settings files are named by their file names and
// found where they lie (settingsfiles::pathOf).
class ProgramDirectory
{
public:
    ProgramDirectory();

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString &name) const;

    void write(const QString &name, const QByteArray &content) const;
    // Advanced.settings.xml with the show-at-start-up flag set and failover off.
    void writeAdvancedSettings(int enableWdt, int timeoutSeconds, const QString &applicationPath = QString()) const;
    QByteArray read(const QString &name) const;
    bool exists(const QString &name) const;
    void remove(const QString &name) const;
    // Puts the config/ copies of these files in place, as an installed player has them.
    void installFactoryCopies(const QStringList &names) const;

private:
    QTemporaryDir dir_;
};
