#pragma once

class QDialog;
class QWidget;
class Ui_Dialog;

namespace view {

// "Save Unsuccessful!" in the advanced-settings message dialog, centred over the
// window and modal to it (the dialog becomes the window's child). The dialog opens
// without an event loop of its own, so the service's messages keep being read while
// it waits.
void showSaveUnsuccessful(QDialog &dialog, Ui_Dialog &form, QWidget &window);

} // namespace view
