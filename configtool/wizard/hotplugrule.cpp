/*
 * Decides, for each phase, whether a player's announced ports and display mode end the run, and
 * logs the player's address. PrimaryEdid abandons only an unconfigured player whose setup differs
 * from a lone FIRST_PORT in persistent mode. RingWalk abandons a player whose ports lack the
 * FIRST_PORT bit, or a player in a pairing state without BOTH_PORTS.
 */
#include "hotplugrule.h"

#include "protocol/configurationstates.h"

#include <QHostAddress>

namespace hotplugrule {

namespace {

constexpr int FIRST_PORT = 1;
constexpr int BOTH_PORTS = 3;

bool isPairingState(int state)
{
    // This is an inclusive range, so it relies on the numeric order of the protocol's states.
    return state >= PRIMARY_EDID_STAGE && state <= PERSISTENT_MODE_ENABLE;
}

} // namespace

bool abandonsRun(Phase phase, const VYXData &player)
{
    // The address is formatted once for whichever log line gets written.
    const QByteArray address = QHostAddress(player.getIp()).toString().toUtf8();
    switch (phase) {
    case Phase::Unwatched: return false;
    case Phase::PrimaryEdid:
        if (player.configState != NOT_CONFIGURED
            || (player.getPorts() == FIRST_PORT && player.getDisplayMode() != DISPLAY_MODE_PERSISTENT))
            return false;
        qInfo("Hot plug 1 :: %s", address.constData());
        return true;
    case Phase::RingWalk:
        if (!(player.getPorts() & FIRST_PORT)) {
            qInfo("Hot plug 2 :: %s", address.constData());
            return true;
        }
        qInfo("Hot plug for IP :: %s current State :: %d", address.constData(), int(player.configState));
        if (!isPairingState(player.configState) || player.getPorts() == BOTH_PORTS)
            return false;
        qInfo("Hot plug 3 :: %s", address.constData());
        return true;
    }
    return false;
}

} // namespace hotplugrule
