/*
 * Wraps a Wdt_Application record with getters and setters over the same fields, so the record
 * keeps the plain layout that is handed to and read back from the monitor. Name and path live in
 * fixed-size char arrays and pass through fieldText and setFieldText as UTF-8. The time-out setter
 * clamps to 60–300 s; the other setters store their values as given. getApp and setApp move whole
 * records between this wrapper and the plain base.
 */
#include "wdtapplicationdata.h"

#include "protocol/fixedfield.h"

#include <algorithm>

namespace appMonitor {

namespace {

constexpr int minimumTimeOut = 60;
constexpr int maximumTimeOut = 300;

// Reads a fixed field's text through fixedfield::text and decodes it as UTF-8.
QString fieldText(const char (&field)[APPLICATION_TEXT_FIELD_SIZE])
{
    return QString::fromUtf8(fixedfield::text(field));
}

void setFieldText(char (&field)[APPLICATION_TEXT_FIELD_SIZE], const QString &text)
{
    // A text that does not fit is dropped whole: half a path would name another program.
    fixedfield::copyIfFits(field, APPLICATION_TEXT_FIELD_SIZE, text.toUtf8(), APPLICATION_TEXT_FIELD_SIZE);
}

} // namespace

WDTApplicationData::WDTApplicationData(const QString &name, const QString &path)
{
    // Set directly rather than through setTimeOutValue, so a new object holds 0, below the 60 the
    // setter allows, until the setter runs.
    TimeOutValue = 0;
    MonitoringEnabled = false;
    LedMonitoringEnabled = false;
    FirstFailure = false;
    setName(name);
    setPath(path);
}

int WDTApplicationData::getTimeOutValue() const
{
    return TimeOutValue;
}

void WDTApplicationData::setTimeOutValue(int seconds)
{
    // Example: 30 becomes 60, 500 becomes 300, and 120 stays 120.
    TimeOutValue = std::clamp(seconds, minimumTimeOut, maximumTimeOut);
}

bool WDTApplicationData::getMonitoringEnabled() const
{
    return MonitoringEnabled;
}

void WDTApplicationData::setMonitoringEnabled(bool enabled)
{
    MonitoringEnabled = enabled;
}

bool WDTApplicationData::getLedMonitoringEnabled() const
{
    return LedMonitoringEnabled;
}

void WDTApplicationData::setLedMonitoringEnabled(bool enabled)
{
    LedMonitoringEnabled = enabled;
}

APPLICATION_STATE WDTApplicationData::getState() const
{
    return State;
}

void WDTApplicationData::setState(const APPLICATION_STATE &state)
{
    State = state;
}

APPLICATION_STATE WDTApplicationData::getPreviousState() const
{
    return PreviousState;
}

void WDTApplicationData::setPreviousState(const APPLICATION_STATE &state)
{
    PreviousState = state;
}

int WDTApplicationData::getFailureCount() const
{
    return FailureCount;
}

void WDTApplicationData::setFailureCount(int count)
{
    FailureCount = count;
}

int WDTApplicationData::getFailureMax() const
{
    return FailureMax;
}

void WDTApplicationData::setFailureMax(int max)
{
    FailureMax = max;
}

bool WDTApplicationData::getFirstFailure() const
{
    return FirstFailure;
}

void WDTApplicationData::setFirstFailure(bool first)
{
    FirstFailure = first;
}

QString WDTApplicationData::getName() const
{
    return fieldText(Name);
}

QString WDTApplicationData::getPath() const
{
    return fieldText(Path);
}

void WDTApplicationData::setName(const QString &name)
{
    setFieldText(Name, name);
}

void WDTApplicationData::setPath(const QString &path)
{
    setFieldText(Path, path);
}

Wdt_Application WDTApplicationData::getApp() const
{
    // Returns only the base part, as a plain record by value.
    return *this;
}

void WDTApplicationData::setApp(const Wdt_Application &application)
{
    // Assigns the whole base record, name and path included, so every field is replaced.
    static_cast<Wdt_Application &>(*this) = application;
}

} // namespace appMonitor
