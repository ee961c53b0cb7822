#pragma once

#include <QObject>

// Return and Enter press the push button that has the keyboard focus, as Space does, in every
// window of the program. Outside a dialog a push button takes Return only when it is marked as
// a default button, so a keyboard user's Return did nothing on most of a window's buttons.
class ReturnPressesButton : public QObject
{
    Q_OBJECT

public:
    // Watches the keys of the whole program, buttons made later too, until `owner` goes.
    static void install(QObject *owner);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
