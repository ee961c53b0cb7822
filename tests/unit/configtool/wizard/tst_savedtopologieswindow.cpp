// The tool's window, shown as the tool shows it, and its saved topologies: the rows built
// at start from the data folder, a damaged list at start (set aside, pictures kept, no
// shutdown), and the end of a run on the real summary page (the tool's drawing, its picture
// written at the laid-out size of the view, its row on the "Saved Topologies" tab).
// Pictures of each go to the screenshot folder.

#include "commandrecord.h"
#include "data/xmlreadwritecontroller.h"
#include "discoveryrows.h"
#include "screenshots.h"
#include "tooldatafolder.h"
#include "view/form2.h"
#include "wizard/mainwindow.h"
#include "wizard/summarypage.h"

#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <sys/stat.h>

namespace {

// The two players of a finished ring as the wizard labels them.
QList<VYXData> ringOfTwo()
{
    // Two players numbered 1 and 2, built as discovery rows and each given the two-line label the
    // topology drawing shows.
    QList<VYXData> players;
    for (int number : {1, 2}) {
        VYXData player = discoveryrows::player(number, QStringLiteral("vesk-p%1").arg(number));
        // The letter is counted from 'A', so player 1 is A and player 2 is B. The second line ends
        // in 10 + number, that is 11 and 12, matching the summary rows passed to the table in the
        // run test.
        player.topologyLabel = QStringLiteral("VYX-%1\n10.43.21.%2").arg(QChar(u'A' + number - 1)).arg(10 + number);
        players << player;
    }
    return players;
}

// Counts pixels exactly equal to opaque white; qRgb sets alpha to 255, so a translucent white
// pixel does not count.
int whitePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(255, 255, 255);
    }
    return count;
}

} // namespace

class SavedTopologiesWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void savedTabAtStart();
    void damagedListAtStart();
    void endOfRunSavesThePicture();

private:
    void openWindow();
    // Looked up by object name on every call, so it always finds the list of the window that
    // openWindow built last; window must exist.
    QListWidget *listWidget() const { return window->findChild<QListWidget *>(QStringLiteral("listWidget")); }
    QLabel *rowLabel(int index) const
    {
        // Each row is an item widget, so its label is found inside that widget, not in the item's
        // own text.
        return listWidget()->itemWidget(listWidget()->item(index))->findChild<QLabel *>(QStringLiteral("label"));
    }
    void showSavedTab();

    ToolDataFolder data;
    std::unique_ptr<MainWindow> window;
};

void SavedTopologiesWindowTest::init()
{
    QVERIFY(data.isValid());
    // Each test starts with an empty data folder, so only what it writes there is read when the
    // window starts.
    data.clear();
}

void SavedTopologiesWindowTest::cleanup()
{
    // Each test opens its own window; dropping it here destroys it before the next init clears the
    // folder.
    window.reset();
}

void SavedTopologiesWindowTest::openWindow()
{
    window = std::make_unique<MainWindow>();
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->showOnPrimaryScreen();
    // Checks and pictures need real sizes, so the test waits until the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void SavedTopologiesWindowTest::showSavedTab()
{
    // Index 0 is the saved-topologies tab; processing events lets its rows lay out before they are
    // read or pictured.
    window->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(0);
    QCoreApplication::processEvents();
}

void SavedTopologiesWindowTest::savedTabAtStart()
{
    const ImageData first = data.writePicture(QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09.png"));
    // An entry that points into the data folder at a file that is never written.
    const ImageData gone{"MAVO_TOPOLOGY_2026-03-02_09-00-00.png",
                         data.path(QStringLiteral("MAVO_TOPOLOGY_2026-03-02_09-00-00.png")).toStdString(),
                         "2026-03-02_09-00-00"};
    const ImageData renamed = data.writePicture(QStringLiteral("lobby east.png"));
    data::XMLReadWriteController::Inst()->setImagedatalist({first, gone, renamed});
    QVERIFY(data::XMLReadWriteController::Inst()->writeXML(XMLFileType::SAVED_TOPOLOGIES));
    // The controller's list is emptied after writing, so the rows can only come from the file read
    // at start.
    data::XMLReadWriteController::Inst()->setImagedatalist({});

    openWindow();
    showSavedTab();

    // Two rows for three entries: the entry without a picture gets none.
    QCOMPARE(listWidget()->count(), 2);
    QCOMPARE(rowLabel(0)->text(), QString::fromStdString(first.Imgname));
    QCOMPARE(rowLabel(1)->text(), QStringLiteral("lobby east.png"));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("saved-topologies-rows.png")));

    QWidget *second = listWidget()->itemWidget(listWidget()->item(1));
    QTest::mouseClick(second->findChild<QPushButton *>(QStringLiteral("rename")), Qt::LeftButton);
    auto *edit = second->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    edit->selectAll();
    // A name with a parent-folder step is refused in the row, and nothing is renamed.
    QTest::keyClicks(edit, QStringLiteral("../lobby"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(second->findChild<QLabel *>(QStringLiteral("label_2"))->text(),
             QStringLiteral("Name can not contain / or \\ or start with a dot"));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("saved-topologies-name-refused.png")));

    // Row 0 is deleted twice, since each delete moves the next row up to index 0.
    for (int left = 2; left > 0; --left) {
        auto *remove =
            listWidget()->itemWidget(listWidget()->item(0))->findChild<QPushButton *>(QStringLiteral("delete_"));
        QTest::mouseClick(remove, Qt::LeftButton);
    }
    QCOMPARE(listWidget()->count(), 1);
    QCOMPARE(rowLabel(0)->text(), QStringLiteral("No saved configurations"));
    // The entry whose picture was missing stays listed.
    QCOMPARE(data.names(), QStringList{QStringLiteral("ImageSetting.xml")});
    // The entry is checked by name in the list file's text.
    QVERIFY(data.read(QStringLiteral("ImageSetting.xml")).contains(gone.Imgname.c_str()));
    QCoreApplication::processEvents();
    QVERIFY(screenshots::save(window.get(), QStringLiteral("saved-topologies-placeholder.png")));
}

void SavedTopologiesWindowTest::damagedListAtStart()
{
    data.writePicture(QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09.png"));
    data.writePicture(QStringLiteral("lobby.png"));
    // A list file cut off in the middle of its first element, so it cannot be parsed.
    data.write(QStringLiteral("ImageSetting.xml"), "<ImageList><ImageSetting Imgname=\"lobby.png\"");
    // The record is cleared so that any command issued while the window starts is seen below.
    CommandRecord::clear();

    openWindow();
    showSavedTab();

    // The damaged list gives the placeholder row, as having no list would.
    QCOMPARE(listWidget()->count(), 1);
    QCOMPARE(rowLabel(0)->text(), QStringLiteral("No saved configurations"));
    const QStringList names = data.names();
    QCOMPARE(names.size(), 3);
    // The damaged file is kept under a new name that starts with the old one, and both pictures
    // are left in place.
    QVERIFY2(names.at(0).startsWith(QStringLiteral("ImageSetting.xml.invalid-")), qPrintable(names.at(0)));
    QCOMPARE(names.mid(1), (QStringList{"MAVO_TOPOLOGY_2026-03-03_14-05-09.png", "lobby.png"}));
    // Waits until the record has settled, then expects it empty: opening the window with a damaged
    // list issued no command.
    QVERIFY(CommandRecord::settle());
    QCOMPARE(CommandRecord::lines(), QStringList());
}

void SavedTopologiesWindowTest::endOfRunSavesThePicture()
{
    openWindow();
    auto *view = window->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    auto *pages = window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    // The summary table as the window fills it (its rows are the run's).
    SummaryPage table(window->findChild<QTableWidget *>(QStringLiteral("tableWidget")),
                      window->findChild<QTableWidget *>(QStringLiteral("tableWidget_2")), view,
                      window->findChild<QLabel *>(QStringLiteral("labelTopologyCompleteMessage")));
    // The view's size right after drawing, kept to show that filling the table and saving did not
    // resize the view.
    QSize drawnFor;
    bool done = false;
    // The end of a run happens in one slot: page, drawing, table, picture.
    QTimer::singleShot(0, window.get(), [&] {
        // All the steps run in one slot on the window's event loop, with no event processed
        // between drawing and saving.
        pages->setCurrentWidget(window->findChild<QWidget *>(QStringLiteral("pageSummary")));
        window->drawLineAnimationWithVyxAndDisplay(view, ringOfTwo());
        drawnFor = view->size();
        table.showTopologyData({QStringLiteral("VYX-A 10.43.21.11#VYX-B 10.43.21.12"),
                                QStringLiteral("VYX-B 10.43.21.12#VYX-A 10.43.21.11")});
        window->saveToplogyImage();
        done = true;
    });
    // A generous timeout for a busy machine; the slot sets done as its last step.
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCoreApplication::processEvents();

    QStringList pictures = data.names().filter(QStringLiteral(".png"));
    QCOMPARE(pictures.size(), 1);
    const QImage picture(data.path(pictures.at(0)));
    // The picture is written at the view's laid-out size in device pixels; for example, a 600 by
    // 400 view at ratio 2 gives 1200 by 800.
    QCOMPARE(picture.size(), view->size() * view->devicePixelRatio());
    QCOMPARE(view->size(), drawnFor);
    QVERIFY(whitePixels(picture) > 300);
    struct stat info;
    // lstat looks at the list file itself, not at what a link would point to, and its permission
    // bits must be read and write for the owner only.
    QCOMPARE(::lstat(QFile::encodeName(data.listPath()).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QVERIFY(data.read(QStringLiteral("ImageSetting.xml")).contains(pictures.at(0).toUtf8()));
    QVERIFY(screenshots::save(picture, QStringLiteral("saved-picture.png")));

    showSavedTab();
    QCOMPARE(listWidget()->count(), 1);
    // The new row's label is the picture's file name.
    QCOMPARE(rowLabel(0)->text(), pictures.at(0));
    QVERIFY(screenshots::save(window.get(), QStringLiteral("saved-topologies-after-run.png")));
}

QTEST_MAIN(SavedTopologiesWindowTest)
#include "tst_savedtopologieswindow.moc"
