// The wizard window on a small screen: 800 x 480, and 683 x 384 logical pixels (1366 x 768 at
// scale 2, the variant). On every page of a run nothing overlaps and no text is cut (what does
// not fit scrolls), and the drawings' tiles are painted at the screen's device pixels.
// Pictures of every page go to the screenshot folder.

#include "commandqueuecapture.h"
#include "patience.h"
#include "screenshots.h"
#include "tooldatafolder.h"
#include "wizardrunplayers.h"
#include "wizardwindowfixture.h"

#include "configuration/wizardcontroller.h"
#include "discovery/vyxdiscoverymodel.h"
#include "view/form.h"
#include "wizard/mainwindow.h"
#include "wizard/primaryportwalk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace wizardrunplayers;

namespace {

QString describe(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The widgets of the window that show something of their own, as a person sees them: labels
// with a text or a picture, buttons, boxes, tab bars, tables and lists, drawings. Not what a
// table holds, nor the focus ring, which lies over what it marks; what a drawing holds only
// `withDrawn` (it is the drawing's to lay out, over one another).
QList<QWidget *> shownWidgets(QWidget *window, bool withDrawn)
{
    QList<QWidget *> shown;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->inherits("widgets::FocusRing"))
            continue;
        bool inside = false;
        for (QWidget *up = widget->parentWidget(); up && !inside; up = up->parentWidget())
            inside = qobject_cast<QAbstractItemView *>(up) || (!withDrawn && qobject_cast<QGraphicsView *>(up));
        if (inside)
            continue;
        const auto *label = qobject_cast<QLabel *>(widget);
        if ((label && (!label->text().isEmpty() || !label->pixmap().isNull()))
            || qobject_cast<QAbstractButton *>(widget) || qobject_cast<QTabBar *>(widget)
            || qobject_cast<QAbstractItemView *>(widget) || qobject_cast<QGraphicsView *>(widget))
            shown << widget;
    }
    return shown;
}

// Where a widget shows on its window: its rectangle less what its parents cut off.
QRect shownRect(QWidget *widget)
{
    QRect rect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (QWidget *up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        rect &= QRect(up->mapTo(up->window(), QPoint(0, 0)), up->size());
    return rect;
}

// The pairs of shown widgets that cover one another.
QStringList overlaps(QWidget *window)
{
    const QList<QWidget *> shown = shownWidgets(window, false);
    QStringList found;
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            QWidget *a = shown.at(i);
            QWidget *b = shown.at(j);
            if (a->isAncestorOf(b) || b->isAncestorOf(a))
                continue;
            const QRect both = shownRect(a) & shownRect(b);
            if (!both.isEmpty())
                found << describe(a) + QStringLiteral(" and ") + describe(b) + QStringLiteral(" at ") + describe(both);
        }
    }
    return found;
}

// The shown texts that do not fit their widget: a label narrower or lower than its text (the
// drawings' captions too), a button or a box narrower than its text, a tab narrower than its title.
QStringList cutTexts(QWidget *window)
{
    QStringList cut;
    for (QWidget *widget : shownWidgets(window, true)) {
        QSize needed;
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->text().isEmpty())
                continue;
            needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->minimumSizeHint();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (button->text().isEmpty())
                continue;
            needed = widget->minimumSizeHint();
        } else if (auto *bar = qobject_cast<QTabBar *>(widget)) {
            for (int tab = 0; tab < bar->count(); ++tab) {
                const int title = bar->fontMetrics().horizontalAdvance(bar->tabText(tab));
                if (bar->tabRect(tab).width() < title)
                    cut << QStringLiteral("tab %1 %2 < %3")
                               .arg(bar->tabText(tab))
                               .arg(bar->tabRect(tab).width())
                               .arg(title);
            }
            continue;
        } else {
            continue;
        }
        if (widget->width() < needed.width() || widget->height() < needed.height())
            cut << QStringLiteral("%1 %2x%3 < %4x%5")
                       .arg(describe(widget))
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(needed.width())
                       .arg(needed.height());
    }
    return cut;
}

// The stepper's captions whose text is wider than the label shows it, in the font the label
// draws with at the step it is at (the current step's is larger).
QStringList cutCaptions(QWidget *window)
{
    QStringList cut;
    for (const char *name :
         {"discoverStateLabel", "configurePrimaryLabel", "configureFailoverStateLabel", "SummaryLabel"}) {
        auto *caption = window->findChild<QLabel *>(QLatin1String(name));
        const int text = caption->fontMetrics().horizontalAdvance(caption->text());
        const int shown = caption->contentsRect().width() - 2 * caption->margin();
        if (text > shown)
            cut << QStringLiteral("%1 \"%2\" %3 < %4").arg(QLatin1String(name), caption->text()).arg(shown).arg(text);
    }
    return cut;
}

// The drawings' pictures (players and display tiles) that are not painted at the device pixels
// they cover: a picture of another scale than the screen's, or not of the label's size there.
QStringList blurredPictures(QGraphicsView *drawing)
{
    QStringList blurred;
    for (QLabel *label : drawing->findChildren<QLabel *>()) {
        if (label->pixmap().isNull())
            continue;
        const qreal ratio = label->devicePixelRatioF();
        const QPixmap picture = label->pixmap();
        if (picture.devicePixelRatio() != ratio || picture.size() != label->contentsRect().size() * ratio)
            blurred << QStringLiteral("%1 %2x%3 at %4: %5x%6 at %7")
                           .arg(describe(label->parentWidget() == drawing ? label : label->parentWidget()))
                           .arg(label->width())
                           .arg(label->height())
                           .arg(ratio)
                           .arg(picture.width())
                           .arg(picture.height())
                           .arg(picture.devicePixelRatio());
    }
    return blurred;
}

} // namespace

class WizardSmallScreenTest : public QObject, private WizardWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyPageFitsAndDrawsSharp();

private:
    // The page as a person sees it: laid out, nothing over anything else and no text cut; its picture.
    void look(const QString &picture);
};

void WizardSmallScreenTest::initTestCase()
{
    QVERIFY2(openWindow(2), qPrintable(capture->error()));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("version")->text(), QStringLiteral("v4.0.0.6"), patience::busyMachineMs);
}

void WizardSmallScreenTest::cleanupTestCase()
{
    window.reset();
}

void WizardSmallScreenTest::look(const QString &picture)
{
    // Laid out, the pages fitted to their scroll area and the focus ring placed where the
    // layout put the focused widget: what waits in the queue now and what that posts in turn.
    for (int round = 0; round < 10; ++round)
        QCoreApplication::sendPostedEvents();
    QVERIFY(screenshots::save(window.get(), picture));
    const QRect screen = window->screen()->availableGeometry();
    QVERIFY2(screen.contains(window->frameGeometry()),
             qPrintable(describe(window->frameGeometry()) + QStringLiteral(" on ") + describe(screen)));
    QCOMPARE(overlaps(window.get()).join(QStringLiteral("; ")), QString());
    QCOMPARE(cutTexts(window.get()).join(QStringLiteral("; ")), QString());
    QCOMPARE(cutCaptions(window.get()).join(QStringLiteral("; ")), QString());
}

// A run of two players, page by page, and the saved topologies.
void WizardSmallScreenTest::everyPageFitsAndDrawsSharp()
{
    PrimaryPortWalk::firsttimeconfigcheck = true;
    announce(announced(1));
    announce(announced(2));
    look(QStringLiteral("discovery.png"));

    VYXDiscoveryModel *model = WizardController::getInst()->getVyxdiscoverymodel();
    for (int row = 0; row < 2; ++row)
        QVERIFY(model->setData(model->index(row, 0), 1, Qt::EditRole));
    child<QPushButton>("pushButton_Next")->click();
    auto *confirm = child<QCheckBox>("checkBoxConfirmPrimaryConnections");
    QTRY_VERIFY_WITH_TIMEOUT(confirm->isVisible(), patience::busyMachineMs);
    look(QStringLiteral("primary.png"));
    QCOMPARE(blurredPictures(child<QGraphicsView>("graphicsViewPrimaryAnnimation")), QStringList());

    confirm->click();
    capture->take();
    child<QPushButton>("pushButtonNextOnPrimaryConfig")->click();
    QCOMPARE(page(), QStringLiteral("pageFailOverConfigure"));
    look(QStringLiteral("failover.png"));
    QCOMPARE(blurredPictures(child<QGraphicsView>("graphicsViewSecondaryAnnimation")), QStringList());

    QVERIFY(storeRingOfTwo(*capture, [this] { return page() == QStringLiteral("pageSummary"); }));
    look(QStringLiteral("summary.png"));
    QCOMPARE(blurredPictures(child<QGraphicsView>("graphicsView")), QStringList());

    child<QTabWidget>("tabWidget")->setCurrentIndex(0);
    look(QStringLiteral("saved-topologies.png"));
    child<QTabWidget>("tabWidget")->setCurrentIndex(1);
}

QTEST_MAIN(WizardSmallScreenTest)
#include "tst_wizardsmallscreen.moc"
