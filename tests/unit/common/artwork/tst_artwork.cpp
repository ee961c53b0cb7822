// Every picture the two programs load is compiled into them and draws something.

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QSvgRenderer>
#include <QTest>

namespace {

// Resource prefixes that the paths below are joined to. The tool keeps its own copies under a
// separate prefix, so a picture present in both lists is checked once in each program.
const QString kApplicationPictures = QStringLiteral(":/resources/vesk-images/");
const QString kApplicationImages = QStringLiteral(":/resources/images/");
const QString kToolPictures = QStringLiteral(":/Application_Phase3/resources/vesk-images/");

// Scans row by row and stops at the first pixel whose alpha is above zero. A null or 0 x 0 image
// gives false, as does one that is fully transparent, so a picture that decodes but draws nothing
// fails the check.
bool hasVisiblePixels(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

// Loads only from the application prefix. With side 0, the default, the image keeps its own size.
// A positive side stretches it to side x side, ignoring the aspect ratio, with smooth filtering. A
// missing file gives a null image, which stays null when scaled.
QImage picture(const QString &name, int side = 0)
{
    const QImage image(kApplicationPictures + name);
    return side > 0 ? image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : image;
}

// Distance of two colours in RGB, alpha ignored.
int colourDistance(QRgb a, QRgb b)
{
    // Ranges from 0 to 765. For example, 0x102030 against 0x0F2A35 gives 1 + 10 + 5 = 16.
    return qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
}

} // namespace

class TestArtwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows are named by the full resource path, so a failure names the file. The application list
    // comes first, then the one picture under the images prefix, then the tool list.
    void everyPictureLoads_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList application = {
            QStringLiteral("appicon/Application.png"),
            QStringLiteral("appicon/Application_64.png"),
            QStringLiteral("sysbar/minus.svg"),
            QStringLiteral("sysbar/close_icon_default.png"),
            QStringLiteral("infoIcon.png"),
            QStringLiteral("statusindicator/blue1.png"),
            QStringLiteral("statusindicator/yellow1.png"),
            QStringLiteral("statusindicator/red1.png"),
            QStringLiteral("statusindicator/grey1.png"),
            QStringLiteral("statusindicator/trans-green-icon.png"),
            QStringLiteral("checkbox/check_icon_default.png"),
            QStringLiteral("checkbox/check_icon_hover.png"),
            QStringLiteral("checkbox/check_icon_disabled.png"),
            QStringLiteral("checkbox/uncheck.png"),
            QStringLiteral("LED/Rectangle_Green_64x64.png"),
            QStringLiteral("LED/Rectangle_Yellow_64x64.png"),
            QStringLiteral("LED/Rectangle_Red_64x64.png"),
            QStringLiteral("LED/powerLED.png"),
            QStringLiteral("LED/LED-Green_Amber.gif"),
            QStringLiteral("VYX/VYX40QRM-gray.png"),
            QStringLiteral("VYX/VYX40QRM-darkGray-green2.png"),
            QStringLiteral("Display_Transparent.svg"),
            QStringLiteral("NetworkEnvironment/NetworkEnvironment4x.png"),
            QStringLiteral("wifi-icon.png"),
        };
        const QStringList tool = {
            QStringLiteral("appicon/Application_64.png"),
            QStringLiteral("appicon/TraylogowithBell_64x64.png"),
            QStringLiteral("statusindicator/red1.png"),
            QStringLiteral("stepper/BeginCircle.png"),
            QStringLiteral("stepper/InProgressCircle.png"),
            QStringLiteral("stepper/CompletedCircle.png"),
            QStringLiteral("stepper/FailedCircle.png"),
            QStringLiteral("VYX/VYX40QRM-darkGray-green2.png"),
            QStringLiteral("Display_Transparent.svg"),
            QStringLiteral("Arrow-forward-right.svg"),
            QStringLiteral("checkbox/check_icon_default.png"),
            QStringLiteral("checkbox/uncheck.png"),
            QStringLiteral("sysbar/minus.svg"),
            QStringLiteral("sysbar/close_icon_default.png"),
            QStringLiteral("NetworkEnvironment/NetworkEnvironment4x.png"),
        };
        for (const QString &name : application)
            QTest::newRow(qPrintable(kApplicationPictures + name)) << kApplicationPictures + name;
        QTest::newRow(":/resources/images/Downarrow.png") << kApplicationImages + QStringLiteral("Downarrow.png");
        for (const QString &name : tool)
            QTest::newRow(qPrintable(kToolPictures + name)) << kToolPictures + name;
    }

    // The check is picked by the file's extension: SVG, GIF, or any other format through
    // QImageReader. The existence check comes first, so a picture left out of the resources is
    // reported as such and not as a decoding failure.
    void everyPictureLoads()
    {
        QFETCH(QString, path);
        QVERIFY2(QFile::exists(path), "not compiled in");
        // A valid parse alone is not enough. The pixmap is drawn through QIcon, which needs the
        // SVG icon engine, so a null pixmap there means the engine is absent even though
        // QSvgRenderer works.
        if (path.endsWith(QLatin1String(".svg"))) {
            QVERIFY(QSvgRenderer(path).isValid());
            const QPixmap pixmap = QIcon(path).pixmap(64, 32);
            QVERIFY2(!pixmap.isNull(), "the SVG icon engine is missing");
            QVERIFY(hasVisiblePixels(pixmap.toImage()));
        } else if (path.endsWith(QLatin1String(".gif"))) {
            // An animation needs at least two frames, and they must differ. Frame 0 is copied into
            // first before jumping on, because currentImage() follows the current frame. Only the
            // first frame is checked for visible pixels.
            QMovie movie(path);
            QVERIFY(movie.isValid());
            QVERIFY(movie.frameCount() >= 2);
            QVERIFY(movie.jumpToFrame(0));
            const QImage first = movie.currentImage();
            QVERIFY(movie.jumpToFrame(1));
            QVERIFY(hasVisiblePixels(first));
            QVERIFY(first != movie.currentImage());
        } else {
            // canRead() checks that a decoder exists for the data before read() is attempted.
            QImageReader reader(path);
            QVERIFY(reader.canRead());
            const QImage image = reader.read();
            QVERIFY(!image.isNull());
            QVERIFY(hasVisiblePixels(image));
        }
    }

    // Tray and delegates tell states apart by these dots, also when drawn small.
    void statusDotsDifferInColourAtSmallSizes_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("20 x 20") << 20;
        QTest::newRow("15 x 15") << 15;
    }

    // Each dot is scaled to side x side and sampled at column side / 2 and row side * 2 / 3. With
    // side 20 that is pixel (10, 13); with side 15 it is (7, 10). The sample's alpha must be above
    // 100, so it lies on the dot rather than its transparent surroundings.
    void statusDotsDifferInColourAtSmallSizes()
    {
        QFETCH(int, side);
        const QStringList dots = {QStringLiteral("blue1"), QStringLiteral("yellow1"), QStringLiteral("red1"),
                                  QStringLiteral("grey1"), QStringLiteral("trans-green-icon")};
        QList<QRgb> centres;
        for (const QString &dot : dots) {
            const QImage image = picture(QStringLiteral("statusindicator/%1.png").arg(dot), side);
            QCOMPARE(image.size(), QSize(side, side));
            const QRgb centre = image.pixel(side / 2, side * 2 / 3);
            QVERIFY2(qAlpha(centre) > 100, qPrintable(dot));
            centres.append(centre);
        }
        // Every pair is compared once: the five dots give 10 pairs. Each pair must be more than 90
        // apart, and a failure names both dots.
        for (int a = 0; a < centres.size(); ++a) {
            for (int b = a + 1; b < centres.size(); ++b)
                QVERIFY2(colourDistance(centres[a], centres[b]) > 90,
                         qPrintable(dots[a] + QLatin1String(" ~ ") + dots[b]));
        }
    }

    // Each checkbox image, at its own size, must be at most 30 x 30. The hover image must differ
    // from the default one by more than 60 at pixel (5, 20), so both images need to be at least 6
    // x 21.
    void checkImagesFitTheIndicatorAndHoverShows()
    {
        for (const QString &name : {QStringLiteral("check_icon_default"), QStringLiteral("check_icon_hover"),
                                    QStringLiteral("check_icon_disabled"), QStringLiteral("uncheck")}) {
            const QSize size = picture(QStringLiteral("checkbox/%1.png").arg(name)).size();
            QVERIFY2(size.width() <= 30 && size.height() <= 30, qPrintable(name));
        }
        const QImage normal = picture(QStringLiteral("checkbox/check_icon_default.png"));
        const QImage hover = picture(QStringLiteral("checkbox/check_icon_hover.png"));
        QVERIFY(colourDistance(normal.pixel(5, 20), hover.pixel(5, 20)) > 60);
    }

    // QIcon can return a smaller pixmap than asked when the aspect ratio differs, so the exact 200
    // x 100 size is checked first. In row 45, column 100 must be fully transparent, while column 2
    // near the left edge must be drawn.
    void displayOutlineIsSeeThroughInside()
    {
        const QImage tile =
            QIcon(kApplicationPictures + QStringLiteral("Display_Transparent.svg")).pixmap(200, 100).toImage();
        QCOMPARE(tile.size(), QSize(200, 100));
        QCOMPARE(qAlpha(tile.pixel(100, 45)), 0);
        QVERIFY(qAlpha(tile.pixel(2, 45)) > 0);
    }
};

// QTEST_MAIN provides a GUI application, which QPixmap and the QIcon pixmaps above need.
QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
