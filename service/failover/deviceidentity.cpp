/*
 * Builds the announcement's host-name field text, from a given name or from this machine's current
 * host name.
 */
#include "deviceidentity.h"

#include "protocol/failoverrecords.h"
#include "protocol/fixedfield.h"

#include <QSysInfo>

namespace playerfailover::deviceidentity {

QByteArray hostNameFieldOf(const QString &hostName)
{
    // The text gets one byte less than the field's size.
    return fixedfield::wholeCharacters(hostName.toUtf8(), HOST_NAME_FIELD_SIZE - 1);
}

QByteArray ownHostName()
{
    return hostNameFieldOf(QSysInfo::machineHostName());
}

} // namespace playerfailover::deviceidentity
