/*
 * An application-wide event filter turns an unmodified Return or Enter press on a push button into
 * a click; every other event goes on unchanged.
 */
#include "returnpressesbutton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>

void ReturnPressesButton::install(QObject *owner)
{
    // The filter is a child of owner, so it is deleted with it, and Qt drops a destroyed filter.
    qApp->installEventFilter(new ReturnPressesButton(owner));
}

bool ReturnPressesButton::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *button = qobject_cast<QPushButton *>(watched);
    const auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The keypad's Enter carries the keypad modifier, which is dropped here so that it counts as
    // unmodified.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!button || !enter || modifiers != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    // A held key presses once.
    if (!key->isAutoRepeat())
        button->click();
    // Auto-repeated presses are consumed too.
    return true;
}
