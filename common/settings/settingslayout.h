#pragma once

#include "protocol/failoverrecords.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

#include <functional>

// Layouts of the settings files that both programs read and write. Each store
// keeps the values in fields of its own and goes through these, so the two
// programs cannot drift apart on a file they share.
namespace settingslayout {

// Advanced.settings.xml: one AdvancedSetting element with five attributes.
struct AdvancedSettings {
    int alwaysShow = 0;
    int enableWdt = 0;
    int timeOutValue = 0;
    QString applicationPath;
    int playerFailOverValue = 0;
};

// The steps of reading the advanced-settings file, as each program's store takes them.
struct AdvancedSettingsSteps {
    std::function<bool()> fileValid;  // present and valid against its schema
    std::function<void()> recover;    // puts the factory copy in place (and reboots if that changed the file)
    std::function<bool()> parse;      // reads the file into the store
    std::function<void(const AdvancedSettings &)> useFactoryValues;
};

// Reads the advanced settings through the steps. A file whose schema is missing cannot
// be judged and is kept as it is; an invalid one is recovered. Whenever nothing valid
// was read, the factory values stand in memory (the watchdog on with its 300 s), logged
// at critical level: a broken file must not leave the watchdog off. Returns whether the
// file was read.
bool readAdvancedSettingsFile(const QString &schemaPath, const AdvancedSettingsSteps &steps);
// Whether the schema can be opened; without it a settings file cannot be checked.
bool schemaReadable(const QString &schemaPath);

// Missing or non-numeric attributes read as 0, a missing path as empty.
AdvancedSettings readAdvancedSettings(const QDomElement &root);
// The path loses the characters XML cannot hold.
QDomDocument advancedSettingsDocument(const AdvancedSettings &settings);

// PairedInfoDetails.xml: one pair per consecutive PairedVYXsDetailTag element from
// first on, keys cut to 32 bytes. Address and status are not stored and read as 0.
QList<PairedInfoStruct> readPairs(const QDomElement &first);

// Replaces the file atomically with the document in the files' serialisation;
// logs "Error While Reading the File" and returns false when that fails.
bool writeDocument(const QString &path, const QDomDocument &document, int mode);

} // namespace settingslayout
