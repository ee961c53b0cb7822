// The application table's delegate in a real table over the real status model and
// application monitor: what it paints where, which mouse events toggle the check
// boxes, and the two editors, down to what the monitor stores.

#include "appmonitor/statustablemodel.h"
#include "appmonitortesting.h"
#include "cellpixels.h"
#include "delegates/monitorappstatusdelegate.h"
#include "messagecapture.h"
#include "mousegestures.h"
#include "patience.h"
#include "widgets/focusring.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace appmonitortesting;
using appMonitor::WDTApplicationManager;
using wdtModel::StatusTableModel;

namespace {

// Column indices of the five-column status model, in the order the tests address them.
enum Column { NameColumn, MonitorColumn, LedColumn, TimeoutColumn, RestartColumn };

// Expected pixel colours at the corners of the check areas and time-out boxes.
const QColor white(255, 255, 255);
const QColor greyBox(102, 102, 102);
const QColor darkGrey(38, 38, 38);

// A table set up as the window sets up its application table.
std::unique_ptr<QTableView> tableOver(QAbstractItemModel *model)
{
    // The delegate is parented to the view, so it is destroyed with the view that each test owns.
    auto view = std::make_unique<QTableView>();
    view->setModel(model);
    view->setItemDelegate(new MonitorAppStatusDelegate(view.get()));
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(50);
    // Every edit trigger is enabled, as in the window, so the editors can open and the mouse
    // events reach the delegate.
    view->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Mouse tracking is on, so move events reach the delegate without a button held, as they do in
    // the window.
    view->setMouseTracking(true);
    view->setShowGrid(false);
    view->resize(1000, 220);
    return view;
}

// Counts the captured log lines that start with prefix; the tests use this count as the number of
// times the monitor recorded a change.
int linesStartingWith(const MessageCapture &log, const QString &prefix)
{
    int count = 0;
    for (const QString &line : log.messages()) {
        if (line.startsWith(prefix))
            ++count;
    }
    return count;
}

} // namespace

class TestMonitorAppStatusDelegate : public QObject
{
    Q_OBJECT

private:
    // programDirectory is set up once for the whole test case, while programs is the temporary
    // folder that the records point at.
    ProgramDirectory programDirectory;
    QTemporaryDir programs;
    // Declared in the order they are built; cleanup resets them in reverse, so the view never
    // paints over a model or monitor that has been destroyed.
    std::unique_ptr<AttachedMonitor> monitor;
    std::unique_ptr<StatusTableModel> model;
    std::unique_ptr<QTableView> view;

    QModelIndex cell(int row, int column) const { return model->index(row, column); }
    QRect cellRect(int row, int column) const { return view->visualRect(cell(row, column)); }

    // Only the rect of the option is set, so the tests hit and sample the same rectangle that the
    // delegate's own static GetCheckBoxRect computes, not a copy of its arithmetic.
    QRect checkArea(int row, int column) const
    {
        QStyleOptionViewItem option;
        option.rect = cellRect(row, column);
        return MonitorAppStatusDelegate::GetCheckBoxRect(option, cell(row, column));
    }

    // The static_cast holds because tableOver installs a MonitorAppStatusDelegate as the view's
    // delegate.
    MonitorAppStatusDelegate *delegate() const { return static_cast<MonitorAppStatusDelegate *>(view->itemDelegate()); }

    // Renders the viewport into an image, so colours can be read at exact points.
    QImage picture() const { return view->viewport()->grab().toImage(); }

    // The monitor's own record: what the edit really changed.
    appMonitor::WDTApplicationData stored(int row) const { return entry(monitor->get(), row); }

    template <typename Editor>
    Editor *openEditor(int row, int column)
    {
        // The cell is made current before edit. findChild returns null when no editor opened, so
        // the tests use a null result to prove that none did.
        view->setCurrentIndex(cell(row, column));
        view->edit(cell(row, column));
        return view->viewport()->findChild<Editor *>();
    }

private Q_SLOTS:
    void initTestCase() { useStoreIn(programDirectory); }

    void init()
    {
        // Programs nobody runs: the table shows them, nothing of theirs starts.
        const QString folder = programs.path();
        // Row 0 is vdplayer, with a time-out of 120 and a restart after 2 failures; row 1 is
        // vdsigns, with 60 and 1, a threshold that is not among the restart choices.
        monitor = std::make_unique<AttachedMonitor>(QList<Wdt_Application>{
            record(QStringLiteral("vdplayer"), folder, 120, 2), record(QStringLiteral("vdsigns"), folder, 60, 1)});
        model = std::make_unique<StatusTableModel>(0, 5);
        // Connected before init, so the list the manager sends fills the model; the row count of 2
        // confirms that it arrived.
        connect(WDTApplicationManager::Inst(), &WDTApplicationManager::notifySetAppMonitorListData, model.get(),
                &StatusTableModel::updateAppList);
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
        monitor.reset();
    }

    // The restart editor offers exactly the texts the model turns into thresholds;
    // a text the model does not know would be stored as "Never".
    void restartChoicesAreTheModelsTexts()
    {
        // There are ten choices, from the first threshold down to "Never".
        const QStringList choices = delegate()->restartChoices();
        QCOMPARE(choices.size(), 10);
        QCOMPARE(choices.first(), QStringLiteral("Every 2 failures"));
        QCOMPARE(choices.last(), QStringLiteral("Never"));
        for (const QString &choice : choices) {
            // Each choice is written to row 0 and must read back as the same text, showing that
            // the model knows every one.
            QVERIFY(model->setData(cell(0, RestartColumn), choice));
            QCOMPARE(model->data(cell(0, RestartColumn)).toString(), choice);
        }
        // The loop ends on "Never", which the monitor stores as a failure maximum of 0.
        QCOMPARE(stored(0).getFailureMax(), 0);
    }

    void checkAreaFill_data()
    {
        QTest::addColumn<bool>("monitoring");
        QTest::addColumn<bool>("led");
        QTest::addColumn<QColor>("ledFill");
        // While the row is monitored the LED box corner is white, whatever the LED flag is; only
        // an unmonitored row shows the LED flag's colour.
        QTest::newRow("monitored, LED on") << true << true << white;
        QTest::newRow("monitored, LED off") << true << false << white;
        QTest::newRow("not monitored, LED on") << false << true << greyBox;
        QTest::newRow("not monitored, LED off") << false << false << darkGrey;
    }

    // The fill shows in the corner of the 30 x 30 area, outside the rounded picture.
    void checkAreaFill()
    {
        QFETCH(bool, monitoring);
        QFETCH(bool, led);
        QFETCH(QColor, ledFill);
        QVERIFY(model->setData(cell(0, LedColumn), led));
        QVERIFY(model->setData(cell(0, MonitorColumn), monitoring));
        const QImage image = picture();
        QCOMPARE(image.pixelColor(checkArea(0, LedColumn).topLeft()), ledFill);
        QCOMPARE(image.pixelColor(checkArea(0, MonitorColumn).topLeft()), white);
        // A greyed row: the time-out box is grey, the other row's stays white.
        const QPoint timeoutCorner = MonitorAppStatusDelegate::timeoutBoxRect(cellRect(0, TimeoutColumn)).topLeft();
        // Only row 0 has changed, so only its time-out box follows the monitoring flag.
        QCOMPARE(image.pixelColor(timeoutCorner), monitoring ? white : greyBox);
        QCOMPARE(image.pixelColor(MonitorAppStatusDelegate::timeoutBoxRect(cellRect(1, TimeoutColumn)).topLeft()),
                 white);
    }

    void mouseOnTheCheckBox_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("inside");
        QTest::addColumn<int>("writes");
        // writes is the number of change lines the monitor logs. A double click writes twice and
        // so ends on the starting value, while a right click or a click outside the area writes
        // nothing.
        QTest::newRow("monitor: left click inside") << int(MonitorColumn) << "click" << true << 1;
        QTest::newRow("monitor: left click outside") << int(MonitorColumn) << "click" << false << 0;
        QTest::newRow("monitor: right click inside") << int(MonitorColumn) << "right" << true << 0;
        QTest::newRow("monitor: double click inside") << int(MonitorColumn) << "double" << true << 2;
        QTest::newRow("LED: left click inside") << int(LedColumn) << "click" << true << 1;
        QTest::newRow("LED: left click outside") << int(LedColumn) << "click" << false << 0;
        QTest::newRow("LED: double click inside") << int(LedColumn) << "double" << true << 2;
    }

    void mouseOnTheCheckBox()
    {
        QFETCH(int, column);
        QFETCH(QString, action);
        QFETCH(bool, inside);
        QFETCH(int, writes);
        const QRect area = checkArea(0, column);
        // Inside means the area's last pixel, bottomRight, so the test also shows that the edge
        // counts as a hit. Outside means 5 px in from the cell's left edge, at the area's height.
        const QPoint point = inside ? area.bottomRight() : QPoint(cellRect(0, column).left() + 5, area.center().y());
        const auto flagOf = [column](const appMonitor::WDTApplicationData &application) {
            return column == MonitorColumn ? application.getMonitoringEnabled() : application.getLedMonitoringEnabled();
        };
        const bool before = flagOf(stored(0));
        MessageCapture log;
        if (action == QLatin1String("double"))
            mousegestures::doubleClick(view->viewport(), point);
        else
            QTest::mouseClick(view->viewport(), action == QLatin1String("right") ? Qt::RightButton : Qt::LeftButton, {},
                              point);
        const QString written = column == MonitorColumn
                                    ? QStringLiteral("Modified [vdplayer] monitor status to")
                                    : QStringLiteral("Modified [vdplayer]  monitor via led status to");
        QCOMPARE(linesStartingWith(log, written), writes);
        // An odd number of writes flips the stored flag; 0 or 2 leaves it as it was.
        QCOMPARE(flagOf(stored(0)), writes % 2 == 1 ? !before : before);
        // The model must show what the monitor stored, not just what the click asked for.
        QCOMPARE(model->data(cell(0, column)).toBool(), flagOf(stored(0)));
    }

    // Monitoring off: no editor opens, the LED box takes the events and changes nothing.
    void greyedRowIsNotChanged()
    {
        QVERIFY(model->setData(cell(0, MonitorColumn), false));
        // With monitoring off, neither the time-out editor nor the restart editor opens, so
        // openEditor returns null.
        QVERIFY(!openEditor<QLineEdit>(0, TimeoutColumn));
        QVERIFY(!openEditor<QComboBox>(0, RestartColumn));
        mousegestures::doubleClick(view->viewport(), cellRect(0, TimeoutColumn).center());
        QVERIFY(!view->viewport()->findChild<QLineEdit *>());
        MessageCapture log;
        // The click lands in the centre of the LED area, yet no change is logged and the stored
        // flag stays on.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, checkArea(0, LedColumn).center());
        QCOMPARE(linesStartingWith(log, QStringLiteral("Modified [vdplayer]  monitor via led")), 0);
        QVERIFY(stored(0).getLedMonitoringEnabled());
        // The rest of the row is kept and editable again once monitoring is back.
        QVERIFY(model->setData(cell(0, MonitorColumn), true));
        // The time-out of 120 and the restart threshold survive the monitoring flag going off and
        // on again.
        QCOMPARE(stored(0).getTimeOutValue(), 120);
        QCOMPARE(model->data(cell(0, RestartColumn)).toString(), QStringLiteral("Every 2 failures"));
        QVERIFY(openEditor<QLineEdit>(0, TimeoutColumn));
    }

    void timeoutEditor_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("stored");
        // The editor accepts up to three digits and nothing else. On commit, a value below 60
        // (here 1) or an empty text is stored as 60, and 999 is stored as 300.
        QTest::newRow("a letter is refused") << "1a"
                                             << "1" << 60;
        QTest::newRow("a fourth digit is refused") << "1234"
                                                   << "123" << 123;
        QTest::newRow("empty stores the minimum") << ""
                                                  << "" << 60;
        QTest::newRow("999 stores the maximum") << "999"
                                                << "999" << 300;
        QTest::newRow("within the limits") << "200"
                                           << "200" << 200;
    }

    void timeoutEditor()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, stored);
        auto *editor = openEditor<QLineEdit>(0, TimeoutColumn);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("120"));
        editor->clear();
        QTest::keyClicks(editor, typed);
        QCOMPARE(editor->text(), shown);
        // The QPointer becomes null when the editor is deleted, which is how the test sees the
        // editor close after Return.
        QPointer<QLineEdit> open(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(open.isNull(), patience::busyMachineMs);
        QCOMPARE(this->stored(0).getTimeOutValue(), stored);
        QCOMPARE(model->data(cell(0, TimeoutColumn)).toInt(), stored);
    }

    void timeoutEditorLiesOverItsBox_data()
    {
        QTest::addColumn<bool>("ledColumnShown");
        QTest::addColumn<QList<int>>("widths");
        // An empty list keeps the stretched columns.
        QTest::newRow("with the LED column") << true << QList<int>();
        QTest::newRow("without the LED column") << false << QList<int>();
        QTest::newRow("columns of different widths") << true << QList<int>{300, 120, 120, 200, 240};
        // The zero width given to the LED column never applies, because hidden columns are skipped
        // below.
        QTest::newRow("different widths, no LED column") << false << QList<int>{260, 130, 0, 330, 260};
    }

    void timeoutEditorLiesOverItsBox()
    {
        QFETCH(bool, ledColumnShown);
        QFETCH(QList<int>, widths);
        view->setColumnHidden(LedColumn, !ledColumnShown);
        if (!widths.isEmpty()) {
            view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            for (int column = 0; column < widths.size(); ++column) {
                // Hidden sections are not resized, so the LED column stays hidden.
                if (!view->isColumnHidden(column))
                    view->horizontalHeader()->resizeSection(column, widths.at(column));
            }
        }
        auto *editor = openEditor<QLineEdit>(1, TimeoutColumn);
        QVERIFY(editor);
        const QRect box = MonitorAppStatusDelegate::timeoutBoxRect(cellRect(1, TimeoutColumn));
        // The editor has a fixed size of 70 by 40, and its centre must lie within 2 px (Manhattan
        // distance) of the centre of the box the delegate paints.
        QCOMPARE(editor->size(), QSize(70, 40));
        QVERIFY2((editor->geometry().center() - box.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("editor at %1,%2, box at %3,%4")
                                .arg(editor->x())
                                .arg(editor->y())
                                .arg(box.x())
                                .arg(box.y())));
    }

    // Picking an entry writes it and closes the editor at once.
    void restartPickCommitsAndCloses()
    {
        auto *editor = openEditor<QComboBox>(0, RestartColumn);
        QVERIFY(editor);
        // The combo box holds the same ten entries as restartChoices.
        QCOMPARE(editor->count(), 10);
        QCOMPARE(editor->currentText(), QStringLiteral("Every 2 failures"));
        QPointer<QComboBox> open(editor);
        // Down on the closed combo box moves to the next entry, "Every 3 failures", and that
        // change alone commits the entry and closes the editor.
        QTest::keyClick(editor, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(open.isNull(), patience::busyMachineMs);
        QCOMPARE(model->data(cell(0, RestartColumn)).toString(), QStringLiteral("Every 3 failures"));
        QCOMPARE(stored(0).getFailureMax(), 3);
    }

    // A threshold the choices do not know paints an empty box; the editor then offers
    // the first choice, and leaving it commits that.
    void unknownThresholdOpensOnTheFirstChoice()
    {
        // Row 1's threshold of 1 is not among the choices, so the model gives an empty text for
        // it.
        QCOMPARE(stored(1).getFailureMax(), 1);
        QCOMPARE(model->data(cell(1, RestartColumn)).toString(), QString());
        // A second window that takes the focus away, so the editor loses the focus as it does when
        // the user clicks elsewhere.
        QLineEdit elsewhere;
        elsewhere.show();
        auto *editor = openEditor<QComboBox>(1, RestartColumn);
        QVERIFY(editor);
        QCOMPARE(editor->currentText(), QStringLiteral("Every 2 failures"));
        QPointer<QComboBox> open(editor);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        editor->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(editor->hasFocus(), patience::busyMachineMs);
        elsewhere.activateWindow();
        elsewhere.setFocus();
        // Losing the focus closes the editor and commits the first choice, which is stored as 2.
        QTRY_VERIFY_WITH_TIMEOUT(open.isNull(), patience::busyMachineMs);
        QCOMPARE(stored(1).getFailureMax(), 2);
    }

    void currentCellIsRingedWhileTheTableHasTheFocus_data()
    {
        QTest::addColumn<int>("column");
        // Only columns 0 to 2 are listed, because the time-out and restart columns open editors.
        QTest::newRow("name") << 0;
        QTest::newRow("monitor this application") << 1;
        QTest::newRow("monitor failure via LED") << 2;
    }

    // The cells that open no editor: a focused table shows the keyboard's current cell ringed in
    // the focus ring, just inside the cell; without the focus, no ring.
    void currentCellIsRingedWhileTheTableHasTheFocus()
    {
        QFETCH(int, column);
        // On the window's dark table, which the delegate leaves to the view.
        QPalette dark = view->palette();
        // The ring must show against the window's dark base colour.
        dark.setColor(QPalette::Base, darkGrey);
        view->setPalette(dark);
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        view->setCurrentIndex(cell(1, column));
        view->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(view->hasFocus(), patience::busyMachineMs);
        const QRect ringed = cellRect(1, column);
        // One pixel inside the cell's left edge, where the ring is drawn.
        const QPoint onTheRing(ringed.left() + 1, ringed.center().y());
        QCOMPARE(picture().pixelColor(onTheRing), QColor(widgets::FocusRing::band));
        // Row 0 is not the current cell, so the same point in that row has no ring.
        QVERIFY(picture().pixelColor(cellRect(0, column).left() + 1, cellRect(0, column).center().y())
                != QColor(widgets::FocusRing::band));
        view->clearFocus();
        QVERIFY(picture().pixelColor(onTheRing) != QColor(widgets::FocusRing::band));
    }

    void statusIcon_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("icon");
        // The state word is matched exactly and with case, so "running" in lower case draws no
        // icon.
        QTest::newRow("running") << "RUNNING" << true;
        QTest::newRow("not running") << "NOT_RUNNING" << true;
        QTest::newRow("not responding") << "NOT_RESPONDING" << true;
        QTest::newRow("not monitoring") << "NOT_MONITORING" << true;
        QTest::newRow("unknown word") << "SLEEPING" << false;
        QTest::newRow("other case") << "running" << false;
    }

    // The icon sits 20 px from the cell's left edge; the name starts at 44 px either way.
    void statusIcon()
    {
        QFETCH(QString, state);
        QFETCH(bool, icon);
        // A plain standard model with one row: the name cell holds a list of the name and the
        // state word, which is what the delegate reads.
        QStandardItemModel rows(1, 2);
        rows.setData(rows.index(0, 0), QStringList{QStringLiteral("player"), state});
        rows.setData(rows.index(0, 1), true);
        std::unique_ptr<QTableView> table = tableOver(&rows);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table.get()));
        const QImage image = table->viewport()->grab().toImage();
        const QRect nameCell = table->visualRect(rows.index(0, 0));
        // Offsets are counted from the cell's left edge; the icon must fall between 20 and 39 px,
        // before the name's 44 px start.
        const QList<int> iconColumns = cellpixels::drawnColumns(image, nameCell, 0, 43);
        if (icon) {
            QVERIFY(!iconColumns.isEmpty());
            QVERIFY(iconColumns.first() >= 20 && iconColumns.last() <= 39);
        } else {
            QVERIFY(iconColumns.isEmpty());
        }
        const QList<int> nameColumns = cellpixels::drawnColumns(image, nameCell, 44, 120);
        QVERIFY(!nameColumns.isEmpty());
        // The name is drawn from 44 px whether or not an icon is drawn, and it starts before 50
        // px.
        QVERIFY(nameColumns.first() < 50);
    }
};

QTEST_MAIN(TestMonitorAppStatusDelegate)
#include "tst_monitorappstatusdelegate.moc"
