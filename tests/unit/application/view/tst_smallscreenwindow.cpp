// The monitoring window on a small screen, sized as the program sizes it, with the real models
// and monitors against a fake service in a private network namespace: a panel of 800 x 480
// pixels, and a 1366 x 768 screen at scale factor 2 (683 x 384 logical pixels; the variant
// "scale2"). On every tab no control or text overlaps another, no text is cut (a page that
// does not fit scrolls), the column headers and tab titles show every letter, and a program
// name too long for its cell ends in "…". Pictures of every tab.

#include "appmonitor/statustablemodel.h"
#include "colourcontrast.h"
#include "core/wdtmain.h"
#include "delegates/monitorappstatusdelegate.h"
#include "desktop/windowsizing.h"
#include "monitoredprogram.h"
#include "patience.h"
#include "protocol/wmirecords.h"
#include "screenshots.h"
#include "servermonitor/servermonitortablemodel.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

namespace {

enum AppColumn { NameColumn, MonitorColumn, LedColumn, TimeoutColumn, RestartColumn };

QString rectText(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QString describe(const QWidget *widget)
{
    const QString name = widget->objectName();
    return name.isEmpty() ? QString::fromLatin1(widget->metaObject()->className()) : name;
}

// What a person sees of a tab: its labels and controls, not the cells' editors of a table.
QList<QWidget *> shownParts(QWidget *page)
{
    QList<QWidget *> parts;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(page))
            continue;
        bool insideControl = false;
        for (QWidget *up = widget->parentWidget(); up && up != page; up = up->parentWidget())
            insideControl = insideControl || qobject_cast<QAbstractItemView *>(up) || qobject_cast<QComboBox *>(up)
                            || qobject_cast<QTextEdit *>(up);
        if (insideControl)
            continue;
        const auto *label = qobject_cast<QLabel *>(widget);
        if ((label && (!label->text().isEmpty() || label->pixmap().isNull() == false))
            || qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget)
            || qobject_cast<QLineEdit *>(widget) || qobject_cast<QTextEdit *>(widget)
            || qobject_cast<QAbstractItemView *>(widget))
            parts << widget;
    }
    return parts;
}

QRect rectIn(const QWidget *widget, const QWidget *page)
{
    return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size());
}

// The pairs of parts that lie over each other.
QStringList overlaps(QWidget *page)
{
    const QList<QWidget *> parts = shownParts(page);
    QStringList found;
    for (int first = 0; first < parts.size(); ++first) {
        for (int second = first + 1; second < parts.size(); ++second) {
            const QRect a = rectIn(parts[first], page);
            const QRect b = rectIn(parts[second], page);
            if (a.intersects(b))
                found << QStringLiteral("%1 %2 over %3 %4")
                             .arg(describe(parts[first]), rectText(a), describe(parts[second]), rectText(b));
        }
    }
    return found;
}

// The texts of the tab that have less room than they need.
QStringList cutTexts(QWidget *page)
{
    QStringList found;
    for (QWidget *widget : shownParts(page)) {
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            const bool cut = label->wordWrap() ? label->width() < label->minimumSizeHint().width()
                                                     || label->height() < label->heightForWidth(label->width())
                                               : label->width() < label->sizeHint().width()
                                                     || label->height() < label->minimumSizeHint().height();
            if (cut)
                found << QStringLiteral("%1 %2x%3 for \"%4\"")
                             .arg(describe(label))
                             .arg(label->width())
                             .arg(label->height())
                             .arg(label->text().left(40));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
                found << QStringLiteral("%1 %2 wide for \"%3\"")
                             .arg(describe(button))
                             .arg(button->width())
                             .arg(button->text());
        }
    }
    return found;
}

// Header sections whose title does not fit, words kept whole.
QStringList cutHeaders(const QTableView *table)
{
    const QHeaderView *header = table->horizontalHeader();
    const QFontMetrics metrics(header->font());
    QStringList found;
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString title = table->model()->headerData(section, Qt::Horizontal).toString().trimmed();
        // The style's margins on both sides.
        const int room = header->sectionSize(section) - 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin);
        // On one line unless the header wraps its titles.
        const bool wraps = header->defaultAlignment() & Qt::TextWordWrap;
        const QRect needed = metrics.boundingRect(QRect(0, 0, room, 10000), wraps ? Qt::TextWordWrap : 0, title);
        bool wordTooWide = false;
        for (const QString &word : title.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            wordTooWide = wordTooWide || metrics.horizontalAdvance(word) > room;
        if (wordTooWide || needed.width() > room || needed.height() > header->height())
            found << QStringLiteral("\"%1\" in %2x%3").arg(title).arg(room).arg(header->height());
    }
    return found;
}

// Names too long for their cell that do not end in an ellipsis: at the right end of the text,
// the pixels above the baseline hold letters rather than the ellipsis's dots.
QStringList namesCutWithoutEllipsis(QTableView *table)
{
    QStringList found;
    const QAbstractItemModel *model = table->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QRect cell = table->visualRect(index);
        // The name starts 44 pixels into the cell.
        const int room = cell.width() - 44;
        const QString name = model->data(index).toStringList().value(0);
        if (table->fontMetrics().horizontalAdvance(name) <= room)
            continue;
        const QImage image = table->viewport()->grab(cell).toImage();
        const qreal ratio = image.devicePixelRatio();
        const QColor background = image.pixelColor(image.width() - 1, 0);
        const auto isText = [&](int x, int y) {
            return colourcontrast::ratio(background, image.pixelColor(x, y)) >= 3.0;
        };
        int top = image.height();
        int bottom = -1;
        int last = -1;
        for (int x = int(44 * ratio); x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                if (isText(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    last = x;
                }
            }
        }
        if (last < 0)
            continue;
        const int aboveDots = top + (bottom - top) * 6 / 10;
        int letterPixels = 0;
        for (int x = std::max(0, last - int(3 * ratio)); x <= last; ++x) {
            for (int y = top; y < aboveDots; ++y)
                letterPixels += isText(x, y) ? 1 : 0;
        }
        if (letterPixels > 0)
            found << QStringLiteral("\"%1\" cut in %2 pixels").arg(name).arg(room);
    }
    return found;
}

} // namespace

class TestSmallScreenWindow : public QObject
{
    Q_OBJECT

private:
    WindowFixture fixture;
    view::MainWindow *window = nullptr;
    QStringList chosenFiles;
    std::unique_ptr<MonitoredProgram> longNamed;

    template <typename T>
    T *child(const char *name) const
    {
        return fixture.child<T>(name);
    }

    QTabWidget *tabs() const { return child<QTabWidget>("tabWidget"); }

    void showTab(const char *page)
    {
        tabs()->setCurrentWidget(child<QWidget>(page));
        QCoreApplication::processEvents();
    }

    void shoot(const QString &fileName) { QVERIFY2(screenshots::save(window, fileName), qPrintable(fileName)); }

    // Everything found at once, so that a picture's every fault is told.
    void checkPage(QWidget *page, const QStringList &more = {})
    {
        const QStringList problems = overlaps(page) + cutTexts(page) + more;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!screenshots::directory().isEmpty(), "run for screenshots (label screenshots)");
        QVERIFY2(fixture.start({true, true}), "binds the suite's fixed ports: run in a private network namespace");
        window = fixture.window();
        window->setApplicationFileChooser([this](QWidget *, const QString &, const QString &, const QString &) {
            return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
        });
        // As the program places its window on the primary screen.
        const WindowSizing sizing(QGuiApplication::primaryScreen()->availableGeometry());
        sizing.place(window, [this] { window->showApplication(); });
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY2(QGuiApplication::primaryScreen()->availableGeometry().contains(window->frameGeometry()),
                 qPrintable(QVariant(window->frameGeometry()).toString()));

        longNamed = std::make_unique<MonitoredProgram>(
            MonitoredProgram::unique(QStringLiteral("signage-player-with-a-rather-long-name-")));
        chosenFiles << longNamed->filePath();
        QTest::mouseClick(child<QPushButton>("addApplication"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(wdt::WDTMain::getInst()->getStatusModel()->rowCount(), 1, patience::busyMachineMs);
        // The command group opens once the service reports ports with displays.
        QVERIFY(fixture.surveyTwoPortsWithDisplays());
    }

    void cleanupTestCase()
    {
        fixture.stop();
        longNamed.reset();
    }

    void applicationMonitorTab()
    {
        showTab("tab_status");
        shoot(QStringLiteral("application-monitor.png"));
        auto *table = child<QTableView>("statusTable");
        checkPage(child<QWidget>("tab_status"), cutHeaders(table) + namesCutWithoutEllipsis(table));
    }

    void advancedTab()
    {
        showTab("tab");
        shoot(QStringLiteral("advanced.png"));
        checkPage(child<QWidget>("tab"));
    }

    void remoteServerMonitorTab()
    {
        showTab("RemoteServerMonitor");
        shoot(QStringLiteral("remote-server-monitor.png"));
        checkPage(child<QWidget>("RemoteServerMonitor"), cutHeaders(child<QTableView>("remoteServerTable")));
    }

    void playerFailoverDisabledPage()
    {
        showTab("playerFailover");
        auto *pages = child<QStackedWidget>("stackedWidget");
        pages->setCurrentWidget(child<QWidget>("pageFailoverDisable"));
        QCoreApplication::processEvents();
        shoot(QStringLiteral("player-failover-disabled.png"));
        checkPage(child<QWidget>("pageFailoverDisable"));
    }

    void playerFailoverInstruction()
    {
        // The longest instruction the configuration tool has shown to the person at the player.
        window->OnShowHDMIPortMessage(5);
        QCOMPARE(child<QStackedWidget>("stackedWidget")->currentWidget(), child<QWidget>("page"));
        QCoreApplication::processEvents();
        shoot(QStringLiteral("player-failover-instruction.png"));
        checkPage(child<QWidget>("page"));
    }

    void tabTitlesShowEveryLetter()
    {
        // The titles' font and room, as the tab widget's style sheet gives them: a tab less its
        // padding on both sides and its left border.
        const QTabBar *bar = tabs()->tabBar();
        QFont font = bar->font();
        font.setFamily(QStringLiteral("Segoe UI Reg"));
        font.setPointSize(13);
        const QFontMetrics metrics(font);
        const QRegularExpressionMatch padding = QRegularExpression(
                                                    QStringLiteral("QTabBar::tab \\{[^}]*padding: (\\d+)px (\\d+)px"))
                                                    .match(tabs()->styleSheet());
        QVERIFY(padding.hasMatch());
        const int sides = 2 * padding.captured(2).toInt() + 1;
        QStringList cut;
        for (int index = 0; index < bar->count(); ++index) {
            const int room = bar->tabRect(index).width() - sides;
            if (bar->isTabVisible(index) && room < metrics.horizontalAdvance(bar->tabText(index)))
                cut << QStringLiteral("%1 in %2").arg(bar->tabText(index)).arg(room);
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestSmallScreenWindow)
#include "tst_smallscreenwindow.moc"
