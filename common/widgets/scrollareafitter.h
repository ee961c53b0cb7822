#pragma once

#include <QObject>

class QScrollArea;

namespace widgets {

// Keeps a resizable scroll area's page fitted to it whenever the page's layout changes (a page
// shown or hidden inside it, a text or picture changed), not only when the area is resized:
// as narrow as the area where the page fits, and scrolling only where it does not. The
// fitter is the area's child; it watches the widgets with a layout the page holds as it is made.
class ScrollAreaFitter : public QObject
{
    Q_OBJECT

public:
    explicit ScrollAreaFitter(QScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QScrollArea *area;
    bool queued = false;
};

} // namespace widgets
