#include "elidingcombobox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

void ElidingComboBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    // As QComboBox paints itself, with the entry's text fitted to the edit field. A style sheet
    // writes the text a few pixels inside the field: a character's width is left for that.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const QFontMetrics metrics = fontMetrics();
    option.currentText = metrics.elidedText(option.currentText, Qt::ElideRight,
                                            field.width() - metrics.averageCharWidth());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
