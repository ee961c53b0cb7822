// The summary page: the pair table from the summary rows, and the picture of the
// topology view written at the end of a run, laid out even when the page became
// current in the same slot, or an honest "could not be saved" on the page.

#include "messagecapture.h"
#include "screenshots.h"
#include "tooldatafolder.h"
#include "ui_mainwindow.h"
#include "wizard/summarypage.h"

#include <QDir>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <sys/stat.h>

namespace {

const QString savedText = QStringLiteral(
    "<html><head/><body><p>Player Failover configuration is complete!<br/>A reference image of above topology has "
    "been saved and can be viewed under the saved topology tab.<br/></p></body></html>");
const QRgb tileColour = qRgb(200, 30, 30);

// Where a label's picture holds text in the warning colour rgb(239, 41, 41) (a strong red,
// anti-aliased) and where text of the plain colour (dark on the test's light window): the
// first and last pixel row of each, -1 for none.
struct TextRows {
    int warningFirst = -1;
    int warningLast = -1;
    int plainFirst = -1;
    int plainLast = -1;
};

TextRows textRows(const QImage &image)
{
    TextRows rows;
    const auto note = [](int &first, int &last, int y) {
        if (first < 0)
            first = y;
        last = y;
    };
    for (int y = 0; y < image.height(); ++y) {
        bool warning = false;
        bool plain = false;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            warning |= pixel.red() - qMax(pixel.green(), pixel.blue()) > 120;
            plain |= qMax(pixel.red(), qMax(pixel.green(), pixel.blue())) < 80;
        }
        if (warning)
            note(rows.warningFirst, rows.warningLast, y);
        if (plain)
            note(rows.plainFirst, rows.plainLast, y);
    }
    return rows;
}

} // namespace

class SummaryPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void tableFromSummaryRows();
    void pictureOfTheLaidOutView();
    void failedSaveIsSaidOnThePage();
    void playersThatDidNotStoreTheRunAreNamed();
    void everyLineShowsOnTheWindowsPage();

private:
    // What the end of a run does in one slot: the page made current, the drawing, the picture.
    std::optional<ImageData> finishRun();

    ToolDataFolder data;
    QWidget *window = nullptr;
    QStackedWidget *pages = nullptr;
    QTableWidget *pairTable = nullptr;
    QTableWidget *headerStrip = nullptr;
    QGraphicsView *view = nullptr;
    QLabel *message = nullptr;
    std::unique_ptr<SummaryPage> summary;
};

void SummaryPageTest::init()
{
    QVERIFY(data.isValid());
    data.clear();
    window = new QWidget;
    window->resize(1200, 600);
    auto *outer = new QVBoxLayout(window);
    pages = new QStackedWidget;
    outer->addWidget(pages);
    pages->addWidget(new QLabel(QStringLiteral("discovery")));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto *middle = new QHBoxLayout;
    auto *tables = new QVBoxLayout;
    headerStrip = new QTableWidget(1, 3);
    pairTable = new QTableWidget(0, 3);
    // As on the tool's page: the table is as wide as its columns.
    pairTable->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    pairTable->horizontalHeader()->hide();
    pairTable->verticalHeader()->hide();
    tables->addWidget(headerStrip);
    tables->addWidget(pairTable);
    middle->addLayout(tables);
    view = new QGraphicsView;
    view->setStyleSheet(QStringLiteral("background-color: black;"));
    view->setFrameShape(QFrame::NoFrame);
    middle->addWidget(view, 1);
    column->addLayout(middle, 1);
    message = new QLabel(savedText);
    column->addWidget(message);
    pages->addWidget(page);
    summary = std::make_unique<SummaryPage>(pairTable, headerStrip, view, message);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void SummaryPageTest::cleanup()
{
    summary.reset();
    delete window;
    window = nullptr;
}

void SummaryPageTest::tableFromSummaryRows()
{
    summary->showTopologyData(
        {QStringLiteral("VYX-A 10.1.2.3#VYX-B 10.1.2.4"), QStringLiteral("VYX-B 10.1.2.4#VYX-A 10.1.2.3")});

    QCOMPARE(pairTable->rowCount(), 2);
    const QStringList left{"VYX-A 10.1.2.3", "VYX-B 10.1.2.4"};
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(pairTable->item(row, 0)->text(), left.at(row));
        QCOMPARE(pairTable->item(row, 2)->text(), left.at(1 - row));
        for (int column : {0, 2}) {
            QCOMPARE(pairTable->item(row, column)->font().pointSize(), 11);
            QCOMPARE(pairTable->item(row, column)->textAlignment(), int(Qt::AlignCenter));
        }
        QVERIFY(pairTable->item(row, 1)->text().isEmpty());
        QVERIFY(!pairTable->item(row, 1)->icon().pixmap(16).isNull());
    }
    QCOMPARE((QList<int>{pairTable->columnWidth(0), pairTable->columnWidth(1), pairTable->columnWidth(2)}),
             (QList<int>{200, 30, 200}));
    QCOMPARE((QList<int>{headerStrip->columnWidth(0), headerStrip->columnWidth(1), headerStrip->columnWidth(2)}),
             (QList<int>{200, 70, 200}));

    // The next run shows its own rows only.
    summary->showTopologyData({QStringLiteral("VYX-C 10.1.2.5#")});
    QCOMPARE(pairTable->rowCount(), 1);
    QCOMPARE(pairTable->item(0, 0)->text(), QStringLiteral("VYX-C 10.1.2.5"));
    QCOMPARE(pairTable->item(0, 2)->text(), QString());
}

std::optional<ImageData> SummaryPageTest::finishRun()
{
    pages->setCurrentIndex(1);
    auto *scene = new QGraphicsScene(view);
    scene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(view->size())));
    scene->addLine(QLineF(20, view->height() / 2.0, view->width() - 20, view->height() / 2.0), QPen(Qt::white, 4));
    view->setScene(scene);
    for (int x : {30, view->width() - 90}) {
        auto *tile = new QLabel(view);
        tile->setStyleSheet(QStringLiteral("background-color: rgb(200, 30, 30);"));
        tile->setGeometry(x, 20, 60, 30);
        tile->show();
    }
    summary->showTopologyData({QStringLiteral("VYX-A#VYX-B"), QStringLiteral("VYX-B#VYX-A")});
    return summary->saveToplogyImage();
}

void SummaryPageTest::pictureOfTheLaidOutView()
{
    MessageCapture log;
    std::optional<ImageData> entry;
    // Everything in one slot, as the end of a run has it: nothing laid out in between.
    QTimer::singleShot(0, this, [&] { entry = finishRun(); });
    QTRY_VERIFY_WITH_TIMEOUT(entry.has_value(), 20000);

    QVERIFY(log.contains(QStringLiteral("Save Button Pressed")));
    const QString name = QString::fromStdString(entry->Imgname);
    QVERIFY2(QRegularExpression(QStringLiteral("^MAVO_TOPOLOGY_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.png$"))
                 .match(name)
                 .hasMatch(),
             qPrintable(name));
    QCOMPARE(QString::fromStdString(entry->imgpath), data.path(name));
    QCOMPARE(QStringLiteral("MAVO_TOPOLOGY_") + QString::fromStdString(entry->imgModifiedDate) + ".png", name);
    struct stat info;
    QCOMPARE(::lstat(QFile::encodeName(data.path(name)).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0600);
    QCOMPARE(message->text(), savedText);

    // The picture has the size the view keeps once everything settled.
    QCoreApplication::processEvents();
    const QImage picture(data.path(name));
    QCOMPARE(picture.size(), view->size() * view->devicePixelRatio());
    QVERIFY(view->width() > 500);
    const qreal ratio = view->devicePixelRatio();
    QCOMPARE(picture.pixel(QPoint(view->width() / 2, view->height() / 2) * ratio), qRgb(255, 255, 255));
    QCOMPARE(picture.pixel(QPoint(40, 30) * ratio), tileColour);
    QCOMPARE(picture.pixel(QPoint(view->width() - 50, 30) * ratio), tileColour);
}

void SummaryPageTest::failedSaveIsSaidOnThePage()
{
    // The data folder cannot be made: a file stands where its parent should be.
    QTemporaryDir blocked;
    QFile(blocked.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked.filePath(QStringLiteral("file/share"))));
    MessageCapture log;
    std::optional<ImageData> entry{ImageData()};

    entry = finishRun();
    qputenv("XDG_DATA_HOME", home);

    QVERIFY(!entry);
    QVERIFY(log.contains(QStringLiteral("Configuration Not Saved Error")));
    QCOMPARE(message->text(), QStringLiteral("<html><head/><body><p>Player Failover configuration is complete!<br/>The "
                                             "reference image could not be saved.<br/></p></body></html>"));

    // The next run that saves says so again.
    QVERIFY(summary->saveToplogyImage().has_value());
    QCOMPARE(message->text(), savedText);
}

// A run some player did not store is not called complete: the players are named in the
// warning colour, and the picture is still saved, marked as not stored in its name and with
// the lines above the drawing.
void SummaryPageTest::playersThatDidNotStoreTheRunAreNamed()
{
    summary->setNotStored({QStringLiteral("VYX-A 10.1.2.3 has not stored its displays: run the configuration again"),
                           QStringLiteral("VYX-<b> has not stored its displays: run the configuration again")});
    const std::optional<ImageData> entry = finishRun();
    QVERIFY(entry.has_value());
    const QString name = QString::fromStdString(entry->Imgname);
    QCOMPARE(name, QStringLiteral("MAVO_TOPOLOGY_") + QString::fromStdString(entry->imgModifiedDate)
                       + QStringLiteral("_NOT_STORED.png"));
    const QImage picture(data.path(name));
    const qreal ratio = view->devicePixelRatio();
    const int band = picture.height() - int(view->height() * ratio);
    QCOMPARE(picture.width(), int(view->width() * ratio));
    // Two lines of the warning colour in the band, the drawing below it as it was.
    const TextRows lines = textRows(picture.copy(0, 0, picture.width(), band));
    QVERIFY(band > 0 && lines.warningFirst >= 0);
    QVERIFY2(lines.warningLast - lines.warningFirst > QFontMetrics(QFont()).height(), "two lines");
    QCOMPARE(picture.pixel(QPoint(40, 30 + int(band / ratio)) * ratio), tileColour);

    QCOMPARE(message->text(),
             QStringLiteral("<html><head/><body><p><span style=\"color:rgb(239, 41, 41);\">VYX-A 10.1.2.3 has not "
                            "stored its displays: run the configuration again<br/>VYX-&lt;b&gt; has not stored its "
                            "displays: run the configuration again</span><br/>A reference image of above topology has "
                            "been saved and can be viewed under the saved topology tab.<br/></p></body></html>"));
    // What the page shows: the two lines in the warning colour, the line of the picture below
    // them in the plain colour.
    const TextRows failed = textRows(message->grab().toImage());
    QVERIFY(failed.warningFirst >= 0);
    QVERIFY2(failed.warningLast - failed.warningFirst > message->fontMetrics().height(), "two lines");
    QVERIFY(failed.plainFirst > failed.warningLast);

    summary->setNotStored({});
    const std::optional<ImageData> stored = summary->saveToplogyImage();
    QVERIFY(stored.has_value());
    QVERIFY(!QString::fromStdString(stored->Imgname).contains(QStringLiteral("NOT_STORED")));
    QCOMPARE(QImage(data.path(QString::fromStdString(stored->Imgname))).size(), view->size() * ratio);
    QCOMPARE(message->text(), savedText);
    const TextRows complete = textRows(message->grab().toImage());
    QCOMPARE(complete.warningFirst, -1);
    QVERIFY(complete.plainFirst >= 0);
}

// On the window's own summary page, a run four players did not store shows every line: the
// message grows to hold the four red lines and the line of the saved picture below them.
void SummaryPageTest::everyLineShowsOnTheWindowsPage()
{
    QMainWindow window;
    Ui::MainWindow form;
    form.setupUi(&window);
    // The tool's least size on a 1920 x 1080 screen.
    window.resize(1344, 864);
    form.stackedWidget->setCurrentWidget(form.pageSummary);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    SummaryPage page(form.tableWidget, form.tableWidget_2, form.graphicsView, form.labelTopologyCompleteMessage);
    QStringList lines;
    for (const QChar player : {u'A', u'B', u'C', u'D'})
        lines << QStringLiteral("VYX-%1 10.43.21.1%2 has not stored its displays: run the configuration again")
                     .arg(player)
                     .arg(player.unicode() - u'A' + 1);
    page.setNotStored(lines);
    QVERIFY(page.saveToplogyImage().has_value());
    page.layOut();
    QLabel *shown = form.labelTopologyCompleteMessage;
    QVERIFY2(shown->height() >= shown->sizeHint().height(),
             qPrintable(QStringLiteral("%1 of %2 pixels").arg(shown->height()).arg(shown->sizeHint().height())));
    QVERIFY(form.pageSummary->rect().contains(QRect(shown->mapTo(form.pageSummary, QPoint(0, 0)), shown->size())));
    const TextRows rows = textRows(shown->grab().toImage());
    QVERIFY2(rows.warningLast - rows.warningFirst > 3 * shown->fontMetrics().height(), "four lines");
    QVERIFY(screenshots::save(&window, QStringLiteral("summary-four-not-stored.png")));
}

QTEST_MAIN(SummaryPageTest)
#include "tst_summarypage.moc"
