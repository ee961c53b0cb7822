// The server table's four delegates in a real table over the real server model and
// server monitor: the monitoring box toggles on any release in its cell, the icons
// and the Wi-Fi picture are drawn where they belong, and no cell opens an editor.

#include "cellpixels.h"
#include "delegates/correspondingleddelegate.h"
#include "delegates/monitorserverdelegate.h"
#include "delegates/refreshvaluedelegate.h"
#include "delegates/servernamedelegate.h"
#include "mousegestures.h"
#include "patience.h"
#include "protocol/ledrecords.h"
#include "servermonitor/servermonitormanager.h"
#include "servermonitor/servermonitortablemodel.h"
#include "servermonitorfixture.h"
#include "widgets/focusring.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

using serverMonitor::ServerMonitorManager;
using serverMonitorModel::ServerMonitorTableModel;

namespace {

// Column indices of the four-column server model.
enum Column { AddressColumn, MonitorColumn, IntervalColumn, PortColumn };

// A table set up as the window sets up its server table: 250 px a column.
std::unique_ptr<QTableView> tableOver(QAbstractItemModel *model)
{
    auto view = std::make_unique<QTableView>();
    view->setModel(model);
    // One delegate per column, each parented to the view, so each is destroyed with it.
    view->setItemDelegateForColumn(AddressColumn, new ServerNameDelegate(view.get()));
    view->setItemDelegateForColumn(MonitorColumn, new MonitorServerDelegate(view.get()));
    view->setItemDelegateForColumn(IntervalColumn, new RefreshValueDelegate(view.get()));
    view->setItemDelegateForColumn(PortColumn, new CorrespondingLedDelegate(view.get()));
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(50);
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    view->setShowGrid(false);
    // Without a frame or a vertical scroll bar the viewport spans the full 1000 px, which the
    // pixel offsets in these tests rely on.
    view->setFrameStyle(QFrame::NoFrame);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->resize(1000, 260);
    // The window's table is dark, so its white text shows.
    QPalette dark = view->palette();
    dark.setColor(QPalette::Base, QColor(38, 38, 38));
    view->setPalette(dark);
    return view;
}

} // namespace

class TestServerDelegates : public QObject
{
    Q_OBJECT

private:
    ServerMonitorFixture fixture;
    std::unique_ptr<serverMonitor::ServerMonitor> monitor;
    std::unique_ptr<ServerMonitorTableModel> model;
    std::unique_ptr<QTableView> view;

    QRect cellRect(int row, int column) const { return view->visualRect(model->index(row, column)); }
    // Reads the flag from the monitor's own server list, not from the model, so the checks show
    // what a click really changed.
    bool monitored(int row) const { return monitor->getAddedServerList().at(row).monitoringEnabled; }

private Q_SLOTS:
    void init()
    {
        // Two servers; the second is given 45, which intervalIsCentred later reads back from the
        // interval column.
        monitor = fixture.startMonitor({ServerMonitorFixture::server(QStringLiteral("10.0.0.5")),
                                        ServerMonitorFixture::server(QStringLiteral("www.example.com"), 45)},
                                       ServerMonitorFixture::idleTiming());
        // The manager is pointed at this test's monitor. cleanup clears that pointer before
        // stopping the monitor, so the manager never holds a stopped monitor.
        ServerMonitorManager::Inst()->setServerMonitor(monitor.get());
        model = std::make_unique<ServerMonitorTableModel>(0, 4);
        connect(ServerMonitorManager::Inst(), &ServerMonitorManager::notifySetServerMonitorListData, model.get(),
                &ServerMonitorTableModel::updateServerList);
        model->init();
        QCOMPARE(model->rowCount(), 2);
        view = tableOver(model.get());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    void cleanup()
    {
        view.reset();
        model.reset();
        ServerMonitorManager::Inst()->setServerMonitor(nullptr);
        ServerMonitorFixture::stopMonitor(monitor);
    }

    void anyReleaseInTheCellToggles_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("where");
        QTest::newRow("left on the box") << Qt::LeftButton << "box";
        QTest::newRow("left at the cell's left edge") << Qt::LeftButton << "edge";
        // A right or middle button release toggles the box as well; the button does not matter.
        QTest::newRow("right on the box") << Qt::RightButton << "box";
        QTest::newRow("middle at the edge") << Qt::MiddleButton << "edge";
    }

    void anyReleaseInTheCellToggles()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QString, where);
        const QRect cell = cellRect(0, MonitorColumn);
        // The box starts in the middle of the column (the four columns are of one width).
        const QPoint point = where == QLatin1String("box")
                                 ? QPoint(cell.width() + cell.width() / 2 + 15, cell.center().y())
                                 : QPoint(cell.left() + 3, cell.center().y());
        QVERIFY(monitored(0));
        QTest::mouseClick(view->viewport(), button, {}, point);
        QVERIFY(!monitored(0));
        QCOMPARE(model->data(model->index(0, MonitorColumn)).toBool(), false);
        // Turning monitoring off also changes the state word in the address cell.
        QCOMPARE(model->data(model->index(0, AddressColumn)).toStringList().value(1),
                 QStringLiteral("SERVER_NOT_MONITORING"));
        QTest::mouseClick(view->viewport(), button, {}, point);
        QVERIFY(monitored(0));
        // Row 1 is untouched by the clicks on row 0.
        QVERIFY(monitored(1));
    }

    void doubleClickTogglesTwice()
    {
        // A double click releases twice, so the box toggles twice and ends on its starting value.
        mousegestures::doubleClick(view->viewport(), cellRect(1, MonitorColumn).center());
        QVERIFY(monitored(1));
        QCOMPARE(model->data(model->index(1, MonitorColumn)).toBool(), true);
        QVERIFY(monitored(0));
    }

    void currentCellIsRingedWhileTheTableHasTheFocus_data()
    {
        QTest::addColumn<int>("column");
        // All four columns are listed, because no cell of this table opens an editor.
        QTest::newRow("address") << int(AddressColumn);
        QTest::newRow("monitor this server") << int(MonitorColumn);
        QTest::newRow("refresh interval") << int(IntervalColumn);
        QTest::newRow("corresponding LED") << int(PortColumn);
    }

    // A focused table shows the keyboard's current cell ringed with the focus ring, just
    // inside the cell; without the focus, no ring.
    void currentCellIsRingedWhileTheTableHasTheFocus()
    {
        QFETCH(int, column);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setCurrentIndex(model->index(1, column));
        view->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), patience::busyMachineMs);
        const QPoint onTheRing(cellRect(1, column).left() + 1, cellRect(1, column).center().y());
        const QColor mark(widgets::FocusRing::band);
        QCOMPARE(view->viewport()->grab().toImage().pixelColor(onTheRing), mark);
        QVERIFY(view->viewport()->grab().toImage().pixelColor(cellRect(0, column).left() + 1,
                                                              cellRect(0, column).center().y())
                != mark);
        view->clearFocus();
        QVERIFY(view->viewport()->grab().toImage().pixelColor(onTheRing) != mark);
    }

    void spaceTogglesTheCurrentBox()
    {
        // Once per press, a held key not again; only in the monitoring column.
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setFocus();
        view->setCurrentIndex(model->index(0, MonitorColumn));
        QTest::keyClick(view.get(), Qt::Key_Space);
        QVERIFY(!monitored(0));
        // The last argument marks the press as auto-repeated, which is how a held key arrives. It
        // is sent directly, so no release follows it.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(view.get(), &held);
        QVERIFY(!monitored(0));
        QTest::keyClick(view.get(), Qt::Key_Space);
        QVERIFY(monitored(0));
        // The same key in the interval column changes nothing.
        view->setCurrentIndex(model->index(0, IntervalColumn));
        QTest::keyClick(view.get(), Qt::Key_Space);
        QVERIFY(monitored(0));
    }

    void noCellOpensAnEditor()
    {
        for (int column = AddressColumn; column <= PortColumn; ++column) {
            view->setCurrentIndex(model->index(0, column));
            // Each cell is tried both through edit and through a double click; an empty list of
            // child widgets on the viewport shows that none of them opened an editor.
            view->edit(model->index(0, column));
            mousegestures::doubleClick(view->viewport(), cellRect(0, column).center());
        }
        QCOMPARE(view->viewport()->findChildren<QWidget *>().size(), 0);
    }

    void statusIcon_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("icon");
        QTest::newRow("confirmed") << "CONFIRMED" << true;
        QTest::newRow("not confirmed") << "NOT_CONFIRMED" << true;
        QTest::newRow("not monitored") << "SERVER_NOT_MONITORING" << true;
        QTest::newRow("unknown word") << "LOST" << false;
    }

    // Between 25 and 49 px from the cell's left edge; the address starts at 49 either way.
    void statusIcon()
    {
        QFETCH(QString, state);
        QFETCH(bool, icon);
        // A standard model with four columns, of which only the address cell is set.
        QStandardItemModel rows(1, 4);
        rows.setData(rows.index(0, AddressColumn), QStringList{QStringLiteral("10.0.0.5"), state});
        std::unique_ptr<QTableView> table = tableOver(&rows);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        const QImage image = table->viewport()->grab().toImage();
        const QRect cell = table->visualRect(rows.index(0, AddressColumn));
        const QList<int> iconColumns = cellpixels::drawnColumns(image, cell, 0, 48);
        if (icon) {
            QVERIFY(!iconColumns.isEmpty());
            // The icon falls within 25 to 48 px of the cell's left edge, clear of the address's 49
            // px start.
            QVERIFY(iconColumns.first() >= 25 && iconColumns.last() <= 48);
        } else {
            QVERIFY(iconColumns.isEmpty());
        }
        const QList<int> addressColumns = cellpixels::drawnColumns(image, cell, 49, 150);
        QVERIFY(!addressColumns.isEmpty());
    }

    void portColumn_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("wifiIcon");
        // The wireless port name comes from the protocol's LED records.
        QTest::newRow("wireless") << QString::fromLatin1(WIFIPORT) << true;
        QTest::newRow("LAN#1") << QString::fromLatin1(LANPORT_1) << false;
        QTest::newRow("none") << QString() << false;
    }

    // The Wi-Fi icon is drawn from 185 px on; the port name is centred before it, or in the
    // whole cell for the wired ports.
    void portColumn()
    {
        QFETCH(QString, port);
        QFETCH(bool, wifiIcon);
        ServerMonitorStruct server = ServerMonitorFixture::server(QStringLiteral("10.0.0.5"));
        server.routePort = port;
        // Replaces the model's rows with this one server, so the port column shows the chosen
        // port.
        model->updateServerList({server});
        const QImage image = view->viewport()->grab().toImage();
        const QRect cell = cellRect(0, PortColumn);
        // Offsets 185 to 249 are the last part of the 250 px cell.
        const QList<int> iconColumns = cellpixels::drawnColumns(image, cell, 185, 249);
        if (wifiIcon) {
            QVERIFY(!iconColumns.isEmpty());
            // The picture has a transparent rim.
            QVERIFY(iconColumns.first() >= 185 && iconColumns.first() <= 188);
            QVERIFY(iconColumns.last() <= 214 && iconColumns.last() >= 210);
            const QList<int> text = cellpixels::drawnColumns(image, cell, 0, 184);
            QVERIFY(!text.isEmpty());
            QVERIFY(text.first() >= 95);
            // With the icon drawn, the text is centred within 3 px of 140, the midpoint of 95 and
            // 185.
            QVERIFY(qAbs((text.first() + text.last()) / 2 - 140) <= 3);
        } else {
            QVERIFY(iconColumns.isEmpty());
            const QList<int> text = cellpixels::drawnColumns(image, cell, 0, 249);
            QCOMPARE(text.isEmpty(), port.isEmpty());
            if (!text.isEmpty())
                QVERIFY(qAbs((text.first() + text.last()) / 2 - 125) <= 3);
        }
    }

    void intervalIsCentred()
    {
        const QImage image = view->viewport()->grab().toImage();
        const QRect cell = cellRect(1, IntervalColumn);
        const QList<int> text = cellpixels::drawnColumns(image, cell, 0, cell.width() - 1);
        QVERIFY(!text.isEmpty());
        // The midpoint of the first and last drawn offsets must be within 3 px of the cell's
        // middle.
        QVERIFY(qAbs((text.first() + text.last()) / 2 - cell.width() / 2) <= 3);
        QCOMPARE(model->data(model->index(1, IntervalColumn)).toInt(), 45);
    }
};

QTEST_MAIN(TestServerDelegates)
#include "tst_serverdelegates.moc"
