#pragma once

#include "protocol/fixedfield.h"
#include "protocol/ipcpayloads.h"

#include <QByteArray>

// The payload of ADVANCED_SETTING_CHANGE and DISABLE_WATCHDOG_TIMER as the monitoring
// application sends it; the path as far as the field holds it.
inline QByteArray advancedSettingPayload(int alwaysShow, int enableWdt, int timeout, const QByteArray &path)
{
    AdvancedSettingPayload payload;
    payload.AlwaysShow = alwaysShow;
    payload.EnableWDT = enableWdt;
    payload.TimeOutValue = timeout;
    fixedfield::copyIfFits(payload.ApplicationPath, sizeof(payload.ApplicationPath), path, 511);
    return wire::toBytes(payload);
}
