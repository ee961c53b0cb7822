#pragma once

#include <QTest>
#include <QWidget>

namespace mousegestures {

// A double click as a real mouse delivers it: press and release, then a second press
// that also arrives as a double click, then its release.
inline void doubleClick(QWidget *widget, const QPoint &point, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget, button, {}, point);
    QTest::mousePress(widget, button, {}, point);
    QTest::mouseDClick(widget, button, {}, point);
    QTest::mouseRelease(widget, button, {}, point);
}

} // namespace mousegestures
