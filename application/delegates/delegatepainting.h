#pragma once

#include <QPixmap>
#include <QString>

class QEvent;
class QPainter;
class QRect;
class QStyle;
class QStyleOptionViewItem;

// Drawing steps the table delegates share, and the key that toggles their check boxes.
namespace delegatepainting {

// The style that draws for the option's widget, or the application's.
QStyle *styleOf(const QStyleOptionViewItem &option);

// The picture at `path` scaled to width x height, proportions ignored; null for an empty path.
QPixmap scaledPicture(const QString &path, int width, int height);

// Draws `pixmap` left-aligned and vertically centred in `area`; a null pixmap draws nothing.
void drawLeftPixmap(QStyle *style, QPainter *painter, const QRect &area, const QPixmap &pixmap);

// A copy of the option that writes white text, selected or not.
QStyleOptionViewItem withWhiteText(const QStyleOptionViewItem &option);

// The keyboard's current cell of a focused table, ringed with the focus ring inside the cell;
// other cells draw nothing.
void drawCurrentCellMark(QPainter *painter, const QStyleOptionViewItem &option);

// Whether the event is a key that toggles the current cell's check box (Space, Select).
bool isToggleKey(const QEvent *event);

} // namespace delegatepainting
