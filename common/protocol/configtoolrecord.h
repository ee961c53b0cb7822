#pragma once

// What a player announces about the configuration tools that command it (the type-4
// announcement), so that a tool hears when another tool is at work on the same players.

#include "failoverrecords.h"

#include <QByteArray>
#include <QMetaType>

// Every address is an IPv4 address in host order, 0 for none.
struct ConfigToolRecord {
    quint32 ip = 0;             // the announcing player's own address
    quint32 runningTool = 0;    // the tool that set the player's tool-running state, while it holds
    quint32 commandingTool = 0; // the tool whose command the player took last, lately
    quint32 tablesTool = 0;     // the tool whose pair table and display ids the player holds, or that emptied them
    char key[VYX_KEY_FIELD_SIZE] = {};

    void setKey(const QByteArray &value);
    QByteArray keyText() const;
    // Whether the record names any tool: a player that names none announces nothing.
    bool namesATool() const { return runningTool != 0 || commandingTool != 0 || tablesTool != 0; }

    bool operator==(const ConfigToolRecord &other) const;
    bool operator!=(const ConfigToolRecord &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(ConfigToolRecord)
