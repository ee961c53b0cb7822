/*
 * Builds one display tile from its designer form and paints its screen picture with a caption at
 * the requested size.
 */
#include "form.h"

#include "ui_form.h"
#include "widgets/displaytile.h"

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
    // The tile helper takes width before height, the reverse of this method's own parameter order.
    widgets::showDisplayTile(*ui->displaylabel, QStringLiteral(":/resources/vesk-images/Display_Transparent.svg"), text,
                             width, height);
}
