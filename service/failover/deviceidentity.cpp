#include "deviceidentity.h"

#include "protocol/failoverrecords.h"

#include <QSysInfo>

namespace playerfailover::deviceidentity {

QByteArray hostNameFieldOf(const QString &hostName)
{
    return hostName.toUtf8().left(qsizetype(HOST_NAME_FIELD_SIZE - 1));
}

QByteArray ownHostName()
{
    return hostNameFieldOf(QSysInfo::machineHostName());
}

} // namespace playerfailover::deviceidentity
