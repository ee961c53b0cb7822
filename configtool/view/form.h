#pragma once

#include <QString>
#include <QWidget>

namespace Ui {
class Form;
}

// One display tile of the wizard's topology drawing: the screen picture with the player's
// caption painted into it.
class Form : public QWidget
{
    Q_OBJECT

public:
    explicit Form(QWidget *parent = nullptr);
    ~Form() override;

    // Shows the tile drawn at width x height with `text` on it (a tile without area shows
    // nothing); the two port captions of the form are hidden once a tile is drawn.
    void pubSetTVDisplayImage(QString text, int height, int width);

private:
    Ui::Form *ui;
};
