/*
 * Builds the topology diagram by computing a TopologyGeometry for the view's content size, placing
 * caption, picture and tile widgets over the viewport, and adding the link lines to a fresh scene.
 * draw is the entry point: it clears the previous draw, replaces the scene, records the request in
 * `last`, and filters the view's events so that a resize redraws it. An animated link grows in two
 * steps: animate grows the vertical line, and its finished signal calls the mode's slot, which
 * grows the horizontals of every record in that mode. primaryDrawn_ and secondaryDrawn_ survive
 * clear, so players animated earlier keep standing links until forgetDrawnPlayers is called.
 */
#include "topologydrawing.h"

#include "form.h"
#include "lineitem.h"

#include "wizard/walknotice.h"
#include "wizard/wizardwalk.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPixmap>
#include <QPropertyAnimation>

namespace {

// Used for unmarked players; markedPlayerPicture replaces it wherever the marked predicate holds.
const QString playerPicture = QStringLiteral(
    ":/Application_Phase3/resources/vesk-images/VYX/VYX40QRM-darkGray-green2.png");
const QString markedPlayerPicture = QStringLiteral(
    ":/Application_Phase3/resources/vesk-images/VYX/VYX40QRM-darkGray-red2.png");
// smallestView measures captions with this font and size, which match the caption label's style
// sheet.
const QString captionFont = QStringLiteral("Segoe UI Reg");
constexpr int captionPoints = 8;
// Around a caption, so its letters do not touch the edge of its column or tile.
constexpr int captionPadding = 4;
constexpr int portConfigState = 1;
constexpr int bothPorts = 3;

} // namespace

TopologyDrawing::TopologyDrawing(WizardWalk &walk, WalkNotice &notice, QObject *parent)
    : QObject(parent), walk(walk), notice(notice)
{
}

TopologyDrawing::~TopologyDrawing()
{
    // The labels and tiles are children of the view rather than of this object, so clear has to
    // delete them, together with the animated lines.
    clear();
}

QSize TopologyDrawing::smallestView(const QWidget *view, const QList<VYXData> &players)
{
    // QFontMetrics::boundingRect with an empty rect and no flags gives the text's natural size,
    // which includes multi-line captions.
    const QFontMetrics metrics(QFont(captionFont, captionPoints), view);
    QSize caption;
    for (const VYXData &player : players)
        caption = caption.expandedTo(metrics.boundingRect(QRect(), 0, player.topologyLabel).size());
    // Example: a widest caption of 60x14 becomes 68x22 with 4 of padding on each side.
    caption += QSize(2 * captionPadding, 2 * captionPadding);
    return TopologyGeometry::smallestView(int(players.size()), caption);
}

void TopologyDrawing::forgetDrawnPlayers()
{
    // Only these lists survive clear; emptying them means no player gets a standing link until it
    // has been animated again.
    primaryDrawn_.clear();
    secondaryDrawn_.clear();
}

void TopologyDrawing::clear()
{
    clearContent();
    clearAnimationObject();
}

void TopologyDrawing::clearContent()
{
    // A QPointer becomes null when the view has already deleted its widget, and deleting null does
    // nothing.
    for (const VYXLabel &label : std::as_const(labels_)) {
        delete label.caption;
        delete label.picture;
    }
    labels_.clear();
    for (const DisplayLabel &tile : std::as_const(tiles_))
        delete tile.tile;
    tiles_.clear();
}

void TopologyDrawing::clearAnimationObject()
{
    // A deleted line takes its running animation with it, before it could finish.
    for (const animationStruct &record : std::as_const(primaryAnimations))
        delete record.line;
    for (const animationStruct &record : std::as_const(secondaryAnimations))
        delete record.line;
    primaryAnimations.clear();
    secondaryAnimations.clear();
    primaryCoordinates_.clear();
    secondaryCoordinates_.clear();
}

void TopologyDrawing::replaceScene(QGraphicsView *view)
{
    // The old scene is deleted only after the view holds the new one, so the view never points at
    // a deleted scene; a scene already deleted with its own view leaves previous null.
    QGraphicsScene *previous = scene_;
    scene_ = new QGraphicsScene(view);
    view->setScene(scene_);
    delete previous;
    // The drawing is laid out to fit the view: it never scrolls, and a point of the scene
    // is the same point of the viewport, where the labels and tiles lie.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->resetTransform();
    // Fixing the scene rect to the content size keeps the view from re-centring the lines'
    // bounding box, which would shift the lines against the widgets.
    scene_->setSceneRect(QRectF(QPointF(0, 0), view->contentsRect().size()));
}

void TopologyDrawing::draw(QGraphicsView *view, Mode mode, const QList<VYXData> &players)
{
    const int n = int(players.size());
    // An empty list returns before clear, so the previous diagram and its resize watch stay as
    // they are.
    if (n == 0)
        return;
    // The viewport's place in the view, without scroll bars; unlike the viewport itself
    // it has its size as soon as the view has.
    const QSize area = view->contentsRect().size();
    const TopologyGeometry geometry(area.width(), area.height(), n);
    clear();
    replaceScene(view);
    // Laid out again when the view gets another size, as when its page is first shown.
    last = {view, mode, players, area};
    // A filter left on an earlier view stays installed, but eventFilter ignores every view except
    // last.view.
    view->installEventFilter(this);

    for (int i = 0; i < n; ++i) {
        // Both link lists are computed in every mode, because the summary draws all of them.
        primaryCoordinates_.append(geometry.primaryLink(i));
        secondaryCoordinates_.append(geometry.secondaryLink(i));
        addPlayer(view, geometry, i, players.at(i));
    }

    switch (mode) {
    case Mode::Primary:
        drawLinks(players, primaryCoordinates_, primaryDrawn_, primaryAnimations, Qt::SolidLine,
                  &TopologyDrawing::priLineAnimationFinished);
        break;
    case Mode::Secondary:
        drawLinks(players, secondaryCoordinates_, secondaryDrawn_, secondaryAnimations, Qt::DotLine,
                  &TopologyDrawing::secLineAnimationFinished);
        // Only the Secondary mode updates the notice.
        showEdid2Notice();
        break;
    case Mode::Summary: showSummaryPage(); break;
    }
}

bool TopologyDrawing::eventFilter(QObject *watched, QEvent *event)
{
    // A resize redraws only when the content size differs from the recorded one, so repeated
    // resize events at one size rebuild nothing.
    if (event->type() == QEvent::Resize && last.view && watched == last.view
        && last.view->contentsRect().size() != last.area)
        draw(last.view, last.mode, QList<VYXData>(last.players)); // a copy: the draw replaces `last`
    // The event is passed on and never consumed, so the view still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void TopologyDrawing::addPlayer(QGraphicsView *view, const TopologyGeometry &geometry, int i, const VYXData &player)
{
    // Example: a 420x300 content area with 3 players gives w = (400 - 40) / 4 = 90 and t = 30; d =
    // (280 - 60 - 10) / 4 = 52, and since 90 < 104 the tile becomes 90x45; column 0 starts at x 10
    // + 10 + 90 = 110.
    const int w = geometry.playerWidth();
    const int t = geometry.pictureHeight();
    const int x = geometry.columnX(i);
    // The labels and tiles are the view's children, placed over its viewport.
    const QPoint viewport = view->contentsRect().topLeft();

    VYXLabel label;
    label.caption = new QLabel(view);
    label.caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    label.caption->setText(player.topologyLabel);
    // The caption fills the row above the picture, with its text aligned to the bottom so it sits
    // just over the picture.
    label.caption->setGeometry(QRect(viewport + QPoint(x, geometry.captionY()), QSize(w, t)));
    label.caption->setStyleSheet(QStringLiteral("color:rgb(255,255,245);font: 8pt \"Segoe UI Reg\";"));
    label.caption->show();

    label.picture = new QLabel(view);
    label.picture->setGeometry(QRect(viewport + QPoint(x, geometry.pictureY()), QSize(w, t)));
    // A zero or negative size gets no pixmap and leaves an empty label.
    if (w > 0 && t > 0) {
        // Scaled to the device pixels it covers, so it stays sharp at any scale.
        const qreal ratio = label.picture->devicePixelRatioF();
        // Example: at ratio 2, a 90x30 label gets a 180x60 pixmap, which is drawn back at 90x30
        // logical pixels.
        QPixmap picture = QPixmap(marked(player) ? markedPlayerPicture : playerPicture)
                              .scaled(QSize(w, t) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        picture.setDevicePixelRatio(ratio);
        label.picture->setPixmap(picture);
    }
    label.picture->setStyleSheet(QStringLiteral("background-color:transparent;font: 8pt \"Segoe UI Reg\";"));
    label.picture->show();
    labels_.append(label);

    DisplayLabel tile;
    tile.tile = new Form(view);
    tile.tile->setGeometry(QRect(viewport + QPoint(geometry.tileX(), geometry.tileY(i)),
                                 QSize(geometry.tileWidth(), geometry.tileHeight())));
    tile.tile->pubSetTVDisplayImage(player.topologyLabel, geometry.tileHeight(), geometry.tileWidth());
    tiles_.append(tile);
    tile.tile->show();
}

void TopologyDrawing::drawLinks(const QList<VYXData> &players, const QList<AnimationCoordinates> &coordinates,
                                QList<VYXData> &drawn, QList<animationStruct> &animations, Qt::PenStyle style,
                                void (TopologyDrawing::*finished)())
{
    // One copy of the current player is taken, and every player in the list is compared against
    // it.
    const VYXData current = walk.currentPlayer();
    for (int i = 0; i < players.size(); ++i) {
        const VYXData &player = players.at(i);
        // The current player animates only while its ports are unconfigured; after that it is
        // handled like any other player and stands only if it was drawn before.
        if (player == current && !player.portsconfigured()) {
            // The player is recorded once, so a redraw at another size keeps its link.
            if (!drawn.contains(player))
                drawn.append(player);
            animate(coordinates.at(i), style, animations, finished);
        } else if (drawn.contains(player)) {
            drawStatic(coordinates.at(i), style);
        }
    }
}

QPen TopologyDrawing::linkPen(Qt::PenStyle style)
{
    // FlatCap ends each line exactly at its end points, so the vertical and horizontal parts meet
    // without overshoot.
    return QPen(QBrush(Qt::white), 2, style, Qt::FlatCap, Qt::RoundJoin);
}

LineItem *TopologyDrawing::addLine(const QLineF &line, const QPointF &position, const QPen &pen)
{
    auto *item = new LineItem(line);
    item->setPen(pen);
    // Lines start at their local origin and are placed by setPos, so animating an end point
    // changes only the line's length.
    item->setPos(position);
    scene_->addItem(item);
    return item;
}

void TopologyDrawing::drawStatic(const AnimationCoordinates &link, Qt::PenStyle style)
{
    const QPen pen = linkPen(style);
    addLine(QLineF(0, 0, 0, link.linkY - link.topY), QPointF(link.linkX, link.topY), pen);
    addLine(QLineF(0, 0, link.linkX - link.tileEdgeX, 0), QPointF(link.tileEdgeX, link.linkY), pen);
}

void TopologyDrawing::animate(const AnimationCoordinates &link, Qt::PenStyle style, QList<animationStruct> &animations,
                              void (TopologyDrawing::*finished)())
{
    const int verticalLength = link.linkY - link.topY;
    LineItem *line = addLine(QLineF(0, 0, 0, 0), QPointF(link.linkX, link.topY), linkPen(style));
    // Only p2 moves, from the origin down to the foot; p1 stays at the picture's bottom edge.
    auto *growth = new QPropertyAnimation(line, "p2", line);
    growth->setDuration(lineMs);
    growth->setStartValue(QPointF(0, 0));
    growth->setEndValue(QPointF(0, verticalLength));
    // Each finished vertical calls the mode's slot, which grows the horizontals of every record in
    // that mode's list.
    connect(growth, &QPropertyAnimation::finished, this, finished, Qt::AutoConnection);
    growth->start(QAbstractAnimation::DeleteWhenStopped);
    // The record holds a QPointer, so growHorizontals skips a line that a later clear has deleted.
    animations.append({line, verticalLength, link.tileEdgeX - link.linkX});
}

void TopologyDrawing::growHorizontals(const QList<animationStruct> &animations)
{
    for (const animationStruct &record : animations) {
        // A line deleted by clear leaves a null QPointer here.
        if (!record.line)
            continue;
        // The horizontal starts at the vertical's foot and moves p1 by the negative
        // horizontalLength, leftwards to the tile edge, with the same pen so a dotted link stays
        // dotted.
        LineItem *line = addLine(QLineF(0, 0, 0, 0), record.line->pos() + QPointF(0, record.verticalLength),
                                 record.line->pen());
        auto *growth = new QPropertyAnimation(line, "p1", line);
        growth->setDuration(lineMs);
        growth->setStartValue(QPointF(0, 0));
        growth->setEndValue(QPointF(record.horizontalLength, 0));
        // These horizontals are not recorded; they belong to the scene and are deleted along with
        // it by the next draw.
        growth->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void TopologyDrawing::priLineAnimationFinished()
{
    growHorizontals(primaryAnimations);
}

void TopologyDrawing::secLineAnimationFinished()
{
    growHorizontals(secondaryAnimations);
}

void TopologyDrawing::showSummaryPage()
{
    // The summary draws every player's primary and secondary links, whether or not they were
    // animated.
    for (const AnimationCoordinates &link : std::as_const(primaryCoordinates_))
        drawStatic(link, Qt::SolidLine);
    for (const AnimationCoordinates &link : std::as_const(secondaryCoordinates_))
        drawStatic(link, Qt::DotLine);
}

void TopologyDrawing::showEdid2Notice()
{
    const VYXData &current = walk.currentPlayer();
    // Unless both conditions hold, the notice is left exactly as it was.
    if (current.configState != portConfigState || walk.currentState() != WizardState::Edid2)
        return;
    // A port value equal to bothPorts shows the notice, and any other value hides it.
    if (current.getPorts() == bothPorts)
        notice.showNotice(QStringLiteral("InCorrect Connections.\n Follow the animations"));
    else
        notice.hideNotice();
}
