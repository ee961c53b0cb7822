#pragma once

#include "form.h"
#include "lineitem.h"
#include "topologygeometry.h"

#include "data/vyxdata.h"

#include <QGraphicsScene>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QSize>

#include <functional>

class QGraphicsView;
class WalkNotice;
class WizardWalk;

// The wizard's topology diagram: one column of display tiles, one row of players, and per
// player a solid primary link to its own display and a dotted secondary link from the
// player before it in the ring. Every draw rebuilds the whole diagram in the view it is
// given (deleting the previous one, whatever view it was in); on the primary and failover
// pages the current player's link grows from the player to its display. The last draw is
// laid out again whenever its view gets another size: a page's view is drawn as the page
// is switched to, before the page's layout gave the view its size.
class TopologyDrawing : public QObject
{
    Q_OBJECT

public:
    enum class Mode { Primary = 1, Secondary = 2, Summary = 3 };

    // The caption and picture labels of one player (children of the view, which may go first).
    struct VYXLabel {
        QPointer<QLabel> caption;
        QPointer<QLabel> picture;
    };
    // The display tile of one player.
    struct DisplayLabel {
        QPointer<Form> tile;
    };
    // One animated link: its vertical line and the lengths of its two parts.
    struct animationStruct {
        QPointer<LineItem> line; // goes with its scene
        int verticalLength = 0;
        int horizontalLength = 0; // tile edge x - link x, negative
    };

    static constexpr int lineMs = 500;

    TopologyDrawing(WizardWalk &walk, WalkNotice &notice, QObject *parent = nullptr);
    ~TopologyDrawing() override;

    // Whether a player is drawn with its LED red rather than green: silent, or it did not
    // store its part of the run.
    using Marked = std::function<bool(const VYXData &)>;
    void markPlayersWhere(Marked marked) { this->marked = std::move(marked); }

    // Draws the players into the view; an empty list leaves the previous diagram.
    void draw(QGraphicsView *view, Mode mode, const QList<VYXData> &players);
    // The smallest view in which every caption of the players' drawing is whole.
    static QSize smallestView(const QWidget *view, const QList<VYXData> &players);
    // The players whose links were animated are forgotten (the discovery entry).
    void forgetDrawnPlayers();
    // Deletes every label, tile, animated line and record of the last draw.
    void clear();

    // The last draw, as it stands.
    QGraphicsScene *scene() const { return scene_; }
    const QList<VYXLabel> &labels() const { return labels_; }
    const QList<DisplayLabel> &tiles() const { return tiles_; }
    const QList<AnimationCoordinates> &primaryCoordinates() const { return primaryCoordinates_; }
    const QList<AnimationCoordinates> &secondaryCoordinates() const { return secondaryCoordinates_; }
    const QList<VYXData> &primaryDrawn() const { return primaryDrawn_; }
    const QList<VYXData> &secondaryDrawn() const { return secondaryDrawn_; }

public Q_SLOTS:
    void priLineAnimationFinished();
    void secLineAnimationFinished();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the last draw drew, and the size of the viewport it was laid out for.
    struct LastDraw {
        QPointer<QGraphicsView> view;
        Mode mode = Mode::Primary;
        QList<VYXData> players;
        QSize area;
    };

    void clearContent();
    void clearAnimationObject();
    void replaceScene(QGraphicsView *view);
    void addPlayer(QGraphicsView *view, const TopologyGeometry &geometry, int i, const VYXData &player);
    // The links of one mode: the current player's grows, the drawn ones stand.
    void drawLinks(const QList<VYXData> &players, const QList<AnimationCoordinates> &coordinates, QList<VYXData> &drawn,
                   QList<animationStruct> &animations, Qt::PenStyle style, void (TopologyDrawing::*finished)());
    void drawStatic(const AnimationCoordinates &link, Qt::PenStyle style);
    void animate(const AnimationCoordinates &link, Qt::PenStyle style, QList<animationStruct> &animations,
                 void (TopologyDrawing::*finished)());
    void growHorizontals(const QList<animationStruct> &animations);
    void showSummaryPage();
    void showEdid2Notice();
    LineItem *addLine(const QLineF &line, const QPointF &position, const QPen &pen);
    static QPen linkPen(Qt::PenStyle style);

    WizardWalk &walk;
    WalkNotice &notice;
    QPointer<QGraphicsScene> scene_; // owned by the view it was made for, deleted by the next draw
    QList<VYXLabel> labels_;
    QList<DisplayLabel> tiles_;
    QList<AnimationCoordinates> primaryCoordinates_;
    QList<AnimationCoordinates> secondaryCoordinates_;
    QList<animationStruct> primaryAnimations;
    QList<animationStruct> secondaryAnimations;
    QList<VYXData> primaryDrawn_;
    QList<VYXData> secondaryDrawn_;
    LastDraw last;
    Marked marked = [](const VYXData &) { return false; };
};
