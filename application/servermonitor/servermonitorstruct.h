#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Result of the last check of a monitored server.
enum SERVER_STATE : qint32 {
    NOT_CONFIRMED = 0,         // not reachable, not yet checked, or no network link at all
    CONFIRMED = 1,             // the last check reached the server
    SERVER_NOT_MONITORING = 2, // monitoring of this server is switched off
};

// One monitored remote server, copied by value (it travels in queued signals).
// Only serverName, key, monitoringEnabled and refreshInterval are stored in the
// monitored-servers file; a record read from it starts unconfirmed and due at once.
struct ServerMonitorStruct {
    SERVER_STATE state = NOT_CONFIRMED;
    QString serverName; // as the user entered it: web address, IPv4, or IPv4:port
    QString routePort;  // "LAN#1", "LAN#2", "WireLess#", or empty when unknown
    bool monitoringEnabled = true;
    bool validationEnabled = true; // true for every record
    qint32 refreshInterval = 60;   // seconds between checks
    qint32 countdown = 0;          // worker passes left before the next check; 0 means due
    qint64 key = 0;                // seconds since the epoch when the server was added
};

Q_DECLARE_METATYPE(ServerMonitorStruct)
