// The reading of the settings files both programs read: the schema check every read
// starts with, then the advanced settings and the pair table taken from the document.
// The first byte picks the file, the rest is its content.

#include "fuzzcheck.h"
#include "settings/schemavalidator.h"
#include "settings/settingslayout.h"

#include <QDomDocument>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static const bool silenced = (silenceQtLog(), true);
    Q_UNUSED(silenced);
    if (size < 1)
        return 0;
    const bool pairTable = data[0] & 1;
    const QByteArray content = fuzzBytes(data + 1, size - 1);
    const QString schema = QStringLiteral(VESK_CONFIG_DIR "/")
                           + (pairTable ? QStringLiteral("PairedInfo-schema-definition.xsd")
                                        : QStringLiteral("advanced-settings-schema-definition.xsd"));
    const schemavalidator::Result verdict = schemavalidator::validate(content, schema);
    FUZZ_CHECK(verdict == schemavalidator::Result::Valid || verdict == schemavalidator::Result::Invalid);

    QDomDocument document;
    document.setContent(content); // a parse error leaves the document empty, as in the stores
    const QDomElement root = document.documentElement();
    if (pairTable) {
        for (const PairedInfoStruct &pair : settingslayout::readPairs(root.firstChildElement())) {
            FUZZ_CHECK(pair.selfKey().size() <= qsizetype(VYX_KEY_LENGTH));
            FUZZ_CHECK(pair.pairedKey().size() <= qsizetype(VYX_KEY_LENGTH));
        }
        return 0;
    }
    // Written back, the values read come back the same.
    const settingslayout::AdvancedSettings read = settingslayout::readAdvancedSettings(root);
    const settingslayout::AdvancedSettings again = settingslayout::readAdvancedSettings(
        settingslayout::advancedSettingsDocument(read).documentElement());
    FUZZ_CHECK(again.alwaysShow == read.alwaysShow && again.enableWdt == read.enableWdt
               && again.timeOutValue == read.timeOutValue && again.playerFailOverValue == read.playerFailOverValue);
    return 0;
}
