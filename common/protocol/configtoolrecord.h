#pragma once

// What a player announces about how configuration tools left it (the type-4 announcement):
// the tools that command it, so that a tool hears when another tool is at work on the same
// players, and whether it holds a pair table at all, so that its backup can tell a partner
// that sends no heartbeats because it holds none.

#include "failoverrecords.h"

#include <QByteArray>
#include <QMetaType>

// Every address is an IPv4 address in host order, 0 for none.
struct ConfigToolRecord {
    quint32 ip = 0;             // the announcing player's own address
    quint32 runningTool = 0;    // the tool that set the player's tool-running state, while it holds
    quint32 commandingTool = 0; // the tool whose command the player took last, lately
    quint32 tablesTool = 0;     // the tool whose pair table and display ids the player holds, or that emptied them
    qint32 pairTableHeld = 0;   // 1 when the player holds a pair table, stored or handed over by a tool
    char key[VYX_KEY_FIELD_SIZE] = {};

    void setKey(const QByteArray &value);
    QByteArray keyText() const;
    // Whether a listener has anything to learn from it: a tool named, or no pair table held. A
    // configured player that no tool commands announces nothing.
    bool worthAnnouncing() const
    {
        return runningTool != 0 || commandingTool != 0 || tablesTool != 0 || !pairTableHeld;
    }

    bool operator==(const ConfigToolRecord &other) const;
    bool operator!=(const ConfigToolRecord &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(ConfigToolRecord)
