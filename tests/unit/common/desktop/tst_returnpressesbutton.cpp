// Return and Enter press the focused push button, once per press, as Space does, in every
// window of the program and on buttons made later too; with a modifier, or on anything but a
// push button, they do what they did before.

#include "desktop/returnpressesbutton.h"
#include "patience.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

class TestReturnPressesButton : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 1;
        QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << 1;
        QTest::newRow("Return held") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << 0;
        QTest::newRow("Control+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false << 0;
        QTest::newRow("Alt+Return") << int(Qt::Key_Return) << int(Qt::AltModifier) << false << 0;
        QTest::newRow("another key") << int(Qt::Key_A) << int(Qt::NoModifier) << false << 0;
    }

    void pressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, autoRepeat);
        QFETCH(int, clicks);
        QWidget window;
        ReturnPressesButton::install(&window);
        // Made after the watch began, in a window of its own, as a saved row's buttons are.
        QWidget other;
        auto *button = new QPushButton(QStringLiteral("Execute"), &other);
        // As the window's forms have them: no default button.
        button->setAutoDefault(false);
        QSignalSpy clicked(button, &QPushButton::clicked);
        QSignalSpy pressed(button, &QPushButton::pressed);
        QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), autoRepeat);
        QApplication::sendEvent(button, &event);
        QCOMPARE(clicked.count(), clicks);
        // The slots bound to pressed() run too, as a click of the mouse runs them.
        QCOMPARE(pressed.count(), clicks);
    }

    void leavesOtherControlsAlone()
    {
        // A check box keeps Return for the dialog it may sit in; a line edit for its own use.
        QWidget window;
        auto *box = new QCheckBox(QStringLiteral("Enable Hardware Watchdog Timer"), &window);
        auto *field = new QLineEdit(&window);
        ReturnPressesButton::install(&window);
        QSignalSpy toggled(box, &QCheckBox::toggled);
        QSignalSpy returned(field, &QLineEdit::returnPressed);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(toggled.count(), 0);
        QCOMPARE(returned.count(), 1);
    }

    void goesWithItsOwner()
    {
        auto *owner = new QObject;
        ReturnPressesButton::install(owner);
        QPushButton button(QStringLiteral("Execute"));
        QSignalSpy clicked(&button, &QPushButton::clicked);
        delete owner;
        QTest::keyClick(&button, Qt::Key_Return);
        QCOMPARE(clicked.count(), 0);
    }
};

QTEST_MAIN(TestReturnPressesButton)
#include "tst_returnpressesbutton.moc"
