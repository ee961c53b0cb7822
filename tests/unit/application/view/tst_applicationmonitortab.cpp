// The "Application Monitor" tab of the real window, with the real status model and
// application monitor, against a fake service in a private network namespace: the
// table's set-up, Add through a chooser stand-in, Remove, Stop/Start Monitoring All,
// and the buttons the list's size enables.

#include "appmonitor/statustablemodel.h"
#include "core/wdtmain.h"
#include "delegates/monitorappstatusdelegate.h"
#include "messagecapture.h"
#include "monitoredprogram.h"
#include "patience.h"
#include "windowfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <malloc.h>
#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's count of what its allocator handed out (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// What the program's heap holds, in bytes: the arenas' blocks in use and the mapped ones, or
// under AddressSanitizer what its allocator handed out.
qint64 heapInUse()
{
#ifdef __SANITIZE_ADDRESS__
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

enum Column { NameColumn, MonitorColumn, LedColumn, TimeoutColumn };

// What the window asked the file chooser, and what the chooser answers next.
struct ChooserStub {
    QStringList answers;
    QStringList folders;
    QStringList captions;
    QStringList filters;
    QList<QWidget *> parents;
};

} // namespace

class TestApplicationMonitorTab : public QObject
{
    Q_OBJECT

private:
    WindowFixture fixture;
    view::MainWindow *window = nullptr;
    std::shared_ptr<ChooserStub> chooser = std::make_shared<ChooserStub>();
    wdtModel::StatusTableModel *model = nullptr;
    QTableView *table = nullptr;

    template <typename T>
    T *child(const char *name) const
    {
        return fixture.child<T>(name);
    }

    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    void press(const char *name) const { QTest::mouseClick(button(name), Qt::LeftButton); }

    QStringList names() const
    {
        QStringList rows;
        for (const appMonitor::WDTApplicationData &application : model->getAppList())
            rows << application.getName();
        return rows;
    }

    void add(const QString &path)
    {
        chooser->answers << path;
        press("addApplication");
    }

    // A press on the row's name, as a user selects it.
    void selectRow(int row)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(model->index(row, 0)).center());
        QTRY_VERIFY_WITH_TIMEOUT(table->selectionModel()->isRowSelected(row, QModelIndex()), patience::busyMachineMs);
    }

    void removeAll()
    {
        while (model->rowCount() > 0) {
            selectRow(0);
            press("removeApplication");
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(fixture.start({}), "binds the suite's fixed ports: run in a private network namespace");
        window = fixture.window();
        window->setApplicationFileChooser(
            [stub = chooser](QWidget *parent, const QString &caption, const QString &folder, const QString &filter) {
                stub->parents << parent;
                stub->captions << caption;
                stub->folders << folder;
                stub->filters << filter;
                return stub->answers.isEmpty() ? QString() : stub->answers.takeFirst();
            });
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        model = wdt::WDTMain::getInst()->getStatusModel();
        table = child<QTableView>("statusTable");
        QCOMPARE(model->rowCount(), 0);
    }

    void cleanupTestCase() { fixture.stop(); }

    void tableIsSetUp()
    {
        QCOMPARE(table->model(), model);
        QVERIFY(qobject_cast<MonitorAppStatusDelegate *>(table->itemDelegate()));
        QCOMPARE(table->itemDelegate()->parent(), window);
        QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
        QCOMPARE(table->horizontalHeader()->styleSheet(),
                 QStringLiteral("color: rgb(255,255,255);font: 10pt \"Segoe UI Reg\";"));
        QVERIFY(!table->verticalHeader()->isVisible());
        QCOMPARE(table->editTriggers(), QAbstractItemView::AllEditTriggers);
        QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
        // This platform has LEDs: the LED column shows.
        QVERIFY(!table->isColumnHidden(LedColumn));
        QVERIFY(!button("removeApplication")->isEnabled());
        const QString help = child<QLabel>("label_2")->text();
        QVERIFY(help.startsWith(QStringLiteral("<html>1. To start monitoring, click on Add and choose your "
                                               "application<br>2. To pause monitoring")));
        QCOMPARE(help.count(QStringLiteral("<img src=:/resources/vesk-images/LED/powerLED.png width=16 height=16 "
                                           "style=vertical-align:bottom>")),
                 3);
        QVERIFY(help.contains(QStringLiteral("Rectangle_Green_64x64.png  width=16")));
        QVERIFY(help.endsWith(QStringLiteral("after number of application failures.</html>")));
    }

    void addTakesTheChosenFile()
    {
        add(QStringLiteral("/opt/app/player.bin.sh"));
        QCOMPARE(names(), QStringList{QStringLiteral("player")});
        QCOMPARE(model->getAppList().first().getPath(), QStringLiteral("/opt/app"));
        QCOMPARE(chooser->folders.last(), QCoreApplication::applicationDirPath());
        QCOMPARE(chooser->captions.last(), QStringLiteral("Open File"));
        QCOMPARE(chooser->filters.last(), QString());
        QCOMPARE(chooser->parents.last(), window);
        // Cancelled: nothing is added; the dialog had opened in the chosen file's folder.
        MessageCapture log;
        press("addApplication");
        QCOMPARE(chooser->folders.last(), QStringLiteral("/opt/app"));
        QCOMPARE(names(), QStringList{QStringLiteral("player")});
        QVERIFY(log.contains(QStringLiteral("Add button clicked")));
        QVERIFY(!log.messages().join(QLatin1Char('\n')).contains(QStringLiteral("to Monitoring List")));
    }

    void addIsDisabledWhileTheListIsFull()
    {
        for (const char *name : {"signage", "kiosk", "ticker"})
            add(QStringLiteral("/opt/app/%1").arg(QLatin1String(name)));
        QCOMPARE(model->rowCount(), 4);
        QVERIFY(button("addApplication")->isEnabled());
        add(QStringLiteral("/opt/app/clock"));
        QCOMPARE(model->rowCount(), 5);
        QVERIFY(!button("addApplication")->isEnabled());

        // Removing one enables Add again; Remove waits for the next press on a row.
        selectRow(4);
        QVERIFY(button("removeApplication")->isEnabled());
        press("removeApplication");
        QCOMPARE(model->rowCount(), 4);
        QVERIFY(!names().contains(QStringLiteral("clock")));
        QVERIFY(button("addApplication")->isEnabled());
        QVERIFY(!button("removeApplication")->isEnabled());
        QVERIFY(!table->currentIndex().isValid());

        // Six, as the manager publishes a hand-edited list file: full as well.
        QList<appMonitor::WDTApplicationData> six = model->getAppList();
        for (const char *name : {"extra1", "extra2"})
            six << appMonitor::WDTApplicationData(QString::fromLatin1(name), QStringLiteral("/opt/app"));
        model->updateAppList(six);
        QVERIFY(!button("addApplication")->isEnabled());
        model->init();
        QCOMPARE(model->rowCount(), 4);
        QVERIFY(button("addApplication")->isEnabled());
    }

    void removeWithoutSelectionOnlyLogs()
    {
        // Enabled by a press on a row whose selection is gone again.
        selectRow(0);
        table->clearSelection();
        QVERIFY(button("removeApplication")->isEnabled());
        const QStringList before = names();
        MessageCapture log;
        press("removeApplication");
        QCOMPARE(names(), before);
        QVERIFY(log.contains(QStringLiteral("Remove button clicked")));
        QVERIFY(!log.messages().join(QLatin1Char('\n')).contains(QStringLiteral("removed")));
    }

    // One row's box switched off in the table flips the text; pressing it switches all on.
    void stopAndStartMonitoringAll()
    {
        QPushButton *all = button("stopMonitoringAll");
        QCOMPARE(all->text(), QStringLiteral("Stop Monitoring All"));
        QStyleOptionViewItem option;
        option.rect = table->visualRect(model->index(1, MonitorColumn));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          MonitorAppStatusDelegate::GetCheckBoxRect(option, model->index(1, MonitorColumn)).center());
        QVERIFY(!model->getAppList().at(1).getMonitoringEnabled());
        QCOMPARE(all->text(), QStringLiteral("Start Monitoring All"));

        MessageCapture log;
        press("stopMonitoringAll");
        QVERIFY(log.contains(QStringLiteral("Start Monitor All  button clicked")));
        for (const appMonitor::WDTApplicationData &application : model->getAppList())
            QVERIFY(application.getMonitoringEnabled());
        QCOMPARE(all->text(), QStringLiteral("Stop Monitoring All"));

        press("stopMonitoringAll");
        QVERIFY(log.contains(QStringLiteral("Stop Monitor All button clicked")));
        for (const appMonitor::WDTApplicationData &application : model->getAppList())
            QVERIFY(!application.getMonitoringEnabled());
        QCOMPARE(all->text(), QStringLiteral("Start Monitoring All"));
        press("stopMonitoringAll");
        QCOMPARE(all->text(), QStringLiteral("Stop Monitoring All"));
    }

    // The monitor publishes its list on every state change, also while the user types.
    void aTimeOutBeingTypedSurvivesPublishedStateChanges()
    {
        const QModelIndex timeout = model->index(0, TimeoutColumn);
        QCOMPARE(model->data(timeout).toInt(), 60);
        // Moving onto the cell opens its editor, as a click on it does.
        table->setCurrentIndex(model->index(0, NameColumn));
        table->setCurrentIndex(timeout);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(timeout));
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("150"));

        QList<appMonitor::WDTApplicationData> published = model->getAppList();
        for (appMonitor::WDTApplicationData &application : published)
            application.setState(application.getState() == NOT_RESPONDING ? RUNNING : NOT_RESPONDING);
        model->updateAppList(published);
        QCOMPARE(model->data(model->index(1, NameColumn)).toStringList().value(1),
                 QString::fromLatin1(applicationStateWord(published.at(1).getState())));
        QCOMPARE(editor->text(), QStringLiteral("150"));

        // The view commits on its next turn of the event loop.
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(model->data(timeout).toInt(), 150, patience::busyMachineMs);
        QCOMPARE(model->getAppList().at(0).getTimeOutValue(), 150);
    }

    // A program that hangs and recovers all day long: each publication repaints the table,
    // and none may leave memory behind.
    void publishedStateChangesKeepNoMemory()
    {
        QList<appMonitor::WDTApplicationData> published = model->getAppList();
        const auto flip = [&] {
            published[0].setState(published[0].getState() == NOT_RESPONDING ? RUNNING : NOT_RESPONDING);
            model->updateAppList(published);
            QCoreApplication::processEvents();
        };
        // From an empty pixmap cache, which earlier paints may have filled to its limit.
        QPixmapCache::clear();
        // What the first publications keep (how each state is drawn) is theirs to keep.
        for (int i = 0; i < 4; ++i)
            flip();
        const qint64 before = heapInUse();
        for (int i = 0; i < 300; ++i)
            flip();
        const qint64 grown = heapInUse() - before;
        QVERIFY2(grown < 1024 * 1024, qPrintable(QStringLiteral("%1 bytes more after 300 state changes").arg(grown)));
    }

    void emptyingTheListDisablesRemoveAndStopStart()
    {
        removeAll();
        QCOMPARE(model->rowCount(), 0);
        QVERIFY(!button("removeApplication")->isEnabled());
        QVERIFY(!button("stopMonitoringAll")->isEnabled());
        QVERIFY(button("addApplication")->isEnabled());
    }

    // The chosen path reaches the monitor as a name: the running copy is found under it,
    // and nothing the characters would make a shell do happens.
    void fileNameWithShellCharactersIsOnlyAName()
    {
        QTemporaryDir workingDirectory;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workingDirectory.path()));
        const QString name = MonitoredProgram::unique()
                             + QStringLiteral(" ;touch pwned1; $(touch pwned2) `touch pwned3` | x");
        MonitoredProgram program(name);
        QVERIFY(program.isValid());
        QVERIFY(program.start(QStringLiteral("run")) > 0);
        add(program.filePath());
        QCOMPARE(names(), QStringList{name});
        QTRY_COMPARE_WITH_TIMEOUT(model->data(model->index(0, NameColumn)).toStringList(),
                                  (QStringList{name, QStringLiteral("RUNNING")}), 30000);
        selectRow(0);
        press("removeApplication");
        const QStringList left = QDir(workingDirectory.path()).entryList(QDir::Files)
                                 + QDir(program.directory()).entryList({QStringLiteral("pwned*")}, QDir::Files);
        QDir::setCurrent(previous);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char(' '))));
        QCOMPARE(model->rowCount(), 0);
    }
};

QTEST_MAIN(TestApplicationMonitorTab)
#include "tst_applicationmonitortab.moc"
