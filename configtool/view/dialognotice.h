#pragma once

#include "wizard/walknotice.h"

class Dialog;

// The walks' notice shown in the wizard's notice dialog.
class DialogNotice : public WalkNotice
{
public:
    explicit DialogNotice(Dialog &dialog) : dialog(dialog) {}

    void showNotice(const QString &text) override;
    void hideNotice() override;

private:
    Dialog &dialog;
};
