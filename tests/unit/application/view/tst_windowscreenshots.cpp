// Pictures of every tab, page and dialog of the monitoring window's forms, of tiles and
// connectors, and of every picture compiled in, taken on a real X server.

#include "screenshots.h"
#include "ui_dialog.h"
#include "ui_mainwindow.h"
#include "ui_pfodialog.h"
#include "view/form.h"
#include "view/line.h"

#include <QDirIterator>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QTest>

namespace {

// The dark colour that fills the whole contact sheet, so the space between and around pictures
// shows as one pane.
const QColor kPane(0x26, 0x26, 0x26);

// Shows the widget, waits for the X server to expose it, then lets pending events run so that
// layout and painting settle before the grab. It returns a null image when the window is never
// exposed, and the callers' size, pixel or save checks then fail on it.
QImage shown(QWidget *widget)
{
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget))
        return QImage();
    QCoreApplication::processEvents();
    return widget->grab().toImage();
}

// Mean lightness of the opaque pixels.
bool isDark(const QImage &image)
{
    // Sums in 64 bits and counts only pixels with alpha above 128, so a mostly transparent icon is
    // judged by its drawn part. Example: opaque pixels of lightness 40 and 100 average 70, under
    // 80, so the image is dark. An image with no opaque pixel is never dark, and the division is
    // skipped.
    qint64 lightness = 0;
    qint64 opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() > 128) {
                lightness += colour.lightness();
                ++opaque;
            }
        }
    }
    return opaque > 0 && lightness / opaque < 80;
}

// Every file under both resource roots, subfolders included, sorted so the contact sheet keeps the
// same order on each run.
QStringList compiledPictures()
{
    QStringList paths;
    for (const QString &root : {QStringLiteral(":/resources"), QStringLiteral(":/Application_Phase3")}) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
    }
    paths.sort();
    return paths;
}

} // namespace

class TestWindowScreenshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The pictures are taken only on X (xcb); any other platform stops the whole run here.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(!screenshots::directory().isEmpty(), "VESK_SCREENSHOT_DIR not set");
    }

    void mainWindowTabsAndPages()
    {
        QMainWindow window;
        Ui_MainWindow ui;
        ui.setupUi(&window);
        window.resize(1471, 596);
        // The stacked widget's page is set for every shot, so tabs other than the one with pages
        // are shown with the page at index 0.
        struct Shot {
            int tab;
            int page;
            const char *file;
        };
        const Shot shots[] = {
            {0, 0, "tab-application-monitor.png"},
            {1, 0, "tab-player-failover-page0.png"},
            {1, 1, "tab-player-failover-page1.png"},
            {1, 2, "tab-player-failover-page2.png"},
            {2, 0, "tab-advanced.png"},
            {3, 0, "tab-remote-server-monitor.png"},
        };
        QList<QImage> images;
        for (const Shot &shot : shots) {
            ui.tabWidget->setCurrentIndex(shot.tab);
            ui.stackedWidget->setCurrentIndex(shot.page);
            const QImage image = shown(&window);
            // The grab must match the resize exactly, so a window the layout or window manager
            // resized is caught.
            QCOMPARE(image.size(), QSize(1471, 596));
            QCOMPARE(image.pixelColor(700, 10), QColor(Qt::black));
            // No two shots may be equal, so a tab or page that did not switch fails, and the
            // message is that shot's file name.
            QVERIFY2(!images.contains(image), shot.file);
            images << image;
            QVERIFY(screenshots::save(image, QString::fromLatin1(shot.file)));
        }
    }

    void dialogs()
    {
        // As the window shows a failed save: its message and the information picture.
        QDialog advanced;
        Ui_Dialog advancedUi;
        advancedUi.setupUi(&advanced);
        advancedUi.label->setText(QStringLiteral("Save Unsuccessful!"));
        advancedUi.label_2->setPixmap(
            QPixmap(QStringLiteral(":/resources/vesk-images/infoIcon.png")).scaled(60, 60, Qt::IgnoreAspectRatio));
        QVERIFY(screenshots::save(shown(&advanced), QStringLiteral("dialog-advanced-settings.png")));

        QDialog confirmation;
        Ui_PFOdialog confirmationUi;
        confirmationUi.setupUi(&confirmation);
        const QImage image = shown(&confirmation);
        // The confirmation dialog must paint (24, 24, 24) at (5, 100), or its picture is not
        // saved.
        QCOMPARE(image.pixelColor(5, 100), QColor(24, 24, 24));
        QVERIFY(screenshots::save(image, QStringLiteral("dialog-pfo.png")));
    }

    // The failover picture's parts as the failover page places them: players in a row, a tile
    // per display, connectors in the four link colours, and the legend lines.
    void tilesAndLines()
    {
        QWidget page;
        page.setStyleSheet(QStringLiteral("background-color: #262626;"));
        page.setAutoFillBackground(true);
        page.resize(900, 420);
        const QStringList addresses = {QStringLiteral("10.0.0.11"), QStringLiteral("10.0.0.12"),
                                       QStringLiteral("10.0.0.13")};
        for (int i = 0; i < addresses.size(); ++i) {
            auto *player = new QLabel(&page);
            player->setPixmap(QPixmap(QStringLiteral(":/resources/vesk-images/VYX/VYX40QRM-darkGray-green2.png")));
            player->setScaledContents(true);
            player->setGeometry(300 + i * 200, 20, 150, 50);
            auto *tile = new Form(&page);
            tile->setGeometry(20, 110 + i * 100, 160, 80);
            tile->pubSetTVDisplayImage(QStringLiteral("Content shown from\n") + addresses[i], 80, 160);
        }
        const struct {
            QPoint first, second;
            QColor colour;
            Qt::PenStyle style;
            const char *caption;
        } links[] = {
            {{375, 70}, {180, 150}, QColor(0, 174, 239), Qt::SolidLine, "Primary"},
            {{575, 70}, {180, 250}, QColor(243, 213, 78), Qt::SolidLine, "Failover"},
            {{775, 70}, {180, 350}, QColor(71, 91, 108), Qt::DotLine, ""},
            {{395, 70}, {180, 260}, QColor(255, 0, 0), Qt::DotLine, ""},
        };
        for (const auto &link : links) {
            // Each connector is a Line covering the whole page, with its end points in page
            // coordinates. The third argument is true only for a link with a caption.
            auto *line = new Line(&page, true, *link.caption != '\0');
            line->setGeometry(page.rect());
            line->setColor(link.colour);
            line->setStyle(link.style);
            line->setWidth(3);
            line->setText(QString::fromLatin1(link.caption));
            line->setpoints(link.first, link.second);
        }
        // The legend reuses the four links' colours and styles, each in its own 80 by 20 widget,
        // drawn from (5, 10) to (75, 10) in its own coordinates.
        for (int i = 0; i < 4; ++i) {
            auto *legend = new Line(&page, false, false);
            legend->setGeometry(700, 250 + i * 40, 80, 20);
            legend->setColor(links[i].colour);
            legend->setStyle(links[i].style);
            legend->setpoints(QPoint(5, 10), QPoint(75, 10));
        }
        const QImage image = shown(&page);
        // (740, 260) lies on the first legend line. Its widget starts at (700, 250), so the point
        // is (40, 10) locally, between x 5 and 75 on y 10, and must carry the Primary colour.
        QCOMPARE(image.pixelColor(740, 260), QColor(0, 174, 239));
        QVERIFY(screenshots::save(image, QStringLiteral("tiles-and-lines.png")));
    }

    void contactSheetOfEveryPicture()
    {
        const QStringList paths = compiledPictures();
        QVERIFY(paths.contains(QStringLiteral(":/resources/images/Downarrow.png")));
        QVERIFY(paths.contains(QStringLiteral(":/Application_Phase3/resources/vesk-images/Arrow-forward-right.svg")));
        const QSize cell(230, 130);
        const int columns = 6;
        // Rows are rounded up. For example, 13 pictures in 6 columns give (13 + 5) / 6 = 3 rows of
        // 130 pixels on a sheet 1380 wide.
        QImage sheet(cell.width() * columns, cell.height() * int((paths.size() + columns - 1) / columns),
                     QImage::Format_ARGB32);
        sheet.fill(kPane);
        QPainter painter(&sheet);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 6));
        for (int i = 0; i < paths.size(); ++i) {
            const QRect box(QPoint((i % columns) * cell.width(), (i / columns) * cell.height()), cell);
            // Leaves 10 pixels at each side and 8 at the top, with 36 below for the path label.
            const QRect pictureBox = box.adjusted(10, 8, -10, -36);
            // A null pixmap means the resource could not be drawn, and the check fails naming its
            // path.
            const QPixmap picture = QIcon(paths[i]).pixmap(pictureBox.size());
            QVERIFY2(!picture.isNull(), qPrintable(paths[i]));
            // Kept within the box, then centred in it. For example, a 210 by 86 box holding a 100
            // by 50 picture leaves 55 pixels on each side and 18 above and below.
            const QSize size = picture.size().boundedTo(pictureBox.size());
            const QRect place = QRect(QPoint(0, 0), size)
                                    .translated(pictureBox.center() - QRect(QPoint(0, 0), size).center());
            // Pictures drawn for white controls (the table's drop-down arrow) get a white chip.
            if (isDark(picture.toImage()))
                painter.fillRect(place.adjusted(-6, -6, 6, 6), Qt::white);
            painter.drawPixmap(place, picture);
            QString label = paths[i];
            // Shortens the long shared folder so that more of each path fits under its picture.
            label.replace(QStringLiteral("/resources/vesk-images/"), QStringLiteral("/…/"));
            // The label fills the bottom 32 pixels of the cell. Paths have no spaces, so they wrap
            // at any character.
            painter.drawText(box.adjusted(4, cell.height() - 34, -4, -2), Qt::AlignCenter | Qt::TextWrapAnywhere,
                             label);
        }
        // Painting must end before the sheet it paints on is saved.
        painter.end();
        QVERIFY(screenshots::save(sheet, QStringLiteral("contact-sheet.png")));
    }
};

QTEST_MAIN(TestWindowScreenshots)
#include "tst_windowscreenshots.moc"
