// The backbone's picture of the window (MainWindowDouble) must match the real one:
// every signal and slot the double offers exists, of the same kind, on the window
// or on its tray widget.

#include "mainwindowdouble.h"
#include "view/mainwindow.h"
#include "view/systemtraywidget.h"

#include <QMetaMethod>
#include <QTest>

namespace {

bool offers(const QMetaObject &meta, const QMetaMethod &method)
{
    const int index = meta.indexOfMethod(method.methodSignature().constData());
    return index >= 0 && meta.method(index).methodType() == method.methodType();
}

} // namespace

class TestWindowSignatures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theWindowOffersEverySignatureOfTheDouble()
    {
        const QMetaObject &double_ = MainWindowDouble::staticMetaObject;
        QStringList missing;
        int compared = 0;
        for (int i = double_.methodOffset(); i < double_.methodCount(); ++i) {
            const QMetaMethod method = double_.method(i);
            if (method.methodType() != QMetaMethod::Signal && method.methodType() != QMetaMethod::Slot)
                continue;
            ++compared;
            if (!offers(view::MainWindow::staticMetaObject, method)
                && !offers(view::SystemTrayWidget::staticMetaObject, method))
                missing << QString::fromLatin1(method.methodSignature());
        }
        QVERIFY(compared > 0);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void kindsAreCompared()
    {
        // A slot of the double's name offered as a signal would not do.
        const QMetaObject &double_ = MainWindowDouble::staticMetaObject;
        const QMetaMethod slot = double_.method(double_.indexOfMethod("onNetworkDown()"));
        QVERIFY(offers(view::MainWindow::staticMetaObject, slot));
        const QMetaMethod signal = double_.method(double_.indexOfMethod("notifySaveButtonPressed(bool,bool)"));
        QVERIFY(offers(view::MainWindow::staticMetaObject, signal));
        QVERIFY(!offers(view::SystemTrayWidget::staticMetaObject, signal));
    }
};

QTEST_GUILESS_MAIN(TestWindowSignatures)
#include "tst_windowsignatures.moc"
