#pragma once

#include "patience.h"

#include "appmonitor/wdtapplicationdata.h"
#include "core/monitors.h"
#include "failover/heartbeatmonitor.h"
#include "failover/vyxdetail.h"
#include "protocol/failoverrecords.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The main window and its tray widget as the application's backbone sees them:
// the window slots its controllers reach, the tray widget's slots, and the two
// signals of the advanced tab and the failover check box, wired as the window
// wires them. Every slot call becomes one line of text, in call order.
class MainWindowDouble : public QObject
{
    Q_OBJECT

public:
    // Obtains the main controller, which builds it, and makes the window's connections.
    MainWindowDouble();

    // The rest of the window's start: the monitors (a server monitor when a timing
    // is given), then the main controller's init. They go with the double.
    void startMonitoring(const std::optional<serverMonitor::ServerMonitorTiming> &serverTiming);

    const QStringList &lines() const { return recorded; }
    void clear() { recorded.clear(); }
    // A line of the test's own, so its observations stand in sequence with the calls.
    void note(const QString &line) { recorded.append(line); }
    // Waits until some recorded line starts with the text.
    bool waitFor(const QString &start, int timeoutMs = patience::busyMachineMs) const;
    QStringList linesStartingWith(const QString &start) const;

Q_SIGNALS:
    void notifyPlayerFailoverSettingChange(bool playerFailover);
    void notifySaveButtonPressed(bool showOnRestart, bool hardwareWatchdog);

public Q_SLOTS:
    void onServiceHeartBeatMissing();
    void OnIncorrectConnection();
    void OnShowHDMIPortMessage(int portType);
    void slotSetPairedInfo(QList<PairedInfoStruct> pairs);
    void slotCheckPhase3Compatibility();
    void onNetworkDown();
    void showWDTSettingsChanged(bool value);
    void enableHardwareWDTChanged(bool value);
    void showMessageBox(int state);
    void onVYXListAdd(const QList<VYXDetail> &devices);
    void onHeartBeatMonitorListChange(QList<PairedInfoStruct> pairs);
    void onHeartBeatSenderListChange(QList<int> addresses);

    // The tray widget's.
    void updateAppList(QList<appMonitor::WDTApplicationData> applications);
    void updateServiceVersionInfo(QString version);
    void updateApplicationVersionInfo(QString version);
    void updateHeartBeatMonitorInfo(QList<HeartBeatMonitor> players);

private:
    void record(const QString &slot, const QString &arguments = QString());

    QStringList recorded;
    wdt::Monitors monitors;
};
