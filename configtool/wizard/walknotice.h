#pragma once

#include <QString>

// The wizard's modeless notice, as the walks reach it: the window shows its notice dialog
// with the text, or hides it. Tests put a recorder in its place.
class WalkNotice
{
public:
    virtual ~WalkNotice() = default;
    virtual void showNotice(const QString &text) = 0;
    virtual void hideNotice() = 0;
};
