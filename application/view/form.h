#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class Form;
}

// One display tile of the failover drawing: a screen picture with a short white caption.
class Form : public QWidget
{
    Q_OBJECT

public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Shows the tile drawn at width x height with `text` on it; a tile without area shows nothing.
    void pubSetTVDisplayImage(QString text, int height, int width);

private:
    Ui::Form *ui;
};
