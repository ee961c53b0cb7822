#pragma once

#include <QList>

class Line;
class QLabel;

namespace view {

// One player column of the failover drawing; the widgets are children of the page.
struct VYXLabel {
    QLabel *caption = nullptr;
    QLabel *picture = nullptr;
    QList<Line *> standbyLines;
    QList<Line *> primaryLines;
    bool operational = true; // which picture it shows
    int x = 0;
    int y = 0;
};

} // namespace view
