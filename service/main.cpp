#include "core/wdtservice.h"
#include "network/systemdsockets.h"
#include "system/unixsignals.h"

#include <csignal>

int main(int argc, char **argv)
{
    SystemdSockets::takeFromEnvironment();
    WDTService service(argc, argv, QStringLiteral("Vesk WDT"));
    service.setServiceDescription(QStringLiteral("Vesk Vyx Tarsel Service"));
    service.setServiceFlags(QtServiceBase::CanBeSuspended);
    // An admin's kill -HUP or Ctrl-C ends the service as systemd's SIGTERM does: disarmed, cleanly.
    catchUnixSignals({SIGTERM, SIGINT, SIGHUP});
    return service.exec();
}
