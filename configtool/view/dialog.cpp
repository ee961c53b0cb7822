/*
 * Wraps a generated form as a frameless dialog kept above other windows, with its label set
 * through setText.
 */
#include "dialog.h"

#include "ui_dialog.h"

Dialog::Dialog(QWidget *parent) : QDialog(parent), ui(new Ui::Dialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
}

Dialog::~Dialog()
{
    delete ui;
}

void Dialog::setText(const QString &text)
{
    ui->label->setText(text);
}
