#include "vyxdiscoverymodel.h"

#include <QBrush>
#include <QHostAddress>

#include <algorithm>

namespace {

constexpr int shownColumns = 2;
constexpr Qt::ItemFlags tickable = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;

QString rowName(int row)
{
    return QStringLiteral("VYX-") + QChar(u'A' + row);
}

QString addressOf(const VYXData &player)
{
    return QHostAddress(player.getIp()).toString();
}

// The caption in column 1: "VYX-A: lobby (10.1.2.3)", and for a row claimed twice
// "VYX-A: lobby (10.1.2.3), also claimed by 10.1.2.9". Drawn, the name is isolated in its
// own direction: a right-to-left name stays between the colon and the address instead of
// taking the address into its run.
QString caption(int row, const VYXData &player, quint32 rival, bool drawn)
{
    const QString name = drawn ? QChar(0x2068) + player.getSystemName() + QChar(0x2069) : player.getSystemName();
    QString text = rowName(row) + QStringLiteral(": ") + name + QStringLiteral(" (") + addressOf(player)
                   + QLatin1Char(')');
    if (rival != 0)
        text += QStringLiteral(", also claimed by ") + QHostAddress(rival).toString();
    return text;
}

constexpr std::chrono::milliseconds claimWatchInterval{1000};

} // namespace

const QColor VYXDiscoveryModel::claimedColour{239, 41, 41};

void VYXDiscoveryModel::buildLabels(int row, VYXData &player)
{
    player.discoveryLabel = rowName(row) + QStringLiteral(": \n") + player.getSystemName() + QStringLiteral("\n (")
                            + addressOf(player) + QLatin1Char(')');
    player.topologyLabel = rowName(row) + QLatin1Char('\n') + addressOf(player);
}

VYXDiscoveryModel::VYXDiscoveryModel(int rows, int columns, QObject *parent, DiscoveryRoster::Clock clock)
    : QStandardItemModel(rows, columns, parent), roster_(maxRows, clock), unlisted(maxRows, clock)
{
    claimWatch.setInterval(claimWatchInterval);
    connect(&claimWatch, &QTimer::timeout, this, &VYXDiscoveryModel::reviewClaims, Qt::DirectConnection);
}

void VYXDiscoveryModel::init(const QList<VYXData> &players)
{
    tickCount = 0;
    playerList.clear();
    roster_.clear();
    unlisted.clear();
    for (const VYXData &player : players) {
        if (roster_.hear(player.getKey(), player.getIp()).placement == DiscoveryRoster::Placement::Appended)
            playerList << player;
    }
    resize();
    shownRivals.clear();
    reviewClaims();
}

void VYXDiscoveryModel::resize()
{
    setRowCount(int(playerList.size()));
    setColumnCount(shownColumns);
}

QVariant VYXDiscoveryModel::data(const QModelIndex &index, int role) const
{
    // Column 0 is the tick box, drawn and toggled by its delegate: its display role is the
    // tick, and a screen reader reads it as a check box named after the player beside it.
    const int row = index.row();
    if (row < 0 || row >= playerList.size())
        return {};
    const quint32 rival = roster_.rivalOf(row);
    const VYXData &player = playerList.at(row);
    if (index.column() == 0) {
        switch (role) {
        case Qt::DisplayRole: return player.getConfigenabled();
        case Qt::CheckStateRole: return int(player.getConfigenabled() != 0 ? Qt::Checked : Qt::Unchecked);
        case Qt::AccessibleTextRole: return caption(row, player, rival, false);
        default: return {};
        }
    }
    if (index.column() != 1)
        return {};
    switch (role) {
    case Qt::DisplayRole: return caption(row, player, rival, false);
    case DrawnCaptionRole: return caption(row, player, rival, true);
    case Qt::ForegroundRole: return rival != 0 ? QVariant(QBrush(claimedColour)) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags VYXDiscoveryModel::flags(const QModelIndex &index) const
{
    if (index.column() == 1)
        return Qt::ItemIsEnabled;
    if (index.column() != 0)
        return Qt::NoItemFlags;
    const bool listed = index.row() >= 0 && index.row() < playerList.size();
    // A ticked box can always be unticked: it stays enabled, so the keys reach it and a
    // screen reader reads it as a ticked check box.
    if (listed && playerList.at(index.row()).getConfigenabled() != 0)
        return tickable;
    const bool limitReached = tickCount >= 4 || (tickCount >= 2 && unnamedTicked);
    const bool claimed = listed && roster_.rivalOf(index.row()) != 0;
    return limitReached || claimed ? ~tickable : tickable;
}

bool VYXDiscoveryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (row < 0 || row >= playerList.size())
        return false;
    if (role == Qt::EditRole) {
        if (index.column() != 0)
            return false;
        VYXData player = playerList.at(row);
        const bool ticked = value.toInt() != 0;
        player.setConfigenabled(ticked ? 1 : 0);
        roster_.hold(player.getKey(), ticked);
        tickCount += ticked ? 1 : -1;
        buildLabels(row, player);
        playerList[row] = player;
    }
    Q_EMIT dataChanged(index, index, {role});
    sendlistfortopologyupdate();
    emitAllChanged(role);
    return true;
}

QList<VYXData> VYXDiscoveryModel::getVYXList() const
{
    QList<VYXData> ticked;
    for (const VYXData &player : playerList) {
        if (player.getConfigenabled() != 0)
            ticked << player;
    }
    return ticked;
}

void VYXDiscoveryModel::sendlistfortopologyupdate()
{
    const QList<VYXData> ticked = getVYXList();
    unnamedTicked = std::any_of(ticked.cbegin(), ticked.cend(),
                                [](const VYXData &player) { return player.getSystemName().isEmpty(); });
    Q_EMIT updateTopologyDiagram(ticked);
}

void VYXDiscoveryModel::updateVyxInfo(VYXData vyxdetail)
{
    merge(std::move(vyxdetail));
    reviewClaims();
}

void VYXDiscoveryModel::reviewClaims()
{
    shownRivals.resize(playerList.size());
    bool anyClaimed = false;
    for (int row = 0; row < playerList.size(); ++row) {
        const quint32 rival = roster_.rivalOf(row);
        anyClaimed = anyClaimed || rival != 0;
        if (rival != shownRivals.at(row)) {
            shownRivals[row] = rival;
            emitRowChanged(row);
        }
    }
    if (!anyClaimed)
        claimWatch.stop();
    else if (!claimWatch.isActive())
        claimWatch.start();
}

// Tells the view only what changed: a new row, or the one row whose record changed.
// A repeated announcement of a known player changes nothing, and nothing is redrawn.
void VYXDiscoveryModel::merge(VYXData vyxdetail)
{
    const DiscoveryRoster::Slot slot = roster_.hear(vyxdetail.getKey(), vyxdetail.getIp());
    if (slot.placement == DiscoveryRoster::Placement::Refused) {
        if (slot.full)
            unlisted.leftOut(vyxdetail.getIp());
        else if (refusalLog.admit(addressOf(vyxdetail)))
            qWarning("VYX [%s] at [%s] not listed: %s", qUtf8Printable(vyxdetail.getKey()),
                     qUtf8Printable(addressOf(vyxdetail)), qUtf8Printable(roster_.reasonOf(slot)));
        return;
    }
    unlisted.listed(vyxdetail.getIp());
    switch (DiscoveryRoster::editOf(slot, playerList, vyxdetail.getKey())) {
    case DiscoveryRoster::RowEdit::Skip: return;
    case DiscoveryRoster::RowEdit::Append:
        playerList << vyxdetail;
        resize();
        return;
    case DiscoveryRoster::RowEdit::Replace:
        playerList[slot.row] = vyxdetail;
        emitRowChanged(slot.row);
        return;
    case DiscoveryRoster::RowEdit::Update: break;
    }
    VYXData &known = playerList[slot.row];
    // A nameless record is replaced once by the first one with a name, and a player heard at
    // a new address (its old one silent) by what it announces there, name and all: the row
    // shows who speaks for the key now. Either keeps the tick and the wizard's marks, and
    // labels built before (a type-1 announcement came first) are built again: the display id
    // sent from them is what the player stores. A named record no longer changes otherwise.
    // The address is compared, not the placement: a list sharing the roster may have heard
    // the move first.
    const bool moved = known.getIp() != vyxdetail.getIp();
    if (!moved && (!known.getSystemName().trimmed().isEmpty() || vyxdetail.getSystemName().trimmed().isEmpty()))
        return;
    vyxdetail.setConfigenabled(known.getConfigenabled());
    vyxdetail.persistentDisableMessageSent = known.persistentDisableMessageSent;
    vyxdetail.disconnectSecondaryPortMessageSent = known.disconnectSecondaryPortMessageSent;
    vyxdetail.connectPrimaryPortMessageSent = known.connectPrimaryPortMessageSent;
    vyxdetail.setPortsconfigured(known.portsconfigured());
    vyxdetail.configState = known.configState;
    if (!known.discoveryLabel.isEmpty())
        buildLabels(slot.row, vyxdetail);
    known = vyxdetail;
    emitRowChanged(slot.row);
}

void VYXDiscoveryModel::emitRowChanged(int row)
{
    Q_EMIT dataChanged(this->index(row, 0), this->index(row, shownColumns - 1), {Qt::DisplayRole});
}

void VYXDiscoveryModel::emitAllChanged(int role)
{
    if (playerList.isEmpty())
        return;
    Q_EMIT dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1), {role});
}
