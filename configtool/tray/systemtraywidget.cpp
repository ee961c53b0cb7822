#include "systemtraywidget.h"

#include "desktop/menuonscreen.h"
#include "desktop/trayclick.h"
#include "discovery/vyxdiscoverymodel.h"

#include <QAction>
#include <QHostAddress>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace view {

namespace {

const QString imagePrefix = QStringLiteral(":/Application_Phase3/resources/vesk-images/");
const QString normalIconPath = imagePrefix + QStringLiteral("appicon/Application_64.png");
const QString bellIconPath = imagePrefix + QStringLiteral("appicon/TraylogowithBell_64x64.png");
const QString downEntryIconPath = imagePrefix + QStringLiteral("statusindicator/red1.png");
const QString title = QStringLiteral("VESK VYX Configuration Tool");
// Entries are at least 250 px wide and as wide as their text: a fixed width cut the
// end off a down entry with a long address.
const QString menuStyle = QStringLiteral(
    "QMenu::separator{height:2px;background:lightgray;margin-left:2px;margin-right:1px;}QMenu::item{padding:6px 30px "
    "6px 30px;spacing:6px;border: 1px solid transparent;font-size:16px;min-width:250px;}");

int indexOfSelfKey(const QList<HeartBeatData> &list, const QString &selfKey)
{
    for (int index = 0; index < list.size(); ++index) {
        if (list.at(index).selfKey == selfKey)
            return index;
    }
    return -1;
}

QString addressOf(const HeartBeatData &entry)
{
    return QHostAddress(quint32(entry.ip)).toString();
}

} // namespace

SystemTrayWidget::SystemTrayWidget(QObject *parent, DiscoveryRoster::Clock clock)
    : QObject(parent),
      trayIcon(new QSystemTrayIcon(QIcon(normalIconPath), this)),
      titleAction(new QAction(title, this)),
      exitAction(new QAction(QStringLiteral("Exit"), this)),
      trayMenu(new QMenu),
      announcedPlayers(VYXDiscoveryModel::maxRows, std::move(clock))
{
    trayIcon->setToolTip(title);
    trayMenu->addSeparator();
    entryAnchor = trayMenu->addSeparator();
    trayMenu->addAction(titleAction);
    trayMenu->addAction(exitAction);
    trayMenu->setStyleSheet(menuStyle);
    new MenuOnScreen(trayMenu); // a down entry may come while the menu is open
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();

    connect(titleAction, &QAction::triggered, this, &SystemTrayWidget::notifyShowMaximized, Qt::AutoConnection);
    showOnTrayClick(trayIcon, this, [this] { Q_EMIT notifyShowMaximized(); });
    connect(exitAction, &QAction::triggered, this, &SystemTrayWidget::notifyExitApplication, Qt::AutoConnection);
    connect(this, &SystemTrayWidget::signalHBShowDataInSystray, this, &SystemTrayWidget::slotShowHBStatus,
            Qt::AutoConnection);
}

SystemTrayWidget::~SystemTrayWidget()
{
    // The menu has no parent; the actions in it are children of this object.
    delete trayIcon;
    delete trayMenu;
}

bool SystemTrayWidget::isUnderConfiguration(const HeartBeatData &entry) const
{
    for (const VYXData &player : listUnderConfig) {
        if (player.getKey().trimmed() == entry.selfKey)
            return true;
    }
    return false;
}

void SystemTrayWidget::notePlayerAnnounced(VYXData player)
{
    // A player silent for a while gives its place to a newcomer, or its address to another
    // key, and its entry goes.
    const DiscoveryRoster::Slot slot = announcedPlayers.hear(player.getKey(), player.getIp());
    if (!slot.displaced.isEmpty()) {
        forget(slot.displaced);
        if (downActions.isEmpty())
            setNormalIcon();
    }
}

void SystemTrayWidget::forget(const QString &selfKey)
{
    const int index = indexOfSelfKey(heartBeatList, selfKey);
    if (index < 0)
        return;
    heartBeatList.removeAt(index);
    removeEntryAction(selfKey);
}

void SystemTrayWidget::updateHeartBeatMonitorInfo(PairedInfoStruct pairedinfo)
{
    HeartBeatData entry(pairedinfo);
    const QString address = addressOf(entry);
    // Only from where the player announces itself: a report is no less easy to send from
    // another address than an announcement.
    if (!announcedPlayers.speaksFor(entry.selfKey, quint32(entry.ip))) {
        if (reportLog.admit(address)) {
            const quint32 bound = announcedPlayers.addressOf(entry.selfKey);
            const QString reason = bound == 0 ? QStringLiteral("the player was not heard announcing itself")
                                              : QStringLiteral("the player announces itself from [%1]")
                                                    .arg(QHostAddress(bound).toString());
            qInfo("Heartbeat report of VYX [%s] at [%s] dropped: %s", qUtf8Printable(entry.selfKey),
                  qUtf8Printable(address), qUtf8Printable(reason));
        }
        return;
    }
    const int known = indexOfSelfKey(heartBeatList, entry.selfKey);

    // A player being configured loses its partner on purpose: it stays alive, and
    // silently, since its stored entry is overwritten before the comparison below.
    if (entry.status == HEARTBEAT_DOWN && isUnderConfiguration(entry)) {
        entry.status = HEARTBEAT_ALIVE;
        if (known >= 0)
            heartBeatList[known] = entry;
    }

    bool changed = false;
    if (known < 0) {
        heartBeatList.append(entry);
        qInfo("SystemTrayWidget:: New HB info added [%d]", int(heartBeatList.size()));
        changed = entry.status == HEARTBEAT_DOWN;
    } else if (heartBeatList.at(known).status != entry.status) {
        if (reportLog.admit(address + QStringLiteral(" status")))
            qInfo("SystemTrayWidget:: HB status changed from [%d] to [%d]", heartBeatList.at(known).status,
                  entry.status);
        setNormalIcon();
        heartBeatList[known] = entry;
        changed = true;
    }
    if (changed)
        showEntry(entry.selfKey);
    if (removeMirrorOf(entry) || changed) {
        if (!downActions.isEmpty())
            trayIcon->setIcon(QIcon(bellIconPath));
    }
}

// Two players of a pair that lost each other both report the other as down: the
// earlier report goes, the later one stays listed.
bool SystemTrayWidget::removeMirrorOf(const HeartBeatData &entry)
{
    if (entry.status != HEARTBEAT_DOWN)
        return false;
    for (const HeartBeatData &other : std::as_const(heartBeatList)) {
        // A player naming itself as its partner has no mirror: its own entry stays.
        if (other.selfKey != entry.selfKey && other.pairedKey == entry.selfKey && other.selfKey == entry.pairedKey
            && other.status == HEARTBEAT_DOWN) {
            if (reportLog.admit(addressOf(entry) + QStringLiteral(" mirror")))
                qInfo("SystemTrayWidget:: remove redundant enrty from HB List");
            forget(QString(other.selfKey));
            return true;
        }
    }
    return false;
}

void SystemTrayWidget::showEntry(const QString &selfKey)
{
    const int index = indexOfSelfKey(heartBeatList, selfKey);
    const HeartBeatData &entry = heartBeatList.at(index);
    removeEntryAction(selfKey);
    if (entry.status != HEARTBEAT_DOWN)
        return;
    QAction *before = entryAnchor;
    for (int next = index + 1; next < heartBeatList.size(); ++next) {
        if (QAction *action = downActions.value(heartBeatList.at(next).selfKey)) {
            before = action;
            break;
        }
    }
    const QString address = addressOf(entry);
    auto *downEntry = new QAction(QIcon(downEntryIconPath), address + QStringLiteral("'s paired VYX is down"), this);
    trayMenu->insertAction(before, downEntry);
    downActions.insert(selfKey, downEntry);
    if (reportLog.admit(address + QStringLiteral(" shown")))
        qInfo("update systray for VYX IP :: %s", qUtf8Printable(address));
}

void SystemTrayWidget::removeEntryAction(const QString &selfKey)
{
    QAction *action = downActions.take(selfKey);
    if (!action)
        return;
    trayMenu->removeAction(action);
    delete action;
}

void SystemTrayWidget::slotShowHBStatus()
{
    for (auto it = downActions.cbegin(); it != downActions.cend(); ++it) {
        trayMenu->removeAction(it.value());
        delete it.value();
    }
    downActions.clear();
    for (const HeartBeatData &entry : std::as_const(heartBeatList))
        showEntry(entry.selfKey);
    if (!downActions.isEmpty())
        trayIcon->setIcon(QIcon(bellIconPath));
}

void SystemTrayWidget::slotRefreshSystrayList()
{
    heartBeatList.clear();
    Q_EMIT signalHBShowDataInSystray();
    setNormalIcon();
}

void SystemTrayWidget::slotSetVYXListUnderConfig(QList<VYXData> d_list)
{
    listUnderConfig = d_list;
    heartBeatList.clear();
    Q_EMIT signalHBShowDataInSystray();
}

void SystemTrayWidget::setNormalIcon()
{
    trayIcon->setIcon(QIcon(normalIconPath));
}

} // namespace view
