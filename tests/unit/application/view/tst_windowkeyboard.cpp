#include "windowfixture.h"
#include "monitoredprogram.h"
#include "appmonitor/statustablemodel.h"
#include "core/wdtmain.h"
#include "patience.h"

#include <QAccessible>
#include <QApplication>
#include <QTabWidget>
#include <QTabBar>
#include <QTableView>
#include <QPushButton>
#include <QTest>

class TestWindowKeyboard : public QObject
{
    Q_OBJECT
    WindowFixture fixture;
    QStringList chosen;

    QString name(QWidget *w) const
    {
        if (!w) return QStringLiteral("<none>");
        QString n = w->objectName();
        if (n.isEmpty()) n = QString::fromLatin1(w->metaObject()->className());
        if (w->parentWidget() && w->parentWidget()->objectName() == QLatin1String("qt_scrollarea_viewport"))
            n += QStringLiteral("@") + w->parentWidget()->parentWidget()->objectName();
        return n;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        QWidget *f = QApplication::focusWidget();
        QTest::keyClick(f ? f : fixture.window(), k, m);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void explore()
    {
        QVERIFY(fixture.start({true, true}));
        auto *w = fixture.window();
        w->setApplicationFileChooser([this](QWidget *, const QString &, const QString &, const QString &) {
            return chosen.isEmpty() ? QString() : chosen.takeFirst();
        });
        w->resize(1500, 860);
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        MonitoredProgram p(MonitoredProgram::unique(QStringLiteral("vhx")));
        chosen << p.filePath();
        QTest::mouseClick(fixture.child<QPushButton>("addApplication"), Qt::LeftButton);
        auto *model = wdt::WDTMain::getInst()->getStatusModel();
        QTRY_COMPARE(model->rowCount(), 1);
        auto *tabs = fixture.child<QTabWidget>("tabWidget");
        qInfo() << "tabwidget focus" << tabs->focusPolicy() << "tabbar" << tabs->tabBar()->focusPolicy();
        for (int t = 0; t < tabs->count(); ++t) qInfo() << t << tabs->tabText(t) << tabs->isTabVisible(t);
        auto *table = fixture.child<QTableView>("statusTable");
        table->setFocus(Qt::TabFocusReason);
        QStringList chain;
        for (int i = 0; i < 20; ++i) { chain << name(QApplication::focusWidget()); key(Qt::Key_Tab); }
        qInfo() << "tab chain" << chain;
        chain.clear();
        table->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 8; ++i) { chain << name(QApplication::focusWidget()) + QString::number(tabs->currentIndex()); key(Qt::Key_Tab, Qt::ControlModifier); }
        qInfo() << "ctrl tab chain" << chain;
        tabs->setCurrentIndex(0);
        table->setFocus(Qt::TabFocusReason);
        table->setCurrentIndex(model->index(0, 1));
        qInfo() << "monitor before" << model->data(model->index(0,1));
        key(Qt::Key_Space);
        qInfo() << "monitor after space" << model->data(model->index(0,1));
        for (int c = 0; c < 5; ++c) {
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table);
            QAccessibleInterface *cell = iface->tableInterface()->cellAt(0, c);
            qInfo() << "cell" << c << cell->text(QAccessible::Name) << cell->role() << cell->state().checkable << cell->state().checked;
        }
        for (const char *n : {"showWDT", "enableWDT", "enablePlayerFailover", "hdmiport", "hdmiCECCommand", "errorOutput", "humanRedableOutput", "commandoutput", "closebutton", "removeServerPushButton", "destinationURLtomonitorLineEdit", "lineEditRefreshInterval"}) {
            QWidget *x = fixture.child<QWidget>(n);
            QAccessibleInterface *i = QAccessible::queryAccessibleInterface(x);
            qInfo() << n << i->text(QAccessible::Name) << i->role();
        }
        // Walk all tabs
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            tabs->tabBar()->setFocus(Qt::TabFocusReason);
            chain.clear();
            for (int i = 0; i < 25; ++i) { chain << name(QApplication::focusWidget()); key(Qt::Key_Tab); }
            qInfo() << "tab" << t << chain;
        }
    }
};

QTEST_MAIN(TestWindowKeyboard)
#include "tst_windowkeyboard.moc"
