// The discovery table's delegates driven through a real table: releases on the tick
// boxes as the limits allow, the boxes' colours in a grab of the table, and hostile host
// names drawn as one line each (discovery-hostile-names.png).

#include "discoveryrows.h"
#include "discoverytablewindow.h"
#include "patience.h"
#include "screenshots.h"

#include "discovery/selectvyxdelegate.h"
#include "discovery/vyxdiscoverymodel.h"
#include "discovery/vyxnamedelegate.h"

#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <iterator>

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
        // A ticked box stays white and enabled: it can be unticked.
        QCOMPARE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEnabled), true);
        const QImage grab = viewport()->grab().toImage();
        const QPoint corner = SelectVYXDelegate::boxOf(window->table()->visualRect(model->index(0, 0))).topLeft();
        QCOMPARE(grab.pixelColor(corner * grab.devicePixelRatio()), QColor(Qt::white));
    }

    // Announced names that would push a row's real address to another line, reverse it or
    // hide characters in it are shown as one line of printable text.
    void hostileNamesShowAsOneLine()
    {
        const struct {
            QByteArray announced;
            QString shown;
        } names[] = {
            {"evil\r\nplayer1 (10.231.0.11)", "evil player1 (10.231.0.11)"},
            {"lobby\r(10.231.0.11)", "lobby (10.231.0.11)"},
            {"lobby\xe2\x80\xa8(10.231.0.11)", "lobby (10.231.0.11)"},
            {"player1 \xe2\x80\xae)11.0.132.01(", "player1 )11.0.132.01("},
            {"\xe2\x80\x8bzero\xe2\x80\x8dwidth\xef\xbb\xbf", "zerowidth"},
            {"tab\there\x1b[2J\x07", "tab here[2J"},
            {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", QStringLiteral(u"caf\u00E9 \u65E5\u672C")},
        };
        model->init({});
        QStringList expected;
        for (int row = 0; row < int(std::size(names)); ++row) {
            const VYXData numbered = discoveryrows::player(row + 1, {});
            model->updateVyxInfo(VYXData(
                vyxrecord::make(numbered.getKey().toLatin1(), numbered.getIp(), {}, 1, 3, 0, names[row].announced)));
            expected << QStringLiteral("VYX-%1: %2 (10.43.21.%3)")
                            .arg(QChar(u'A' + row))
                            .arg(names[row].shown)
                            .arg(11 + row);
        }
        QStringList captions;
        for (int row = 0; row < model->rowCount(); ++row)
            captions << model->index(row, 1).data().toString();
        QCOMPARE(captions, expected);
        QVERIFY(screenshots::save(window, QStringLiteral("discovery-hostile-names.png")));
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
