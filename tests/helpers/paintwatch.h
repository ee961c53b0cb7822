#pragma once

#include "patience.h"

#include <QObject>

class QWidget;

// Notes when a widget is painted, so a test acts on what a person could see: a page or
// a menu shows once it has been painted, not when it was told to show.
class PaintWatch : public QObject
{
    Q_OBJECT

public:
    explicit PaintWatch(QWidget *widget);
    ~PaintWatch() override;

    // Waits until the widget was painted since the watch began or since the last wait.
    bool waitForPaint(int timeoutMs = patience::busyMachineMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *widget;
    bool painted = false;
};
