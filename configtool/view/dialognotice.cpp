/*
 * Forwards notice text to the referenced Dialog and shows or hides that dialog.
 */
#include "dialognotice.h"

#include "dialog.h"

void DialogNotice::showNotice(const QString &text)
{
    dialog.setText(text);
    dialog.show();
}

void DialogNotice::hideNotice()
{
    dialog.hide();
}
