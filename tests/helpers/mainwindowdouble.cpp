/*
 * Stands in for the main window: it connects its slots to signals of the controller instances that
 * getInst() and inst() return, and two signals of its own to controller slots. Each slot turns its
 * call into one text line, the slot name followed by its arguments as text, appended to a list
 * that tests read, clear, wait on or filter by prefix. Addresses print in hexadecimal, list
 * entries are joined by spaces and the fields within an entry by slashes. The monitors member only
 * starts when startMonitoring is called.
 */
#include "mainwindowdouble.h"

#include "advancedsettings/advancedtabcontroller.h"
#include "core/wdtmain.h"
#include "failover/appplayerfailovercontroller.h"
#include "tray/systraycontroller.h"

#include <QTest>

namespace {

QString addressText(qint32 address)
{
    // Base 16 without prefix or padding: 0x0A000001 gives "a000001", while a value with the top
    // bit set is negative as qint32, so 0xC0A80001 gives "-3f57ffff".
    return QString::number(address, 16);
}

QString pairsText(const QList<PairedInfoStruct> &pairs)
{
    // One entry per pair as address/key/status; an ip of 0x0A000001 with key "k1" and status 2
    // gives "a000001/k1/2".
    QStringList entries;
    for (const PairedInfoStruct &pair : pairs)
        entries << addressText(qint32(pair.ip)) + QLatin1Char('/') + QString::fromLatin1(pair.selfKey())
                       + QLatin1Char('/') + QString::number(pair.status);
    return entries.join(QLatin1Char(' '));
}

} // namespace

MainWindowDouble::MainWindowDouble()
{
    // These connections use the default type, so a signal emitted in another thread is queued and
    // only recorded once this object's thread processes events.
    wdt::WDTMain *main = wdt::WDTMain::getInst();
    connect(main, &wdt::WDTMain::serviceHeartBeatMissing, this, &MainWindowDouble::onServiceHeartBeatMissing);
    connect(main, &wdt::WDTMain::notifyIncorrectConnectionPopup, this, &MainWindowDouble::OnIncorrectConnection);
    connect(main, &wdt::WDTMain::notifyshowMessageForHDMIPortPopup, this, &MainWindowDouble::OnShowHDMIPortMessage);
    connect(main, &wdt::WDTMain::signalSetPairedInfo, this, &MainWindowDouble::slotSetPairedInfo);
    connect(main, &wdt::WDTMain::signalCheckPhase3Compatiblity, this, &MainWindowDouble::slotCheckPhase3Compatibility);
    connect(main, &wdt::WDTMain::notifyNetworkDownStatus, this, &MainWindowDouble::onNetworkDown);
    connect(this, &MainWindowDouble::notifyPlayerFailoverSettingChange, main,
            &wdt::WDTMain::notifyPlayerFailoverSettingchange);

    using systray::SystrayController;
    SystrayController *tray = SystrayController::inst();
    connect(tray, &SystrayController::notifyUpdateAppList, this, &MainWindowDouble::updateAppList);
    connect(tray, &SystrayController::notifySetServiceVersionInfo, this, &MainWindowDouble::updateServiceVersionInfo);
    connect(tray, &SystrayController::notifySetApplicationVersionInfo, this,
            &MainWindowDouble::updateApplicationVersionInfo);
    connect(tray, &SystrayController::notifyHeartBeatMonitorList, this, &MainWindowDouble::updateHeartBeatMonitorInfo);

    using WatchDogTimer::AdvancedTabController;
    AdvancedTabController *advanced = AdvancedTabController::getInst();
    connect(advanced, &AdvancedTabController::notifyShowWDTSettingsChanged, this,
            &MainWindowDouble::showWDTSettingsChanged);
    connect(advanced, &AdvancedTabController::notifyEnableHardwareWDTChanged, this,
            &MainWindowDouble::enableHardwareWDTChanged);
    connect(advanced, &AdvancedTabController::notifyShowMessageBox, this, &MainWindowDouble::showMessageBox);
    connect(this, &MainWindowDouble::notifySaveButtonPressed, advanced, &AdvancedTabController::SaveButtonPressed);

    using playerfailover::AppPlayerfailovercontroller;
    AppPlayerfailovercontroller *failover = AppPlayerfailovercontroller::getInst();
    // A connection between two controllers that bypasses the double, so it records nothing itself;
    // a tray notifyHeartBeatMonitorList, if one follows, reaches updateHeartBeatMonitorInfo below.
    connect(failover, &AppPlayerfailovercontroller::SystraySetHeartBeatMonitorList, tray,
            &SystrayController::setHeartBeatMonitorList);
    connect(failover, &AppPlayerfailovercontroller::heartBeatMonitorListChanged, this,
            &MainWindowDouble::onHeartBeatMonitorListChange);
    connect(failover, &AppPlayerfailovercontroller::heartBeatSenderListChanged, this,
            &MainWindowDouble::onHeartBeatSenderListChange);
    connect(failover, &AppPlayerfailovercontroller::vyxListChanged, this, &MainWindowDouble::onVYXListAdd);
}

void MainWindowDouble::startMonitoring(const std::optional<serverMonitor::ServerMonitorTiming> &serverTiming)
{
    monitors.start(serverTiming);
}

bool MainWindowDouble::waitFor(const QString &start, int timeoutMs) const
{
    // qWaitFor processes events between checks, which is what lets queued slot calls reach
    // recorded; it returns false when no matching line appears within timeoutMs.
    return QTest::qWaitFor([&] { return !linesStartingWith(start).isEmpty(); }, timeoutMs);
}

QStringList MainWindowDouble::linesStartingWith(const QString &start) const
{
    QStringList found;
    // Keeps the recording order; the prefix match is case-sensitive, and "update" alone matches
    // the lines of all four tray slots.
    for (const QString &line : recorded) {
        if (line.startsWith(start))
            found << line;
    }
    return found;
}

void MainWindowDouble::record(const QString &slot, const QString &arguments)
{
    // A slot without arguments, or whose argument text is empty (an empty list, say), records the
    // bare name with no trailing space.
    recorded << (arguments.isEmpty() ? slot : slot + QLatin1Char(' ') + arguments);
}

void MainWindowDouble::onServiceHeartBeatMissing()
{
    record(QStringLiteral("onServiceHeartBeatMissing"));
}

void MainWindowDouble::OnIncorrectConnection()
{
    record(QStringLiteral("OnIncorrectConnection"));
}

void MainWindowDouble::OnShowHDMIPortMessage(int portType)
{
    record(QStringLiteral("OnShowHDMIPortMessage"), QString::number(portType));
}

void MainWindowDouble::slotSetPairedInfo(QList<PairedInfoStruct> pairs)
{
    record(QStringLiteral("slotSetPairedInfo"), pairsText(pairs));
}

void MainWindowDouble::slotCheckPhase3Compatibility()
{
    record(QStringLiteral("slotCheckPhase3Compatibility"));
}

void MainWindowDouble::onNetworkDown()
{
    record(QStringLiteral("onNetworkDown"));
}

void MainWindowDouble::showWDTSettingsChanged(bool value)
{
    // QString::number takes the bool as an int, so true is recorded as "showWDTSettingsChanged 1".
    record(QStringLiteral("showWDTSettingsChanged"), QString::number(value));
}

void MainWindowDouble::enableHardwareWDTChanged(bool value)
{
    record(QStringLiteral("enableHardwareWDTChanged"), QString::number(value));
}

void MainWindowDouble::showMessageBox(int state)
{
    record(QStringLiteral("showMessageBox"), QString::number(state));
}

void MainWindowDouble::onVYXListAdd(const QList<VYXDetail> &devices)
{
    QStringList entries;
    // Each device becomes address/id, with the id bytes read as Latin-1.
    for (const VYXDetail &device : devices)
        entries << addressText(device.ipv4) + QLatin1Char('/') + QString::fromLatin1(device.uniqueIdText());
    record(QStringLiteral("onVYXListAdd"), entries.join(QLatin1Char(' ')));
}

void MainWindowDouble::onHeartBeatMonitorListChange(QList<PairedInfoStruct> pairs)
{
    record(QStringLiteral("onHeartBeatMonitorListChange"), pairsText(pairs));
}

void MainWindowDouble::onHeartBeatSenderListChange(QList<int> addresses)
{
    QStringList entries;
    // Plain ints here, so the sign rule of addressText applies to them directly.
    for (int address : addresses)
        entries << addressText(address);
    record(QStringLiteral("onHeartBeatSenderListChange"), entries.join(QLatin1Char(' ')));
}

void MainWindowDouble::updateAppList(QList<appMonitor::WDTApplicationData> applications)
{
    QStringList entries;
    for (const appMonitor::WDTApplicationData &application : applications)
        entries << application.getName() + QLatin1Char('/')
                       + QString::fromLatin1(applicationStateWord(application.getState()));
    record(QStringLiteral("updateAppList"), entries.join(QLatin1Char(' ')));
}

void MainWindowDouble::updateServiceVersionInfo(QString version)
{
    // An empty version records only the slot name, because record drops empty arguments.
    record(QStringLiteral("updateServiceVersionInfo"), version);
}

void MainWindowDouble::updateApplicationVersionInfo(QString version)
{
    record(QStringLiteral("updateApplicationVersionInfo"), version);
}

void MainWindowDouble::updateHeartBeatMonitorInfo(QList<HeartBeatMonitor> players)
{
    QStringList entries;
    for (const HeartBeatMonitor &player : players)
        entries << addressText(player.ipv4) + QLatin1Char('/') + QString::fromLatin1(player.pairedKeyText())
                       + QLatin1Char('/') + QString::number(player.status);
    record(QStringLiteral("updateHeartBeatMonitorInfo"), entries.join(QLatin1Char(' ')));
}
