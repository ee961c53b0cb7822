#include "fittedpicture.h"

#include <QEvent>
#include <QLabel>

namespace widgets {

FittedPicture::FittedPicture(QLabel *label) : QObject(label), label(label), picture(label->pixmap())
{
    label->setScaledContents(false);
    // It takes the room the layout has, up to the label's limits: its fitted picture, its
    // size hint, would otherwise shrink it a little more at every fit.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    label->installEventFilter(this);
    fit();
}

bool FittedPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label && event->type() == QEvent::Resize)
        fit();
    return QObject::eventFilter(watched, event);
}

void FittedPicture::fit()
{
    const QSize room = label->contentsRect().size();
    if (picture.isNull() || room.isEmpty())
        return;
    const qreal ratio = label->devicePixelRatioF();
    QPixmap fitted = picture.scaled(room * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(ratio);
    label->setPixmap(fitted);
}

} // namespace widgets
