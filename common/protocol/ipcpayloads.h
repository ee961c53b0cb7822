#pragma once

// Fixed-layout payloads of the local IPC. Integers are 32 bits in host order and
// the records have no gaps, so a record's bytes are its wire form.

#include "wmirecords.h"

#include <QByteArray>
#include <QMetaType>

#include <cstddef>
#include <cstring>
#include <optional>
#include <type_traits>

// Result of applying advanced settings; filled by the watchdog controller.
struct AdvancedStatus {
    qint32 wdtEnabled = 0;     // 1 when the hardware watchdog is enabled after the change
    qint32 restartEnabled = 0; // the show-at-start-up flag that the watchdog manager keeps
    qint32 result = 0;         // 1 when the watchdog manager accepted the new settings
};
using AdvancedSettingsStatus = AdvancedStatus;

// The failover controller's outcome of a PLAYER_FAILOVER_SETTING_CHANGE request: stored is 1
// when the setting is stored, 0 when it could not be (nothing changed then), -1 where player
// failover does not run (the request is not answered); value is the setting that holds.
// The answer carries stored as its status and value as its i32 payload.
struct PlayerFailoverSettingStatus {
    qint32 stored = -1;
    qint32 value = 0;
};

inline constexpr std::size_t APPLICATION_PATH_FIELD_SIZE = 512;

// ADVANCED_SETTING_CHANGE and DISABLE_WATCHDOG_TIMER payload.
struct AdvancedSettingPayload {
    qint32 AlwaysShow = 0;
    qint32 EnableWDT = 0;
    qint32 TimeOutValue = 0;
    char ApplicationPath[APPLICATION_PATH_FIELD_SIZE] = {}; // UTF-8, zero-filled; at most 511 bytes
};

// INVOKE_WMI_CALL request payload.
struct WmiCallPayload {
    qint32 methodId = 0;
    g_wmi_args_t args{};
};

// INVOKE_WMI_CALL reply payload.
struct WmiResultPayload {
    qint32 methodId = 0;
    wmi_output_t output{};
};

// INVOKE_LED_WMI_CALL payload.
struct LedCallPayload {
    qint32 methodId = SET_UPDATE_LED_GROUP_ATTRIBUTE;
    qint32 byteNumber = 0;
    qint32 value = 0;
};

static_assert(sizeof(AdvancedStatus) == 12);
static_assert(offsetof(AdvancedStatus, restartEnabled) == 4 && offsetof(AdvancedStatus, result) == 8);
static_assert(sizeof(AdvancedSettingPayload) == 524);
static_assert(offsetof(AdvancedSettingPayload, EnableWDT) == 4);
static_assert(offsetof(AdvancedSettingPayload, TimeOutValue) == 8);
static_assert(offsetof(AdvancedSettingPayload, ApplicationPath) == 12);
static_assert(sizeof(WmiCallPayload) == 8 && offsetof(WmiCallPayload, args) == 4);
static_assert(sizeof(WmiResultPayload) == 260 && offsetof(WmiResultPayload, output) == 4);
static_assert(sizeof(LedCallPayload) == 12);
static_assert(offsetof(LedCallPayload, byteNumber) == 4 && offsetof(LedCallPayload, value) == 8);

namespace wire {

// The wire bytes of a fixed-layout record.
template <typename Record>
QByteArray toBytes(const Record &record)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    return QByteArray(reinterpret_cast<const char *>(&record), sizeof(Record));
}

// The record at the start of a payload; nothing when the payload is too short.
template <typename Record>
std::optional<Record> fromBytes(const QByteArray &payload)
{
    static_assert(std::is_trivially_copyable_v<Record>);
    if (static_cast<std::size_t>(payload.size()) < sizeof(Record))
        return std::nullopt;
    Record record;
    std::memcpy(&record, payload.constData(), sizeof(Record));
    return record;
}

} // namespace wire

Q_DECLARE_METATYPE(AdvancedStatus)
