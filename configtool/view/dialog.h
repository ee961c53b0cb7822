#pragma once

#include <QDialog>

namespace Ui {
class Dialog;
}

// The wizard's notice: a frameless box over every other window that says what the
// wizard is waiting for. Modeless; the wizard shows and hides it as its steps go.
class Dialog : public QDialog
{
    Q_OBJECT

public:
    explicit Dialog(QWidget *parent = nullptr);
    ~Dialog() override;

    void setText(const QString &text);

private:
    Ui::Dialog *ui;
};
