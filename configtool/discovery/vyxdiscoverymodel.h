#pragma once

#include "discoveryroster.h"
#include "unlistedplayers.h"

#include "data/vyxdata.h"
#include "logger/ratelimitedlog.h"

#include <QColor>
#include <QList>
#include <QStandardItemModel>
#include <QTimer>

// The players heard on the network, one row each in order of first announcement: a tick
// box in column 0 and the player's caption in column 1. Counts the ticks and refuses
// further ticks at four, or at two when a ticked player has no name (a ticked box can
// always be unticked); writes each ticked
// or unticked player's captions into its record and hands the ticked players on. Which
// player holds which row, and from which address, its roster decides (DiscoveryRoster); a
// ticked player is held there. A row whose key another address announces too says so,
// in the warning colour, and its box cannot be ticked until one of the two falls silent
// (DiscoveryRoster::rivalOf). The wizard's walk keeps its discovery list by the same
// roster, so the two are the same rows.
class VYXDiscoveryModel : public QStandardItemModel
{
    Q_OBJECT

public:
    // One letter per row, "A" to "Z": further players are not listed, unless one of
    // the listed has gone silent (see DiscoveryRoster).
    static constexpr int maxRows = 26;

    VYXDiscoveryModel(int rows, int columns, QObject *parent = nullptr,
                      DiscoveryRoster::Clock clock = &std::chrono::steady_clock::now);

    // Starts over with the given players (the wizard's discovery list) and no ticks.
    void init(const QList<VYXData> &players);

    // A claimed row's caption: "VYX-A: lobby (10.1.2.3), also claimed by 10.1.2.9".
    static const QColor claimedColour;
    // Column 1's caption as it is drawn: the display role's text with the host name isolated
    // in its own direction (U+2068 ... U+2069), so "VYX-A: <name> (<address>)" reads in that
    // order whatever script the name is in.
    static constexpr int DrawnCaptionRole = Qt::UserRole + 1;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Writes the player's captions for the given row into its record: the discovery label,
    // source of its display id, and the topology label.
    static void buildLabels(int row, VYXData &player);

    // Which player holds which row; GUI thread only.
    DiscoveryRoster &roster() { return roster_; }
    // The players heard but not listed, every row being taken.
    UnlistedPlayers &unlistedPlayers() { return unlisted; }

    // The ticked players, in row order.
    QList<VYXData> getVYXList() const;
    void sendlistfortopologyupdate();

Q_SIGNALS:
    void updateTopologyDiagram(QList<VYXData> tickedPlayers);

public Q_SLOTS:
    void updateVyxInfo(VYXData vyxdetail);

private:
    void merge(VYXData vyxdetail);
    // Tells the view of the rows whose claim began or ended since the last look, and looks
    // again in a second while any row is claimed: a claim ends by silence, not by an announcement.
    void reviewClaims();
    void resize();
    void emitAllChanged(int role);
    void emitRowChanged(int row);

    QList<VYXData> playerList;
    QList<quint32> shownRivals; // each row's rival as the view was last told, 0 for none
    QTimer claimWatch;
    DiscoveryRoster roster_;   // the rows of playerList by key and address
    RateLimitedLog refusalLog; // a LAN host can announce any number of keys
    UnlistedPlayers unlisted;
    qint32 tickCount = 0;
    bool unnamedTicked = false; // a ticked player had no name at the last tick change
};
