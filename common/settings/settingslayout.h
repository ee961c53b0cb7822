#pragma once

#include "protocol/failoverrecords.h"
#include "settingsfilelock.h"

#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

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

// The watchdog time-outs, in seconds, that a stored file may hold: what a watchdog can
// be programmed with. "0" or a word would arm the shortest watchdog there is.
inline constexpr int minimumWatchdogTimeout = 1;
inline constexpr int maximumWatchdogTimeout = 65535;

// What stands in memory when the advanced settings cannot be read: the watchdog on with its
// 300 s (a broken file must not leave the watchdog off).
AdvancedSettings factoryAdvancedSettings();

// Whether the schema can be opened; without it a settings file cannot be checked.
bool schemaReadable(const QString &schemaPath);

// The fields of Advanced.settings.xml, as flags: both programs write the file, and
// each rewrites only the fields it owns.
enum AdvancedField : int {
    AlwaysShowField = 0x1,
    EnableWdtField = 0x2,
    TimeOutValueField = 0x4,
    ApplicationPathField = 0x8,
    PlayerFailOverValueField = 0x10,
};

// Missing or non-numeric attributes read as 0, a missing path as empty.
AdvancedSettings readAdvancedSettings(const QDomElement &root);
// The path loses the characters XML cannot hold.
QDomDocument advancedSettingsDocument(const AdvancedSettings &settings);

// Re-reads the file and writes it back with the owned fields (AdvancedField flags)
// taken from mine and every other field as the file holds it, so what another program
// stored survives; a file that cannot be read gives mine whole. The read and the write
// happen under the folder's settings lock (waiting for it at most lockPatience). Returns
// the settings written, nothing when writing failed. Callers hold their store's lock.
std::optional<AdvancedSettings>
updateAdvancedSettings(const QString &path, const AdvancedSettings &mine, int ownedFields, int mode,
                       std::chrono::milliseconds lockPatience = SettingsFileLock::defaultPatience);

// PairedInfoDetails.xml: one pair per consecutive PairedVYXsDetailTag element from
// first on, keys cut to 32 bytes; the address is SelfVyxIp's dotted IPv4 address (0 when
// missing or malformed). The status is not stored and reads as 0.
QList<PairedInfoStruct> readPairs(const QDomElement &first);

// Replaces the file with the document in the files' serialisation, durably (see
// atomicfilewriter); when that fails the file keeps its content, a line names the file
// and the cause, and false is returned.
bool writeDocument(const QString &path, const QDomDocument &document, int mode);

} // namespace settingslayout
