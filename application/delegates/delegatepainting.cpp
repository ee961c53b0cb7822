/*
 * Stateless drawing helpers shared by the table delegates. They work on the painter and option a
 * delegate's paint receives: loading and scaling resource pictures, recolouring text, and ringing
 * the keyboard's current cell. One helper sorts key events for check-box toggling.
 */
#include "delegatepainting.h"

#include "widgets/focusring.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

namespace delegatepainting {

QStyle *styleOf(const QStyleOptionViewItem &option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

QPixmap scaledPicture(const QString &path, int width, int height)
{
    if (path.isEmpty())
        return QPixmap();
    // The picture is stretched to exactly width x height with no smoothing; a path that loads
    // nothing gives a null pixmap, which drawLeftPixmap then skips.
    return QPixmap(path).scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

void drawLeftPixmap(QStyle *style, QPainter *painter, const QRect &area, const QPixmap &pixmap)
{
    if (pixmap.isNull())
        return;
    style->drawItemPixmap(painter, area, Qt::AlignLeft | Qt::AlignVCenter, pixmap);
}

QStyleOptionViewItem withWhiteText(const QStyleOptionViewItem &option)
{
    QStyleOptionViewItem white(option);
    // QPalette::All sets the colour in the active, inactive and disabled groups alike.
    white.palette.setColor(QPalette::All, QPalette::Text, Qt::white);
    // A selected cell is filled with the highlight and written in the highlighted-text colour.
    if (option.state & QStyle::State_Selected)
        white.palette.setColor(QPalette::All, QPalette::HighlightedText, Qt::white);
    return white;
}

void drawCurrentCellMark(QPainter *painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus))
        return;
    widgets::FocusRing::paintInside(*painter, option.rect);
}

bool isToggleKey(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Auto-repeat is refused, so holding Space toggles only once.
    return (key->key() == Qt::Key_Space || key->key() == Qt::Key_Select) && !key->isAutoRepeat();
}

} // namespace delegatepainting
