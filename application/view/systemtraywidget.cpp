/*
 * Builds the tray icon and its menu, and keeps two groups of entries, the monitored applications
 * and the watched players, in line with the lists its slots receive. Both groups are keyed by text
 * and share `updateEntries`, which reuses an entry for a known key and deletes the entry of a key
 * that is no longer listed. The fixed entries turn into the class's signals, except the licence
 * entry, which opens a document here.
 */
#include "systemtraywidget.h"

#include "desktop/desktopopening.h"
#include "desktop/menuonscreen.h"
#include "desktop/trayclick.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <QIcon>
#include <QMenu>
#include <QSet>
#include <QSystemTrayIcon>

namespace view {

namespace {

const QString suiteName = QStringLiteral("VESK VYX Tarsel Suite");

const QString menuStyle = QStringLiteral(
    "QMenu::separator{height:2px;background:lightgray;margin: 2px;}"
    "QMenu::item{padding:6px 30px 6px 30px;spacing:6px;border: 1px solid transparent;font-size:16px;}"
    "QMenu::item:selected{background-color: #0051A8}");

// A state outside the four cases gives an empty path, which `updateEntries` turns into an entry
// without an icon.
QString applicationStateIcon(APPLICATION_STATE state)
{
    switch (state) {
    case NOT_RUNNING: return QStringLiteral(":/resources/vesk-images/statusindicator/yellow1.png");
    case RUNNING: return QStringLiteral(":/resources/vesk-images/statusindicator/blue1.png");
    case NOT_RESPONDING: return QStringLiteral(":/resources/vesk-images/statusindicator/red1.png");
    case NOT_MONITORING: return QStringLiteral(":/resources/vesk-images/statusindicator/grey1.png");
    }
    return QString();
}

// 1 is alive and 0 is not; any other status shows no icon.
QString heartbeatIcon(qint32 status)
{
    switch (status) {
    case 1: return QStringLiteral(":/resources/vesk-images/statusindicator/trans-green-icon.png");
    case 0: return QStringLiteral(":/resources/vesk-images/statusindicator/red1.png");
    }
    return QString();
}

} // namespace

// The actions and the icon are children of this object. The menu is a widget, so it is owned by
// the `unique_ptr` instead.
SystemTrayWidget::SystemTrayWidget(QObject *parent)
    : QObject(parent),
      trayIcon_(new QSystemTrayIcon(this)),
      showEntry(new QAction(suiteName, this)),
      viewLogsEntry(new QAction(QStringLiteral("View Logs"), this)),
      licenceEntry(new QAction(suiteName, this)),
      applicationVersionEntry(new QAction(QStringLiteral("Application Version: "), this)),
      serviceVersionEntry(new QAction(QStringLiteral("Service Version:"), this)),
      exitEntry(new QAction(QStringLiteral("Exit"), this)),
      trayMenu(std::make_unique<QMenu>())
{
    trayIcon_->setIcon(QIcon(QStringLiteral(":/resources/vesk-images/appicon/Application_64.png")));
    trayIcon_->setVisible(true);
    trayIcon_->setToolTip(suiteName);

    // Both separators come before the fixed entries. Applications are inserted above the first
    // separator and players between the two, so the menu reads applications, players, then the
    // fixed entries.
    applicationSeparator = trayMenu->addSeparator();
    monitorSeparator = trayMenu->addSeparator();
    trayMenu->addAction(showEntry);
    trayMenu->addAction(viewLogsEntry);
    // The submenu is the tray menu's child and goes with it.
    aboutMenu = new QMenu(QStringLiteral("About"), trayMenu.get());
    trayMenu->addMenu(aboutMenu);
    aboutMenu->addAction(licenceEntry);
    aboutMenu->addAction(applicationVersionEntry);
    aboutMenu->addAction(serviceVersionEntry);
    trayMenu->addAction(exitEntry);

    trayMenu->setStyleSheet(menuStyle);
    aboutMenu->setStyleSheet(menuStyle);
    // Entries come and go, and versions arrive, while a menu may be open.
    new MenuOnScreen(trayMenu.get());
    new MenuOnScreen(aboutMenu);
    trayIcon_->setContextMenu(trayMenu.get());
    trayIcon_->setVisible(true);

    connect(licenceEntry, &QAction::triggered, this, &SystemTrayWidget::showLicenceInfo);
    connect(showEntry, &QAction::triggered, this, &SystemTrayWidget::notifyShowMaximized);
    // A click on the icon itself emits the same signal as the show entry.
    showOnTrayClick(trayIcon_, this, [this] { Q_EMIT notifyShowMaximized(); });
    connect(exitEntry, &QAction::triggered, this, &SystemTrayWidget::notifyExitApplication);
    connect(viewLogsEntry, &QAction::triggered, this, &SystemTrayWidget::notifyViewLog);
}

// The icon goes first, so it never points at a menu that is gone.
SystemTrayWidget::~SystemTrayWidget()
{
    // A deleted child leaves its parent's list, so `QObject`'s destructor does not delete the icon
    // again. The menu is destroyed afterwards, with the members.
    delete trayIcon_;
}

void SystemTrayWidget::updateAppList(QList<appMonitor::WDTApplicationData> appList)
{
    QList<Entry> list;
    for (const appMonitor::WDTApplicationData &application : appList)
        list.append({application.getName(), application.getName(), applicationStateIcon(application.getState())});
    updateEntries(applicationEntries, applicationSeparator, list);
}

void SystemTrayWidget::updateHeartBeatMonitorInfo(QList<HeartBeatMonitor> heartbeatMonitorList)
{
    QList<Entry> list;
    for (const HeartBeatMonitor &player : heartbeatMonitorList)
        list.append({QString::fromLatin1(player.pairedKeyText()),
                     QStringLiteral("VYX : ") + QHostAddress(quint32(player.ipv4)).toString(),
                     heartbeatIcon(player.status)});
    updateEntries(monitorEntries, monitorSeparator, list);
}

void SystemTrayWidget::updateEntries(QHash<QString, QAction *> &entries, QAction *separator, const QList<Entry> &list)
{
    QSet<QString> listed;
    for (const Entry &entry : list) {
        const QIcon icon = entry.iconPath.isEmpty() ? QIcon() : QIcon(entry.iconPath);
        // `value` gives a null pointer for an unknown key, which sends it to the branch that
        // creates an entry.
        if (QAction *known = entries.value(entry.key)) {
            known->setIcon(icon);
        } else {
            auto *action = new QAction(icon, entry.title, this);
            // Each new entry goes just above the separator, after those already there, so entries
            // new in one list keep that list's order.
            trayMenu->insertAction(separator, action);
            entries.insert(entry.key, action);
        }
        listed.insert(entry.key);
    }
    // `erase` returns the next iterator, so removal goes on walking the hash. An empty list
    // removes the whole group.
    for (auto it = entries.begin(); it != entries.end();) {
        if (listed.contains(it.key())) {
            ++it;
            continue;
        }
        trayMenu->removeAction(it.value());
        // The entry is a child of this object; without this `delete` it would live until the
        // widget is destroyed.
        delete it.value();
        it = entries.erase(it);
    }
}

void SystemTrayWidget::updateApplicationVersionInfo(QString version)
{
    applicationVersionEntry->setText(QStringLiteral("Application Version: %1").arg(version));
}

void SystemTrayWidget::updateServiceVersionInfo(QString version)
{
    serviceVersionEntry->setText(QStringLiteral("Service Version: %1").arg(version));
}

void SystemTrayWidget::showLicenceInfo()
{
    // The document is looked up one level above the executable's folder, in "License".
    const QString licence = QCoreApplication::applicationDirPath() + QStringLiteral("/../License/Linux_License.html");
    // A missing document would only have the desktop's handler report an error.
    if (QFileInfo::exists(licence))
        openWithDesktop(licence, QStringLiteral("The licence"));
}

} // namespace view
