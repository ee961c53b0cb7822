// The discovery table's delegates driven through a real table: releases on the tick
// boxes as the limits allow, and the boxes' colours in a grab of the table.

#include "discoveryrows.h"
#include "discoverytablewindow.h"
#include "patience.h"

#include "discovery/selectvyxdelegate.h"
#include "discovery/vyxdiscoverymodel.h"
#include "discovery/vyxnamedelegate.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using discoveryrows::tickedRows;

class TestDiscoveryDelegates : public QObject
{
    Q_OBJECT

private:
    VYXDiscoveryModel *model = nullptr;
    DiscoveryTableWindow *window = nullptr;

    QWidget *viewport() const { return window->table()->viewport(); }

    void release(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(viewport(), button, {}, window->boxCentre(row));
        QTest::mouseRelease(viewport(), button, {}, window->boxCentre(row));
    }

    QColor boxColour(int row) const
    {
        const QImage grab = viewport()->grab().toImage();
        const qreal ratio = grab.devicePixelRatio();
        return grab.pixelColor(QPoint(27, window->boxCentre(row).y()) * ratio);
    }

private Q_SLOTS:
    void init()
    {
        model = new VYXDiscoveryModel(0, 4);
        window = new DiscoveryTableWindow(model);
        for (int number = 1; number <= 5; ++number)
            model->updateVyxInfo(discoveryrows::player(number, QStringLiteral("vesk-p%1").arg(number)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        delete window;
        delete model;
    }

    void releasesToggleWithinTheLimits()
    {
        release(0);
        release(1, Qt::RightButton); // any button
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1}));
        release(1);
        QCOMPARE(tickedRows(*model), (QList<int>{0}));

        release(1);
        release(2);
        release(3);
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1, 2, 3}));
        // At four an unticked, disabled box ignores the release; a ticked one still unticks.
        release(4);
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1, 2, 3}));
        release(2);
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1, 3}));
        release(4);
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1, 3, 4}));
    }

    void aDoubleClickTogglesOnce()
    {
        // As a window system delivers it: press, release, press, double click, release. The
        // view hands the delegate only a release that ends a click; the double click's own
        // release ends none, so the first release ticks and nothing unticks again.
        QSignalSpy drawing(model, &VYXDiscoveryModel::updateTopologyDiagram);
        const QPoint box = window->boxCentre(0);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, box);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, box);
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, box);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, box);
        QCOMPARE(drawing.size(), 1);
        QCOMPARE(tickedRows(*model), QList<int>{0});
    }

    void boxesAreWhiteWhileToggleableAndDarkGreyOtherwise()
    {
        QCOMPARE(boxColour(4), QColor(Qt::white));
        for (int row = 0; row < 4; ++row)
            release(row);
        QTRY_COMPARE_WITH_TIMEOUT(boxColour(4), QColor(Qt::darkGray), patience::busyMachineMs);
        // A ticked box stays white, whatever the flags say.
        QCOMPARE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEnabled), false);
        const QImage grab = viewport()->grab().toImage();
        const QPoint corner = SelectVYXDelegate::boxOf(window->table()->visualRect(model->index(0, 0))).topLeft();
        QCOMPARE(grab.pixelColor(corner * grab.devicePixelRatio()), QColor(Qt::white));
    }

    void namesAreNotEdited()
    {
        VYXNameDelegate names;
        QStyleOptionViewItem option;
        QVERIFY(!names.createEditor(window, option, model->index(0, 1)));
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, window->table()->visualRect(model->index(0, 1)).center());
        QVERIFY(window->table()->viewport()->findChildren<QWidget *>().isEmpty());
    }
};

QTEST_MAIN(TestDiscoveryDelegates)
#include "tst_discoverydelegates.moc"
