#pragma once

#include "protocol/failoverrecords.h"

#include <QDomElement>
#include <QList>
#include <QString>

// PairedInfoAddresses.xml beside PairedInfoDetails.xml: the address each player of the pair
// table is stored with. The pair table itself stays in the form every release reads (an
// older one deletes a pairing file with attributes its schema does not know); the addresses
// live here, one entry per addressed pair, with the pair's two keys, so that an entry only
// ever applies to the very pair it was stored for.
namespace pairaddressfile {

inline constexpr char fileName[] = "PairedInfoAddresses.xml";
inline constexpr char schemaName[] = "PairedInfoAddresses-schema-definition.xsd";

QString path(const QString &programDirectory);

// A pair as both files hold it: a PairedVYXsDetailTag with its two keys.
QDomElement pairTag(QDomDocument &document, const PairedInfoStruct &pair);

// Gives each pair without an address the one stored for its two keys. A file others may
// write is not used; an invalid one is deleted (logged): the addresses are a safeguard
// that a configuration run or the pair's heartbeats give again, nothing to reboot for.
void readInto(const QString &programDirectory, QList<PairedInfoStruct> &pairs);

// Stores the addresses of the pairs that have one (the file goes when none has). Returns
// whether the file now holds them.
bool write(const QString &programDirectory, const QList<PairedInfoStruct> &pairs);

bool remove(const QString &programDirectory);

} // namespace pairaddressfile
