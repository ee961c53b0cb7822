#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace widgets {

class FocusRing;

// Keeps a FocusRing around the widget that has the keyboard focus, in every window of the
// program, so a person working by keys sees where the next key goes even where a style sheet
// draws no focus of its own. A focus taken with a mouse button down is not marked: the
// person pointed at it. A tab bar's mark is around its current tab. The ring lies over the
// nearest parent that has room for it all, and follows the widget as it or its parents move.
// Destroy it before the windows it marks (a member of the window, not its child): the focus
// moves while a window's widgets are taken down, and the mark must not follow it there.
class FocusMark : public QObject
{
    Q_OBJECT

public:
    explicit FocusMark(QObject *parent = nullptr);
    ~FocusMark() override;

    // The widget marked now, if any.
    QWidget *marked() const { return target; }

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
    QPointer<FocusRing> ring;
    // The target and its parents up to the ring's: any of them moving moves the mark.
    QList<QPointer<QWidget>> watched;
    bool placing = false;
    bool placeQueued = false;
};

} // namespace widgets
