#pragma once

#include <QString>

class Form;

namespace view {

// One display tile of the failover drawing; the tile is a child of the page.
struct DisplayLabel {
    Form *tile = nullptr;
    QString text; // what the tile shows
    int x = 0;
    int y = 0;
};

} // namespace view
