#pragma once

#include <QObject>
#include <QPixmap>

class QLabel;

namespace widgets {

// Keeps a label's picture fitted into the label as the label is laid out: the whole picture,
// its proportions kept, painted at the label's device pixels. So a picture may shrink with a
// small window instead of holding its layout wider than the screen, and never covers what lies
// beside it. The label's own picture is the one fitted; the fitter is the label's child.
class FittedPicture : public QObject
{
    Q_OBJECT

public:
    explicit FittedPicture(QLabel *label);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fit();

    QLabel *label;
    QPixmap picture;
};

} // namespace widgets
