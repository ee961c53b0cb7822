#pragma once

#include "failoverpage/displaylabel.h"
#include "failoverpage/failovergeometry.h"
#include "failoverpage/failoverlinkstates.h"
#include "failoverpage/vyxlabel.h"
#include "logger/ratelimitedlog.h"

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>

#include <optional>

class Line;
class QStackedWidget;
class QTableWidget;
class QWidget;

namespace view {

// Draws the failover ring on the failover page as child widgets (player captions and pictures,
// display tiles, connectors, two legends) and recolours them from the pairing statuses. Owns
// every widget it creates; each drawing deletes the previous one, so the page's child count
// stays the same from pass to pass. GUI thread only.
class FailoverPageDrawing
{
public:
    // `keptPages`: pages of `stack` that a drawing pass never hides (the instructions the person
    // at the player is following, the failover-off page).
    // The pictures are those of an operational and of a silent player.
    FailoverPageDrawing(QStackedWidget *stack, QWidget *page, QList<QWidget *> keptPages, bool withLedLegend,
                        QPixmap activePicture, QPixmap inactivePicture);
    ~FailoverPageDrawing();
    FailoverPageDrawing(const FailoverPageDrawing &) = delete;
    FailoverPageDrawing &operator=(const FailoverPageDrawing &) = delete;

    // True while a pass runs: showing the page inside a pass delivers its pending resize, whose
    // redraw must not start a second pass inside the first.
    bool isPassRunning() const { return passRunning; }

    // A full pass over `pairings`, the own pairing first.
    void drawRing(const QList<failoverpage::PairingStatus> &pairings);
    // Recolours the ring drawn last from the statuses; skipped unless the counts match.
    void updateLinks(const QList<failoverpage::PairingStatus> &pairings, const QString &ownKey);
    // This player alone with its display, up or off the network. Nothing is drawn again while
    // the page shows just that.
    void drawSinglePlayer(quint32 ownAddress, bool up);
    // Deletes the players, tiles and connectors of the last drawing (the legends stay until the next).
    void clearContent();

    const QList<VYXLabel> &players() const { return playerList; }
    const QList<DisplayLabel> &displays() const { return displayList; }
    const failoverpage::FailoverGeometry &geometry() const { return layout; }

    static QColor linkColour(failoverpage::LinkColour colour);

private:
    // What a drawing of the player alone shows.
    struct AloneLook {
        quint32 address = 0;
        bool up = false;
        QSize pageSize;

        bool operator==(const AloneLook &other) const
        {
            return address == other.address && up == other.up && pageSize == other.pageSize;
        }
    };

    void showPageUnlessKept();
    void drawLegends();
    void drawLinkLegend();
    void drawLedLegend();
    int firstPlayerX() const;
    void drawVyxLabel(bool operational, const QString &text, int x, int y);
    void drawDisplayLabel(const QString &text, int x, int y);
    void drawPairedLines(const QList<failoverpage::PairingStatus> &pairings);
    Line *drawConnector(QPoint from, QPoint to, failoverpage::LinkLook look, const QString &caption);
    void applyLook(int index, const failoverpage::PairingLook &look);
    void showPlayerPicture(VYXLabel &player, bool operational) const;
    void showTile(DisplayLabel &display, const QString &text) const;
    QPixmap playerPicture(bool operational) const;

    QStackedWidget *stack;
    QWidget *page;
    QList<QWidget *> keptPages;
    bool withLedLegend;
    bool passRunning = false;

    QPixmap activePicture;
    QPixmap inactivePicture;
    failoverpage::FailoverGeometry layout;
    QList<VYXLabel> playerList;
    QList<DisplayLabel> displayList;
    QTableWidget *linkLegend = nullptr;
    QTableWidget *ledLegend = nullptr;
    std::optional<AloneLook> aloneShown;
    // Passes follow the device list, which a LAN host can change many times a second.
    RateLimitedLog passLog{RateLimitedLog::defaultInterval, &std::chrono::steady_clock::now,
                           QStringLiteral("Left out %1 more lines about [%2] in the last %3 s")};
};

} // namespace view
