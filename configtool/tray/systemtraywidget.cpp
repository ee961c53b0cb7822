#include "systemtraywidget.h"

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
const QString menuStyle = QStringLiteral(
    "QMenu::separator{height:2px;background:lightgray;margin-left:2px;margin-right:1px;}QMenu::item{padding:6px 30px "
    "6px 30px;spacing:6px;border: 1px solid transparent;font-size:16px;width:250px;}");

int indexOfSelfKey(const QList<HeartBeatData> &list, const QString &selfKey)
{
    for (int index = 0; index < list.size(); ++index) {
        if (list.at(index).selfKey == selfKey)
            return index;
    }
    return -1;
}

} // namespace

SystemTrayWidget::SystemTrayWidget(QObject *parent)
    : QObject(parent),
      trayIcon(new QSystemTrayIcon(QIcon(normalIconPath), this)),
      titleAction(new QAction(title, this)),
      exitAction(new QAction(QStringLiteral("Exit"), this)),
      trayMenu(new QMenu)
{
    trayIcon->setToolTip(title);
    trayMenu->addSeparator();
    entryAnchor = trayMenu->addSeparator();
    trayMenu->addAction(titleAction);
    trayMenu->addAction(exitAction);
    trayMenu->setStyleSheet(menuStyle);
    trayIcon->setContextMenu(trayMenu);
    trayIcon->show();

    connect(titleAction, &QAction::triggered, this, &SystemTrayWidget::notifyShowMaximized, Qt::AutoConnection);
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

void SystemTrayWidget::updateHeartBeatMonitorInfo(PairedInfoStruct pairedinfo)
{
    HeartBeatData entry(pairedinfo);
    const int known = indexOfSelfKey(heartBeatList, entry.selfKey);

    // A player being configured loses its partner on purpose: it stays alive, and
    // silently, since its stored entry is overwritten before the comparison below.
    if (entry.status == HEARTBEAT_DOWN && isUnderConfiguration(entry)) {
        entry.status = HEARTBEAT_ALIVE;
        if (known >= 0)
            heartBeatList[known] = entry;
    }

    if (known < 0) {
        heartBeatList.append(entry);
        qInfo("SystemTrayWidget:: New HB info added [%d]", int(heartBeatList.size()));
        if (entry.status == HEARTBEAT_DOWN)
            Q_EMIT signalHBShowDataInSystray();
    } else if (heartBeatList.at(known).status != entry.status) {
        qInfo("SystemTrayWidget:: HB status changed from [%d] to [%d]", heartBeatList.at(known).status, entry.status);
        setNormalIcon();
        heartBeatList[known] = entry;
        Q_EMIT signalHBShowDataInSystray();
    }

    removeMirrorOf(entry);
}

// Two players of a pair that lost each other both report the other as down: the
// earlier report goes, the later one stays listed.
void SystemTrayWidget::removeMirrorOf(const HeartBeatData &entry)
{
    if (entry.status != HEARTBEAT_DOWN)
        return;
    const QList<HeartBeatData> snapshot = heartBeatList;
    for (const HeartBeatData &other : snapshot) {
        // A player naming itself as its partner has no mirror: its own entry stays.
        if (other.selfKey != entry.selfKey && other.pairedKey == entry.selfKey && other.selfKey == entry.pairedKey
            && other.status == HEARTBEAT_DOWN) {
            qInfo("SystemTrayWidget:: remove redundant enrty from HB List");
            heartBeatList.removeAt(indexOfSelfKey(heartBeatList, other.selfKey));
            Q_EMIT signalHBShowDataInSystray();
            return;
        }
    }
}

void SystemTrayWidget::slotShowHBStatus()
{
    const QList<QAction *> actions = trayMenu->actions();
    for (int index = 1; index < actions.size() && actions.at(index) != entryAnchor; ++index) {
        trayMenu->removeAction(actions.at(index));
        delete actions.at(index);
    }
    for (const HeartBeatData &entry : std::as_const(heartBeatList)) {
        if (entry.status != HEARTBEAT_DOWN)
            continue;
        const QString address = QHostAddress(quint32(entry.ip)).toString();
        auto *downEntry = new QAction(QIcon(downEntryIconPath), address + QStringLiteral("'s paired VYX is down"),
                                      this);
        trayMenu->insertAction(entryAnchor, downEntry);
        qInfo("update systray for VYX IP :: %s", qUtf8Printable(address));
        trayIcon->setIcon(QIcon(bellIconPath));
    }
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
