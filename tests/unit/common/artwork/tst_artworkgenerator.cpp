// The picture generator of the build: a source that does not parse or draws nothing stops the
// build instead of shipping a blank picture.

#include <QFile>
#include <QImage>
#include <QMovie>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// VESK_ARTWORK_FIXTURES must be a string literal, since it is joined to "/" by literal
// concatenation at compile time.
QString fixture(const QString &name)
{
    return QStringLiteral(VESK_ARTWORK_FIXTURES "/") + name;
}

// The defaults, exit code -1 and no error text, remain when the generator did not end normally.
// Such a run then fails every exit-code comparison below.
struct Run {
    int exitCode = -1;
    QString errors;
};

// The arguments are the output path, the size, then one or more sources. It waits up to 60 s. The
// exit code and standard error are recorded only on a normal exit, so a timeout, a crash or a
// failure to start keeps the defaults of Run.
Run generate(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(VESK_ARTWORK_GENERATOR), arguments);
    Run run;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit) {
        run.exitCode = process.exitCode();
        run.errors = QString::fromUtf8(process.readAllStandardError());
    }
    return run;
}

} // namespace

class TestArtworkGenerator : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of this object. Every case writes under a different file name, so one
    // case's output cannot satisfy or disturb another's checks.
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Columns: output file name, size ("WxH", or "-" for an SVG output), sources, and text
    // expected in standard error. As the rows show, the output's extension picks the mode: PNG,
    // GIF animation, or SVG copy.
    void badSourcesFail_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<QString>("error");
        QTest::newRow("broken SVG") << "a.png"
                                    << "20x20" << QStringList{fixture("broken.svg")} << "not a valid SVG picture";
        QTest::newRow("SVG that draws nothing") << "b.png"
                                                << "20x20" << QStringList{fixture("blank.svg")} << "renders nothing";
        QTest::newRow("missing source") << "c.png"
                                        << "20x20" << QStringList{fixture("none.svg")} << "not a valid SVG picture";
        QTest::newRow("no size") << "d.png"
                                 << "0x20" << QStringList{fixture("dot.svg")} << "not a size";
        QTest::newRow("animation of one frame") << "e.gif"
                                                << "20x20" << QStringList{fixture("dot.svg")} << "at least two frames";
        QTest::newRow("animation with a broken frame")
            << "f.gif"
            << "20x20" << QStringList{fixture("dot.svg"), fixture("broken.svg")} << "not a valid SVG picture";
        QTest::newRow("broken SVG copied") << "g.svg"
                                           << "-" << QStringList{fixture("broken.svg")} << "not a valid SVG picture";
        QTest::newRow("blank SVG copied") << "h.svg"
                                          << "-" << QStringList{fixture("blank.svg")} << "renders nothing";
    }

    // A rejected run must exit with 1, name its reason on standard error, and leave no output file
    // behind. The full error text is printed when the expected words are missing.
    void badSourcesFail()
    {
        QFETCH(QString, output);
        QFETCH(QString, size);
        QFETCH(QStringList, sources);
        QFETCH(QString, error);
        const QString target = m_dir.filePath(output);
        const Run run = generate(QStringList{target, size} + sources);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.errors.contains(error), qPrintable(run.errors));
        QVERIFY(!QFile::exists(target));
    }

    // A non-square size checks that width and height are taken in that order. The centre pixel
    // (20, 10) must carry the fixture's colour, and the corner must stay transparent.
    void pngAtTheSizeAsked()
    {
        const QString target = m_dir.filePath(QStringLiteral("dot.png"));
        QCOMPARE(generate({target, QStringLiteral("40x20"), fixture("dot.svg")}).exitCode, 0);
        const QImage image(target);
        QCOMPARE(image.size(), QSize(40, 20));
        QCOMPARE(image.pixelColor(20, 10), QColor(0x00, 0xAE, 0xEF));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    // With "-" as the size, the source must come out byte for byte unchanged.
    void svgCopiedAsItIs()
    {
        const QString target = m_dir.filePath(QStringLiteral("dot.svg"));
        QCOMPARE(generate({target, QStringLiteral("-"), fixture("dot.svg")}).exitCode, 0);
        QFile copy(target);
        QFile source(fixture("dot.svg"));
        QVERIFY(copy.open(QIODevice::ReadOnly) && source.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), source.readAll());
    }

    // Two sources give two frames, in argument order. A loop count of -1 means QMovie repeats the
    // animation forever. The first frame must show for at least 100 ms.
    void animationPlaysItsFramesInTurn()
    {
        const QString target = m_dir.filePath(QStringLiteral("blink.gif"));
        QCOMPARE(generate({target, QStringLiteral("20x20"), fixture("dot.svg"), fixture("dot-red.svg")}).exitCode, 0);
        QMovie movie(target);
        QVERIFY(movie.isValid());
        QCOMPARE(movie.frameCount(), 2);
        QCOMPARE(movie.loopCount(), -1);
        QVERIFY(movie.jumpToFrame(0));
        QCOMPARE(movie.currentImage().pixelColor(10, 10), QColor(0x00, 0xAE, 0xEF));
        QCOMPARE(movie.currentImage().pixelColor(0, 0).alpha(), 0);
        QVERIFY(movie.nextFrameDelay() >= 100);
        QVERIFY(movie.jumpToFrame(1));
        QCOMPARE(movie.currentImage().pixelColor(10, 10), QColor(0xE8, 0x41, 0x3C));
    }
};

QTEST_MAIN(TestArtworkGenerator)
#include "tst_artworkgenerator.moc"
