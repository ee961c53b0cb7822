#pragma once

#include "protocol/ipcpayloads.h"

#include <QObject>

#include <functional>
#include <mutex>

namespace heartbeat {
class HeartBeatController;
}
namespace multicast {
class MulticastMessageController;
}

namespace playerfailover {

class VYXPairingController;

// Starts player failover at service start when the stored setting enables it, and
// enables or disables it when the local application changes the setting. Lock order:
// this controller's lock, then the pairing controller's, then the heartbeat
// controller's.
class PlayerFailoverController : public QObject
{
    Q_OBJECT

public:
    struct Parts {
        multicast::MulticastMessageController *multicast = nullptr;
        VYXPairingController *pairing = nullptr;
        heartbeat::HeartBeatController *heartbeat = nullptr;
        // Hot-plug query of the first HDMI port and the switch of the display to it.
        std::function<void()> initializeSwitch;
    };

    // The service's controller over the service's multicast, pairing, heartbeat and WMI
    // controllers. Built on first use in the main thread.
    static PlayerFailoverController *getInst();

    // The pairing controller follows every change of the multicast device list, in the
    // thread that made it.
    explicit PlayerFailoverController(Parts parts, QObject *parent = nullptr);

    // At service start: announcements always, heartbeats when failover is enabled.
    void init();
    // Whether the stored player-failover value is not 0.
    static bool getPlayerFailoverStatus();

Q_SIGNALS:
    void notifyClearMulticastList();

public Q_SLOTS:
    // 0 disables (always runs), anything else enables (only when disabled). A setting that
    // cannot be stored changes nothing.
    void onPlayerFailoverSettingChange(int status);
    // The same for the application's request, whose answer says whether it was stored.
    void onPlayerFailoverSettingRequest(int status, PlayerFailoverSettingStatus &answer);

private:
    // Whether the setting asked for holds now (it was stored, or already was).
    bool changeSetting(int status);
    // Stores the value; on failure memory keeps the stored one.
    static bool storeSetting(int value);

    const Parts parts;
    // Serialises the start and the changes, which reach into the pairing and heartbeat
    // controllers.
    std::mutex mutex;
};

} // namespace playerfailover
