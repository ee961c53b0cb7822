#pragma once

#include <QMetaType>
#include <QtGlobal>

#include <cstddef>

// What the monitor last found for one application. The names are also the words
// the monitored-applications file stores and the status table shows.
enum APPLICATION_STATE : qint32 {
    NOT_RUNNING = 0,    // pidof finds no process of that name
    RUNNING = 1,        // at least one process of that name is not hung
    NOT_RESPONDING = 2, // every process of that name is hung
    NOT_MONITORING = 3, // monitoring of the application is switched off
};

inline constexpr std::size_t APPLICATION_TEXT_FIELD_SIZE = 512;

// One monitored application, copied by value into the monitor, its probes and
// its pending restarts. Text fields hold UTF-8, zero-padded; a field without a
// zero byte holds 512 bytes of text.
struct Wdt_Application {
    qint32 TimeOutValue = 60; // seconds an application may stay hung before it is restarted
    bool MonitoringEnabled = true;
    bool LedMonitoringEnabled = true; // a hang turns power LED A to its failure value
    APPLICATION_STATE State = NOT_RUNNING;
    qint32 FailureCount = 0; // restarts after hangs since the monitor was built or the threshold changed
    qint32 FailureMax = 0;   // reboot at this many restarts; 0 never
    char Path[APPLICATION_TEXT_FIELD_SIZE] = {};   // directory holding the program
    char Name[APPLICATION_TEXT_FIELD_SIZE] = {};   // process name; records are matched by it
    bool FirstFailure = true;                      // kept in the file only
    APPLICATION_STATE PreviousState = NOT_RUNNING; // the state last reported
};

// The state's word in the monitored-applications file and the status table;
// an empty text for a value outside the four states.
inline const char *applicationStateWord(APPLICATION_STATE state)
{
    switch (state) {
    case NOT_RUNNING: return "NOT_RUNNING";
    case RUNNING: return "RUNNING";
    case NOT_RESPONDING: return "NOT_RESPONDING";
    case NOT_MONITORING: return "NOT_MONITORING";
    }
    return "";
}

inline constexpr APPLICATION_STATE allApplicationStates[] = {NOT_RUNNING, RUNNING, NOT_RESPONDING, NOT_MONITORING};

// The name signal and slot signatures use.
using WdtApplication = Wdt_Application;

Q_DECLARE_METATYPE(Wdt_Application)
