#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// A clearly visible mark around the control that has the keyboard focus: a ring of the mark
// colour just outside the control (around the current tab of a tab bar), drawn above it and
// its neighbours, whatever the controls' style sheets draw or leave out. One per window; it
// follows the focus among the window's controls and moves and hides with the control.
class FocusMark : public QWidget
{
    Q_OBJECT

public:
    // White, apart from the failover page's link colours (blue, yellow, grey, red) and clear on
    // the dark bodies; a gap of the body's colour keeps it apart from white controls.
    static constexpr QRgb colour = 0xFFFFFF;
    static constexpr int width = 3;

    // Marks the focus among `window`'s controls from now on; a child of the window.
    static FocusMark *install(QWidget *window);

    // The control the mark surrounds; none while the focus is outside the window.
    QWidget *control() const { return marked; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    explicit FocusMark(QWidget *window);

    void follow(QWidget *now);
    // Around the control, in its parent's coordinates; the current tab of a tab bar.
    void place();

    QWidget *window;
    QPointer<QWidget> marked;
};
