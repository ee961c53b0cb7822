#pragma once

#include "focusring.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace widgets {

// Keeps a FocusRing around the control that has the keyboard focus, in every shown window of
// the program, so a person working by keys sees where the next key goes even where a style
// sheet draws no focus of its own. A focus taken with a mouse button down is not marked: the
// person pointed at it; nor a container Qt parked the focus on, which has nothing to operate.
// A tab bar's mark is around its current tab. The ring lies over the nearest parent with room
// for it all (inside a scroll area's viewport at most); where that parent ends, the ring is
// drawn on the control's own edge. It follows the control as it or its parents move, resize,
// show or hide, and goes with the window it is in.
class FocusMark : public QObject
{
    Q_OBJECT

public:
    // Marks the focus from now on, until `parent` goes: the program's main window.
    explicit FocusMark(QObject *parent);
    ~FocusMark() override;

    // The control marked now, if any.
    QWidget *marked() const { return target; }
    // The ring drawn now, if any.
    FocusRing *ring() const { return drawn; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *widget);
    // Puts the ring where the target is now, over the nearest parent with room for it.
    void place();
    // The same once the event loop is back: a widget is moving, its layout not done yet.
    void placeSoon();
    void unwatch();

    QPointer<QWidget> target;
    QPointer<FocusRing> drawn;
    // The target, its parents up to the ring's and that one: any of them moving or resizing
    // moves the mark.
    QList<QPointer<QWidget>> watched;
    bool placing = false;
    bool placeQueued = false;
};

} // namespace widgets
