#pragma once

#include "protocol/failoverrecords.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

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
