#pragma once

#include "wizard/walknotice.h"

#include <QStringList>

// The wizard's notice as a test sees it: whether it is up and with which text. Each change
// of what a person would see (shown with a new text, or taken down) is one line.
class RecordingNotice : public WalkNotice
{
public:
    void showNotice(const QString &text) override
    {
        if (!visible || text != shown)
            changes << QStringLiteral("notice ") + text;
        visible = true;
        shown = text;
    }
    void hideNotice() override
    {
        if (visible)
            changes << QStringLiteral("notice off");
        visible = false;
    }

    bool visible = false;
    QString shown;
    QStringList changes;
};
