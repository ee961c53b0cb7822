/*
 * Shows one rendered display tile in the label of a generated form, and hides the form's two other
 * labels once a tile is drawn.
 */
#include "form.h"

#include "ui_form.h"
#include "widgets/displaytile.h"

#include <QPixmap>

Form::Form(QWidget *parent) : QWidget(parent), ui(new Ui::Form)
{
    ui->setupUi(this);
}

Form::~Form()
{
    delete ui;
}

void Form::pubSetTVDisplayImage(QString text, int height, int width)
{
    ui->displaylabel->clear();
    const QImage tile = widgets::renderDisplayTile(
        QStringLiteral(":/Application_Phase3/resources/vesk-images/Display_Transparent.svg"), text, width, height);
    ui->displaylabel->setPixmap(QPixmap::fromImage(tile));
    // The pixmap is stretched to the label's own size, so the width and height given to the
    // renderer only set its resolution.
    ui->displaylabel->setScaledContents(true);
    ui->displaylabel->setAlignment(Qt::AlignCenter);
    ui->label->hide();
    ui->label_2->hide();
}
