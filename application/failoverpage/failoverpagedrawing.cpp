/*
 * Draws and updates the failover page as child widgets of one page. Legend tables sit on the left,
 * a caption and picture for each player run along the top, and a display tile stands for each
 * pairing. Connectors run from each player to its own tile and, dotted, to the next pairing's
 * tile. drawRing and drawSinglePlayer rebuild everything from a fresh FailoverGeometry;
 * updateLinks restyles the existing widgets by index, so it needs the list in the order and length
 * last drawn. Every widget created here is deleted in clearContent, the legend redraws or the
 * destructor.
 */
#include "failoverpagedrawing.h"

#include "failoverpage/failoverpagestyle.h"
#include "view/form.h"
#include "view/line.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTableWidget>

namespace view {

using failoverpage::FailoverGeometry;
using failoverpage::LinkColour;
using failoverpage::LinkLook;
using failoverpage::PairingLook;
using failoverpage::PairingStatus;

namespace {

// This pen width is used for every connector and legend sample, and it is set again on each
// restyle.
constexpr int connectorWidth = 2;
const QString legendStyle = QStringLiteral("font: 8pt;color:rgb(255, 255,255);");

// The look both legend tables share: a plain, inert list without grid, headers or scrolling.
QTableWidget *newLegendTable(int rows, int columns, QWidget *page, QRect area)
{
    // The table is a child of the page, so it appears on it. This class still deletes it itself
    // before each redraw of that legend.
    auto *table = new QTableWidget(rows, columns, page);
    table->setGeometry(area);
    table->setShowGrid(false);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setFrameShape(QFrame::NoFrame);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // Disabled so that the legend takes no input.
    table->setEnabled(false);
    table->setAutoScroll(false);
    table->setStyleSheet(legendStyle);
    // Rows 0 and 2 stay hidden; callers put the title in row 1 and the entries from row 3 on.
    table->hideRow(0);
    table->hideRow(2);
    return table;
}

QTableWidgetItem *centredItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

FailoverPageDrawing::FailoverPageDrawing(QStackedWidget *stack, QWidget *page, QList<QWidget *> keptPages,
                                         bool withLedLegend, QPixmap activePicture, QPixmap inactivePicture)
    : stack(stack),
      page(page),
      keptPages(std::move(keptPages)),
      withLedLegend(withLedLegend),
      activePicture(std::move(activePicture)),
      inactivePicture(std::move(inactivePicture))
{
}

FailoverPageDrawing::~FailoverPageDrawing()
{
    // clearContent does not touch the legends, because each legend redraw replaces its own table;
    // here they are freed for good.
    clearContent();
    delete linkLegend;
    delete ledLegend;
}

QColor FailoverPageDrawing::linkColour(LinkColour colour)
{
    switch (colour) {
    case LinkColour::Primary: return failoverpage::primaryLinkColour;
    case LinkColour::Failover: return failoverpage::failoverLinkColour;
    case LinkColour::Standby: return failoverpage::standbyLinkColour;
    // Inactive breaks out to the return below, which also catches any value outside the enum.
    case LinkColour::Inactive: break;
    }
    return failoverpage::inactiveLinkColour;
}

void FailoverPageDrawing::clearContent()
{
    // Forgetting the single-player look makes the next drawSinglePlayer redraw even with the same
    // arguments.
    aloneShown.reset();
    for (const VYXLabel &player : std::as_const(playerList)) {
        delete player.caption;
        delete player.picture;
        qDeleteAll(player.standbyLines);
        qDeleteAll(player.primaryLines);
    }
    playerList.clear();
    for (const DisplayLabel &display : std::as_const(displayList))
        delete display.tile;
    displayList.clear();
}

void FailoverPageDrawing::drawRing(const QList<PairingStatus> &pairings)
{
    // A request made while a pass runs is ignored. The rollback clears the flag on every return.
    if (passRunning || pairings.isEmpty())
        return;
    const QScopedValueRollback<bool> running(passRunning, true);

    // The ring replaces whatever was drawn before, a single-player drawing included.
    clearContent();
    showPageUnlessKept();
    const int count = static_cast<int>(pairings.size());
    layout = FailoverGeometry::forRing(page->size(), count, withLedLegend);
    if (passLog.admit(QStringLiteral("failover page drawing")))
        qInfo("playfailover display vyx paired Height :: [%d], Width :: [%d]", page->height() - FailoverGeometry::gap,
              page->width() - FailoverGeometry::gap);
    // Legends must be drawn before the players, because firstPlayerX reads their widths.
    drawLegends();

    const int firstX = firstPlayerX();
    for (int i = 0; i < count; ++i) {
        const QPoint player = layout.playerOrigin(i, firstX);
        // Every player is drawn operational here; only updateLinks applies the real statuses.
        drawVyxLabel(true, failoverpage::dottedAddress(pairings[i].address) + QStringLiteral("\n[Operational]"),
                     player.x(), player.y());
        const QPoint tile = layout.tileOrigin(i);
        drawDisplayLabel(failoverpage::tileText(pairings[i].address), tile.x(), tile.y());
    }
    // Connectors use the players and tiles just appended, matched by index.
    drawPairedLines(pairings);
}

void FailoverPageDrawing::showPageUnlessKept()
{
    if (!keptPages.contains(stack->currentWidget()))
        stack->setCurrentWidget(page);
}

void FailoverPageDrawing::drawPairedLines(const QList<PairingStatus> &pairings)
{
    const qsizetype count = pairings.size();
    // Connectors are paired by index, so nothing is drawn unless there is exactly one player and
    // one tile per pairing.
    if (count == 0 || displayList.size() != count || playerList.size() != count)
        return;
    for (qsizetype i = 0; i < count; ++i) {
        VYXLabel &player = playerList[i];
        const DisplayLabel &own = displayList[i];
        // The standby connector goes to the next pairing's tile, the last wrapping to the first.
        // For example, with 3 pairings, player 2's standby connector goes to tile 0.
        const DisplayLabel &next = displayList[(i + 1) % count];
        const QPoint origin(player.x, player.y);
        const QString address = failoverpage::dottedAddress(pairings[i].address);
        player.primaryLines.append(drawConnector(layout.primaryStart(origin), layout.primaryEnd(QPoint(own.x, own.y)),
                                                 LinkLook{Qt::SolidLine, LinkColour::Primary}, address));
        player.standbyLines.append(drawConnector(layout.standbyStart(origin), layout.standbyEnd(QPoint(next.x, next.y)),
                                                 LinkLook{Qt::DotLine, LinkColour::Standby}, QString()));
    }
}

void FailoverPageDrawing::updateLinks(const QList<PairingStatus> &pairings, const QString &ownKey)
{
    // Looks are applied by index, so a list whose length differs from the drawn players is
    // ignored.
    if (pairings.isEmpty() || playerList.size() != pairings.size())
        return;
    const QList<PairingLook> looks = failoverpage::linkStates(pairings, ownKey);
    for (int i = 0; i < looks.size(); ++i)
        applyLook(i, looks[i]);
}

void FailoverPageDrawing::applyLook(int index, const PairingLook &look)
{
    VYXLabel &player = playerList[index];
    // An unset link look leaves those connectors as they are.
    const auto restyle = [](const QList<Line *> &lines, const std::optional<LinkLook> &linkLook) {
        if (!linkLook)
            return;
        for (Line *line : lines) {
            line->setWidth(connectorWidth);
            line->setStyle(linkLook->style);
            line->setColor(linkColour(linkLook->colour));
            line->setTextVisibility(true);
        }
    };
    restyle(player.primaryLines, look.primary);
    restyle(player.standbyLines, look.standby);
    if (look.primaryCaption) {
        for (Line *line : std::as_const(player.primaryLines))
            line->setText(*look.primaryCaption);
    }
    if (look.caption)
        player.caption->setText(*look.caption);
    // A picture or tile set again repaints even when it is the same: only changes are set.
    if (look.operational && *look.operational != player.operational)
        showPlayerPicture(player, *look.operational);
    // The index check guards against a tile list shorter than the players.
    if (look.tileText && index < displayList.size())
        showTile(displayList[index], *look.tileText);
}

void FailoverPageDrawing::drawSinglePlayer(quint32 ownAddress, bool up)
{
    // The window asks again on every network tick.
    const AloneLook wanted{ownAddress, up, page->size()};
    // With the same address, state and page size as last drawn, nothing would change, so the
    // existing widgets are kept.
    if (aloneShown == wanted)
        return;
    clearContent();
    aloneShown = wanted;
    // The legends are drawn with this layout before firstPlayerX reads their widths.
    layout = FailoverGeometry::forSinglePlayer(page->size(), withLedLegend);
    drawLegends();

    const QString address = failoverpage::dottedAddress(ownAddress);
    const int x = firstPlayerX();
    // The tile must fit between the page's left edge and the player column.
    layout.fitTileLeftOf(x);
    // The tile starts one gap below the LED legend when it is shown, otherwise below the two
    // picture rows. For example, pictureHeight 80 gives legendHeight 180 and tileY 200, or 10 +
    // 160 + 10 = 180 without the LED legend.
    const int tileY = (withLedLegend ? FailoverGeometry::gap + layout.legendHeight()
                                     : FailoverGeometry::gap + 2 * layout.pictureHeight)
                      + FailoverGeometry::gap;
    // The tile's right edge sits one gap left of the player column.
    const int tileX = x - layout.displayWidth - FailoverGeometry::gap;
    drawVyxLabel(up,
                 QStringLiteral("[This System]\n") + address
                     + (up ? QStringLiteral("\n[Operational]") : QStringLiteral("\n[Not Connected]")),
                 x, 0);
    drawDisplayLabel(failoverpage::tileText(ownAddress), tileX, tileY);
    const LinkLook look = up ? LinkLook{Qt::SolidLine, LinkColour::Primary}
                             : LinkLook{Qt::DotLine, LinkColour::Inactive};
    // The connector is kept with the player just appended, so that applyLook finds it at index 0.
    playerList.last().primaryLines.append(
        drawConnector(layout.primaryStart(QPoint(x, 0)), layout.primaryEnd(QPoint(tileX, tileY)), look, address));
}

void FailoverPageDrawing::drawLegends()
{
    drawLinkLegend();
    if (withLedLegend)
        drawLedLegend();
}

void FailoverPageDrawing::drawLinkLegend()
{
    // Each drawing makes a fresh table sized for the new layout, so the old one goes first.
    delete linkLegend;
    const int width = layout.columnWidth;
    const int height = layout.legendHeight();
    linkLegend = newLegendTable(7, 2, page, QRect(FailoverGeometry::gap, 0, width, height));
    linkLegend->setMinimumSize(width, height);
    linkLegend->setColumnWidth(0, width / 2);
    linkLegend->setColumnWidth(1, width / 2);
    linkLegend->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The title spans both columns.
    linkLegend->setSpan(1, 0, 1, 2);
    linkLegend->setItem(1, 0, centredItem(QStringLiteral("System Link")));

    const struct {
        const char *name;
        LinkLook look;
    } rows[] = {
        {"Primary", {Qt::SolidLine, LinkColour::Primary}},
        {"Failover", {Qt::SolidLine, LinkColour::Failover}},
        {"Standby", {Qt::DotLine, LinkColour::Standby}},
        {"Inactive", {Qt::DotLine, LinkColour::Inactive}},
    };
    // Samples run at half the height of row 1, measured before the rows are resized to their
    // contents.
    const int middle = linkLegend->rowHeight(1) / 2;
    int row = 3;
    for (const auto &entry : rows) {
        linkLegend->setItem(row, 0, new QTableWidgetItem(QString::fromLatin1(entry.name)));
        // Each sample Line sits in a margin-free cell widget, which the table takes over once it
        // is set.
        auto *cell = new QWidget;
        auto *cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        auto *sample = new Line(cell, false, false);
        sample->setpoints(QPoint(0, middle), QPoint(width / 2, middle));
        sample->setColor(linkColour(entry.look.colour));
        sample->setStyle(entry.look.style);
        sample->setWidth(connectorWidth);
        cellLayout->addWidget(sample);
        linkLegend->setCellWidget(row, 1, cell);
        ++row;
    }
    linkLegend->resizeColumnsToContents();
    linkLegend->resizeRowsToContents();
    linkLegend->show();
}

void FailoverPageDrawing::drawLedLegend()
{
    delete ledLegend;
    const int width = layout.columnWidth;
    // The LED legend sits right of the link legend, one gap apart. For example, columnWidth 240
    // puts it at x = 260.
    ledLegend = newLegendTable(6, 1, page, QRect(width + 2 * FailoverGeometry::gap, 0, width, layout.legendHeight()));
    ledLegend->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ledLegend->setColumnWidth(0, width);
    ledLegend->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ledLegend->setFocusPolicy(Qt::NoFocus);
    ledLegend->setGridStyle(Qt::NoPen);
    ledLegend->setWordWrap(true);
    ledLegend->setItem(1, 0, centredItem(QStringLiteral("LED Player Failover Status")));
    const struct {
        const char *icon;
        const char *text;
    } rows[] = {
        {":/resources/vesk-images/LED/Rectangle_Green_64x64.png", "Normal Operation"},
        {":/resources/vesk-images/LED/Rectangle_Yellow_64x64.png", "Lost heartbeat from partner VYX"},
        {":/resources/vesk-images/LED/Rectangle_Red_64x64.png", "Cannot transmit heartbeat to partner VYX"},
    };
    int row = 3;
    for (const auto &entry : rows) {
        // The table is disabled; its icons keep their colours, which are the point of the legend.
        const QPixmap led(QString::fromLatin1(entry.icon));
        QIcon icon(led);
        // The same pixmap is registered for the Disabled mode too, so Qt draws it as it is rather
        // than greyed.
        icon.addPixmap(led, QIcon::Disabled);
        ledLegend->setItem(row++, 0, new QTableWidgetItem(icon, QString::fromLatin1(entry.text)));
    }
    ledLegend->show();
}

int FailoverPageDrawing::firstPlayerX() const
{
    // This reads the live legend widths, so the legends must exist first. The LED width counts
    // only when that legend is shown.
    return FailoverGeometry::firstPlayerX(linkLegend->width(), withLedLegend ? ledLegend->width() : 0, withLedLegend);
}

void FailoverPageDrawing::drawVyxLabel(bool operational, const QString &text, int x, int y)
{
    VYXLabel player;
    player.x = x;
    player.y = y;
    // The caption fills the top band, one picture high, with its text at the bottom; the picture
    // takes the band below it.
    player.caption = new QLabel(text, page);
    player.caption->setGeometry(x, y, layout.columnWidth, layout.pictureHeight);
    player.caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    player.caption->setStyleSheet(QStringLiteral("color:rgb(255,255,255);font: 8pt \"Segoe UI Reg\";"));
    player.picture = new QLabel(page);
    player.picture->setGeometry(x, y + layout.pictureHeight, layout.columnWidth, layout.pictureHeight);
    showPlayerPicture(player, operational);
    player.caption->show();
    player.picture->show();
    // Players are appended in call order, which is the index that drawPairedLines, updateLinks and
    // applyLook use.
    playerList.append(player);
}

void FailoverPageDrawing::drawDisplayLabel(const QString &text, int x, int y)
{
    DisplayLabel display;
    display.x = x;
    display.y = y;
    display.tile = new Form(page);
    // The tile's size follows the current layout, and showTile draws its image at the same size.
    display.tile->setGeometry(x, y, layout.displayWidth, layout.rowHeight);
    showTile(display, text);
    display.tile->show();
    displayList.append(display);
}

Line *FailoverPageDrawing::drawConnector(QPoint from, QPoint to, LinkLook look, const QString &caption)
{
    auto *line = new Line(page, true, false);
    // The points are in the page's coordinates; the widget covers the connector alone.
    line->keepToDrawing(QPoint(0, 0));
    line->raise();
    line->setpoints(from, to);
    line->setColor(linkColour(look.colour));
    line->setStyle(look.style);
    line->setWidth(connectorWidth);
    line->setTextVisibility(true);
    line->setText(caption);
    line->show();
    return line;
}

void FailoverPageDrawing::showPlayerPicture(VYXLabel &player, bool operational) const
{
    player.picture->setPixmap(playerPicture(operational));
    // The shown state is recorded so that applyLook can skip unchanged pictures.
    player.operational = operational;
}

void FailoverPageDrawing::showTile(DisplayLabel &display, const QString &text) const
{
    // Unchanged text skips the tile's image rebuild and repaint.
    if (display.text == text)
        return;
    display.tile->pubSetTVDisplayImage(text, layout.rowHeight, layout.displayWidth);
    display.text = text;
}

QPixmap FailoverPageDrawing::playerPicture(bool operational) const
{
    // An empty layout gives an empty pixmap rather than scaling to a zero size.
    if (layout.columnWidth <= 0 || layout.pictureHeight <= 0)
        return QPixmap();
    // The picture is scaled to the column box, ignoring its aspect ratio, each time it is shown.
    return (operational ? activePicture : inactivePicture)
        .scaled(layout.columnWidth, layout.pictureHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace view
