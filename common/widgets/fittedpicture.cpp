#include "fittedpicture.h"

#include <QEvent>
#include <QLabel>

namespace widgets {

FittedPicture::FittedPicture(QLabel *label) : QObject(label), label(label), picture(label->pixmap())
{
    label->setScaledContents(false);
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
