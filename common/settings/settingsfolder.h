#pragma once

#include "settingslayout.h"
#include "xmlfiletype.h"

#include <QDomDocument>
#include <QList>
#include <QString>

#include <functional>

// The settings files of one program folder as a program's store handles them: where each
// lives, whether it may be used at all, whether it is valid, how it is recovered and how
// it is saved. Both programs' stores go through it, so they judge, recover and save a
// file alike; which check each store makes when is its own.
class SettingsFolder
{
public:
    // Asks for the reboot that makes a recovered file count ("shutdown -r +1").
    using RebootRequest = std::function<void()>;

    explicit SettingsFolder(RebootRequest requestReboot);

    // Another program directory counts as another start (tests switch between folders).
    void setProgramDirectory(const QString &directory);
    // A start of the program: the next recovery asks for its reboot again.
    void newStart() { m_rebootRequested = false; }
    const QString &programDirectory() const { return m_programDirectory; }

    QString filePath(XML_FILE_TYPE type) const;
    QString templatePath(XML_FILE_TYPE type) const; // empty for a type without a template

    // Neither the file nor its template may be written by others than root, its owner and
    // its group (settingsfiles::refusedAsWritableByOthers, which logs the refusal).
    bool usable(XML_FILE_TYPE type) const;
    // The file, and its template where it has one, are there.
    bool exists(XML_FILE_TYPE type) const;
    // The file, read without following a link, against its schema. An empty device-state
    // file is valid; another empty file is not ("Failure - File may corrupt duriing
    // reboot"). A missing schema makes every file invalid.
    bool fileValid(XML_FILE_TYPE type) const;
    // The template against its own schema; false for a type without one.
    bool templateValid(XML_FILE_TYPE type) const;
    // Validates the bytes at xmlPath against the schema at schemaPath.
    static bool valid(const QString &schemaPath, const QString &xmlPath);

    // The checks before a read: the file may be used, is there and is valid (its template too,
    // where it has one). A missing or invalid file is recovered (an invalid one logged as
    // "Invalid Schema - xml file type - [%d] exists"); false then, and for a file others
    // may write.
    bool readable(XML_FILE_TYPE type);

    // How a save treats a file that is not there.
    enum class Missing {
        Recovered, // put back from its factory copy, the save not made
        Created,   // made by the save
    };
    // The checks before a save: the file may be used, and what the save builds on is valid:
    // the template, which the writer clones, for a type with one, else the file itself (the
    // advanced settings also need their schema: the other program's fields are kept from the
    // file). An invalid file is recovered and not saved over.
    bool savable(XML_FILE_TYPE type, Missing missing);

    // The steps of reading the advanced settings that are the store's own.
    struct AdvancedSettingsSteps {
        std::function<bool()> parse;  // reads the file into the store
        std::function<int()> timeout; // the watchdog time-out that parse read
        std::function<void(const settingslayout::AdvancedSettings &)> useFactoryValues;
    };
    // Reads the advanced settings. A file whose schema is missing cannot be judged and is
    // kept as it is, and so is one that others may write; an invalid one is recovered.
    // Whenever nothing valid was read, the factory values stand in memory (the watchdog on
    // with its 300 s), logged at critical level: a broken file must not leave the watchdog
    // off. A time-out out of range counts as unreadable (the file is left as it is).
    // Returns whether the file was read.
    bool readAdvancedSettings(const AdvancedSettingsSteps &steps);

    // Puts the factory copies of the file and its template in place, or deletes a file
    // that has none. Returns whether anything on disk changed.
    bool restore(XML_FILE_TYPE type);
    // restore(), then the reboot, once per start, when that changed anything: each further
    // "shutdown -r +1" would only put it off, and a restore that changed nothing is no
    // reason to reboot (a broken installation must not reboot the machine at every start).
    void recover(XML_FILE_TYPE type);

    // Saves the document as the type's file: a temporary file beside it, synced, renamed
    // over it and the folder synced, so the file holds the old or the new content whatever
    // happens and the new one survives a power cut once this returns true. On failure the
    // file keeps its content and a line names it with the cause.
    bool save(XML_FILE_TYPE type, const QDomDocument &document) const;

    // At the program's start: the folder of the files the desktop users write is made
    // where it is missing, and the temporary files that killed saves of these types left
    // behind are removed.
    void prepare(const QList<XML_FILE_TYPE> &savedTypes) const;

private:
    RebootRequest m_requestReboot;
    QString m_programDirectory;
    bool m_rebootRequested = false;
};
