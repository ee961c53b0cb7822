#pragma once

#include <QString>

class QWidget;

// Opens a local file with the desktop's handler for it. Where the desktop has none (no
// xdg-open, say), a warning box says what could not be opened and where it is, so the
// person can open it by hand; the box is modal, over parent when there is one. False
// when the file was not opened.
bool openWithDesktop(const QString &path, const QString &what, QWidget *parent = nullptr);
