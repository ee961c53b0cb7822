#pragma once

#include <QObject>

class QWidget;

// Return and Enter press the push button that has the keyboard focus, as Space does. Outside
// a dialog a push button takes Return only when it is marked as a default button, so a
// keyboard user's Return did nothing on most of a window's buttons.
class ReturnPressesButton : public QObject
{
    Q_OBJECT

public:
    // Watches every push button under `window` now; a child of the window.
    static void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
