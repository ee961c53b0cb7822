#pragma once

#include <QComboBox>

// A combo box whose shown entry ends in an ellipsis when the box is narrower than the
// entry, rather than being cut off mid-word; the open list shows the entries whole.
class ElidingComboBox : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent *event) override;
};
