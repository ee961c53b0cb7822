#pragma once

#include <QString>

class QWidget;

// Opens a local file with the desktop's opener (xdg-open) and returns at once: the opener
// may run as long as the viewer it starts, and the window goes on meanwhile. Where there
// is no opener, or it ends with a failure (xdg-open says so by its exit status: no program
// for the file, no browser, an action that failed), a warning box says what could not be
// opened and where it is, so the person can open it by hand. The box is modal, over parent
// when that is still shown by then.
void openWithDesktop(const QString &path, const QString &what, QWidget *parent = nullptr);
