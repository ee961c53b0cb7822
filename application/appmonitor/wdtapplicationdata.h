#pragma once

#include "appmonitor/wdtapplication.h"

#include <QMetaType>
#include <QString>

namespace appMonitor {

// A monitored application with accessors; the same fields as Wdt_Application.
class WDTApplicationData : public Wdt_Application
{
public:
    // Every field zero or false (time-out 0, both monitoring flags off), then the two texts.
    WDTApplicationData(const QString &name, const QString &path);

    int getTimeOutValue() const;
    // Stores 60 for anything below 60 and 300 for anything above 300.
    void setTimeOutValue(int seconds);
    bool getMonitoringEnabled() const;
    void setMonitoringEnabled(bool enabled);
    bool getLedMonitoringEnabled() const;
    void setLedMonitoringEnabled(bool enabled);
    APPLICATION_STATE getState() const;
    void setState(const APPLICATION_STATE &state);
    APPLICATION_STATE getPreviousState() const;
    void setPreviousState(const APPLICATION_STATE &state);
    int getFailureCount() const;
    void setFailureCount(int count);
    int getFailureMax() const;
    void setFailureMax(int max);
    bool getFirstFailure() const;
    void setFirstFailure(bool first);

    QString getName() const;
    QString getPath() const;
    // The text's UTF-8 bytes in a cleared field; a text longer than 512 bytes
    // is not stored and leaves the field empty.
    void setName(const QString &name);
    void setPath(const QString &path);

    Wdt_Application getApp() const;
    void setApp(const Wdt_Application &application);
};

} // namespace appMonitor

Q_DECLARE_METATYPE(appMonitor::WDTApplicationData)
