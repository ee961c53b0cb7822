#pragma once

#include "protocol/failoverrecords.h"
#include "settings/xmlfiletype.h"

#include <QByteArray>

// Sample settings files for the stores' tests.
namespace settingssamples {

inline const QByteArray keyA = "0123456789abcdef0123456789abcdef";
inline const QByteArray keyB = "fedcba9876543210fedcba9876543210";

struct Sample {
    QByteArray valid;   // passes its schema
    QByteArray invalid; // well-formed, fails its schema
};

// For every settings file either store reads (not the configuration tool's).
Sample of(XML_FILE_TYPE type);

PairedInfoStruct pair(const QByteArray &self, const QByteArray &paired);

} // namespace settingssamples
