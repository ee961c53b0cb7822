#pragma once

// Records that describe players, pairings and liveness.

#include <QByteArray>
#include <QList>
#include <QMetaType>

#include <cstddef>

inline constexpr std::size_t VYX_KEY_FIELD_SIZE = 33; // 32 hexadecimal characters and a zero byte
inline constexpr std::size_t VYX_KEY_LENGTH = 32;
inline constexpr std::size_t HOST_NAME_FIELD_SIZE = 33;

// Display-emulation mode of a player; 0 while it has not been read.
enum DisplayEmulationMode : qint32 {
    DISPLAY_MODE_UNKNOWN = 0,
    DISPLAY_MODE_NORMAL = 1,
    DISPLAY_MODE_PERSISTENT = 3,
};

// Liveness of a paired player.
enum HeartBeatState : qint32 {
    HEARTBEAT_DOWN = 0,
    HEARTBEAT_ALIVE = 1,
};

// One pairing: the player SelfVyxKey names and its backup PairedVYXKey. The same
// 76 bytes in memory, on the wire and in every program.
struct PairedInfoStruct {
    quint32 ip = 0;    // IPv4 address of the SelfVyxKey player, host order
    qint32 status = 0; // HeartBeatState
    char PairedVYXKey[VYX_KEY_FIELD_SIZE] = {};
    char SelfVyxKey[VYX_KEY_FIELD_SIZE] = {};
    quint8 padding[2] = {};

    void setPairedKey(const QByteArray &key);
    void setSelfKey(const QByteArray &key);
    QByteArray pairedKey() const;
    QByteArray selfKey() const;
};

static_assert(sizeof(PairedInfoStruct) == 76);
static_assert(offsetof(PairedInfoStruct, status) == 4);
static_assert(offsetof(PairedInfoStruct, PairedVYXKey) == 8);
static_assert(offsetof(PairedInfoStruct, SelfVyxKey) == 41);
static_assert(offsetof(PairedInfoStruct, padding) == 74);

// One player as its multicast announcement describes it. Copied by value.
struct ConfigVYXDetail {
    quint32 ip = 0;            // IPv4, host order; 0 means no address
    qint32 portsConnected = 0; // bit 0 first HDMI port, bit 1 second
    qint32 displayMode = 0;    // DisplayEmulationMode
    qint32 configState = 0;    // MAVO_STATE
    char key[VYX_KEY_FIELD_SIZE] = {};
    char hostName[HOST_NAME_FIELD_SIZE] = {};
    QList<QByteArray> edidList; // display identification strings in port order

    void setKey(const QByteArray &value);
    void setHostName(const QByteArray &value);
    QByteArray keyText() const;
    QByteArray hostNameText() const;
};

// Whether the text is a VyxUid: exactly 32 lower-case hexadecimal characters.
bool isWellFormedVyxUid(const QByteArray &text);

Q_DECLARE_METATYPE(PairedInfoStruct)
Q_DECLARE_METATYPE(ConfigVYXDetail)
