// Files handed to the desktop's opener: its exit status counts, so an opener that cannot
// open the file (xdg-open's 3, no program for it; 4, the action failed) gets the box that
// a desktop without any opener gets, and the window goes on while the opener runs. The
// opener is a stand-in on PATH.

#include "desktop/desktopopening.h"
#include "messagecapture.h"
#include "modalboxes.h"
#include "noopenerdesktop.h"
#include "patience.h"
#include "standinopener.h"

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString boxTitle = QStringLiteral("Vesk VYX Tarsel Suite");

QString notOpenedText(const QString &what, const QString &file)
{
    return what
           + QStringLiteral(" could not be opened: the desktop has no program to open it.\n\nYou can open it with a "
                            "program of your choice. It is here:\n")
           + file;
}

// Set, this test program is instead a program that hands the file named here to the opener
// and ends while the opener still runs.
const char endWhileOpening[] = "DESKTOPOPENING_END_WHILE_OPENING";

int openThenEnd(int argc, char *argv[])
{
    QApplication app(argc, argv);
    openWithDesktop(qEnvironmentVariable(endWhileOpening), QStringLiteral("The log file"));
    const QList<QProcess *> openers = app.findChildren<QProcess *>();
    return openers.size() == 1 && openers.first()->waitForStarted(patience::busyMachineMs) ? 0 : 2;
}

// The log has its line on what became of the file.
bool outcomeLogged(const MessageCapture &log, const QString &file)
{
    return !log.messages().filter(QStringLiteral("[") + file + QStringLiteral("]")).isEmpty();
}

} // namespace

class DesktopOpeningTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir folder;
    QString file;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(folder.isValid());
        file = folder.filePath(QStringLiteral("a log file.txt"));
    }

    void theOpenersStatusCounts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("logged");
        QTest::newRow("opened") << 0 << QStringLiteral("The desktop opened [%1]");
        QTest::newRow("no program for the file")
            << 3 << QStringLiteral("No program of the desktop opened [%1]: xdg-open ended with status 3");
        QTest::newRow("the action failed")
            << 4 << QStringLiteral("No program of the desktop opened [%1]: xdg-open ended with status 4");
    }

    void theOpenersStatusCounts()
    {
        QFETCH(int, status);
        QFETCH(QString, logged);
        StandInOpener opener(status);
        QVERIFY(opener.isValid());
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        MessageCapture log;

        const QList<modalboxes::Seen> seen = modalboxes::answeringUntil(
            [&] { openWithDesktop(file, QStringLiteral("The log file"), &window); },
            [&](const QList<modalboxes::Seen> &boxes) {
                return outcomeLogged(log, file) && boxes.size() == (status == 0 ? 0 : 1);
            });

        QCOMPARE(opener.files(), QStringList{file});
        QVERIFY(log.contains(logged.arg(file)));
        if (status == 0) {
            QVERIFY(seen.isEmpty());
            return;
        }
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, boxTitle);
        QCOMPARE(seen.first().text, notOpenedText(QStringLiteral("The log file"), file));
        QCOMPARE(seen.first().icon, QMessageBox::Warning);
        QVERIFY(seen.first().modal);
        QVERIFY(!seen.first().parentless);
    }

    void noOpenerAtAll()
    {
        NoOpenerDesktop desktop;
        MessageCapture log;
        const QList<modalboxes::Seen> seen = modalboxes::answeringUntil(
            [&] {
                openWithDesktop(folder.filePath(QStringLiteral("sub/../picture.png")), QStringLiteral("The picture"));
            },
            [](const QList<modalboxes::Seen> &boxes) { return boxes.size() == 1; });

        const QString picture = folder.filePath(QStringLiteral("picture.png"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, notOpenedText(QStringLiteral("The picture"), picture));
        QVERIFY(seen.first().parentless);
        QVERIFY(log.contains(QStringLiteral("No program of the desktop opened [%1]: xdg-open not found").arg(picture)));
    }

    // xdg-open runs as long as the viewer it started on some desktops. The window answers
    // meanwhile; gone to the tray before the opener fails, it leaves the box to the screen.
    void theWindowGoesOnWhileTheOpenerRuns()
    {
        StandInOpener opener(4);
        QVERIFY(opener.isValid());
        opener.hold();
        QPushButton window(QStringLiteral("Another action"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicked(&window, &QPushButton::clicked);

        const QList<modalboxes::Seen> seen = modalboxes::answeringUntil(
            [&] {
                openWithDesktop(file, QStringLiteral("The log file"), &window);
                QTRY_COMPARE_WITH_TIMEOUT(opener.files(), QStringList{file}, patience::busyMachineMs);
                QTest::mouseClick(&window, Qt::LeftButton);
                QCOMPARE(clicked.size(), 1);
                window.hide();
                opener.release();
            },
            [](const QList<modalboxes::Seen> &boxes) { return boxes.size() == 1; });

        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().text, notOpenedText(QStringLiteral("The log file"), file));
        QVERIFY(seen.first().parentless);
    }

    // The program ends the opener it still waits for: that is no failure to show, and no
    // window may open while the application goes.
    void theProgramEndsWhileTheOpenerRuns()
    {
        StandInOpener opener;
        QVERIFY(opener.isValid());
        opener.hold();
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(endWhileOpening), file);
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(program.waitForFinished(patience::busyMachineMs));

        const QByteArray errors = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY2(!errors.contains("No program of the desktop opened"), errors.constData());
    }
};

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(endWhileOpening))
        return openThenEnd(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    DesktopOpeningTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktopopening.moc"
