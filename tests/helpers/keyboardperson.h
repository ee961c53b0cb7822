#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

class QWidget;

// A person without a pointer: keys go to the window that has the focus, as the window system
// delivers them, so focus moves, shortcuts and default buttons work as they do for a person.
namespace keyboardperson {

// Presses and releases the key with the modifiers in the focused window; false when no window
// of the program has the focus.
bool press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Types the text, one key per character.
bool type(const QString &text);

// The widget with the keyboard focus, by object name (its class where it has none); "<none>".
QString focusName();

// Presses Tab (Shift+Tab with `backwards`) until `target` has the focus, at most `most` times.
// *path gets the names of the widgets the focus went to, in order.
bool tabTo(const QWidget *target, QStringList *path = nullptr, bool backwards = false, int most = 40);

// Whether a person sees which widget has the focus: its window, as drawn, shows white two
// pixels outside the focused widget (a tab bar's current tab) in the middle of each side
// that lies within the window. *why says what showed instead.
bool focusShown(QString *why = nullptr);

// The focus ring of one Tab round from the focused widget: the names of the widgets Tab gives
// the focus to until it comes back, at most `most` presses.
QStringList tabRound(int most = 40);

} // namespace keyboardperson
