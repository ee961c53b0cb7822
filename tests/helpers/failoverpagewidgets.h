#pragma once

#include <QStackedWidget>
#include <QWidget>

// The monitoring window's Player Failover page and what is drawn on it, found by name.
namespace failoverpagewidgets {

inline QWidget *page(const QWidget *window)
{
    return window->findChild<QWidget *>(QStringLiteral("playerFailoverPage"));
}

inline QStackedWidget *stack(const QWidget *window)
{
    return window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
}

// How many objects of the class the page holds (the drawing's "Form" and "Line" widgets).
inline int countOf(const QWidget *window, const char *className)
{
    int count = 0;
    for (QObject *child : page(window)->findChildren<QObject *>())
        count += child->inherits(className) ? 1 : 0;
    return count;
}

} // namespace failoverpagewidgets
