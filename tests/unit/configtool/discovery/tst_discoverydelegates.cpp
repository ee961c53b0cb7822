// The discovery table's delegates driven through a real table: releases on the tick
// boxes as the limits allow, the boxes' colours in a grab of the table, and hostile host
// names drawn as one line each (discovery-hostile-names.png), right-to-left and cut names in
// their place (discovery-right-to-left-and-long-names.png).

#include "discoveryrows.h"
#include "discoverytablewindow.h"
#include "patience.h"
#include "screenshots.h"

#include "discovery/selectvyxdelegate.h"
#include "discovery/vyxdiscoverymodel.h"
#include "discovery/vyxnamedelegate.h"

#include <QMap>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextLayout>

#include <cstring>

#include <iterator>

using discoveryrows::tickedRows;

namespace {

// The name delegate, noting the text it draws for each row.
class NotingNameDelegate : public VYXNameDelegate
{
public:
    using VYXNameDelegate::VYXNameDelegate;
    mutable QMap<int, QString> drawn; // by the row's top edge

protected:
    void drawDisplay(QPainter *painter, const QStyleOptionViewItem &option, const QRect &rect,
                     const QString &text) const override
    {
        drawn[rect.top()] = text;
        VYXNameDelegate::drawDisplay(painter, option, rect, text);
    }
};

// Where the characters from..to (logical order) of a line of text lie once laid out left to
// right as the table lays out a caption: the leftmost and rightmost x of their glyphs.
QPair<qreal, qreal> drawnSpan(const QString &text, const QFont &font, int from, int to)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    qreal left = line.naturalTextWidth();
    qreal right = 0;
    for (int i = from; i < to; ++i) {
        for (const qreal x : {line.cursorToX(i), line.cursorToX(i + 1)}) {
            left = qMin(left, x);
            right = qMax(right, x);
        }
    }
    return {left, right};
}

QString withoutIsolates(QString text)
{
    return text.remove(QChar(0x2068)).remove(QChar(0x2069));
}

} // namespace

class TestDiscoveryDelegates : public QObject
{
    Q_OBJECT

private:
    VYXDiscoveryModel *model = nullptr;
    DiscoveryTableWindow *window = nullptr;

    QWidget *viewport() const { return window->table()->viewport(); }

    void release(int row, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(viewport(), button, {}, window->boxCentre(row));
        QTest::mouseRelease(viewport(), button, {}, window->boxCentre(row));
    }

    QColor boxColour(int row) const
    {
        const QImage grab = viewport()->grab().toImage();
        const qreal ratio = grab.devicePixelRatio();
        return grab.pixelColor(QPoint(27, window->boxCentre(row).y()) * ratio);
    }

private Q_SLOTS:
    void init()
    {
        model = new VYXDiscoveryModel(0, 4);
        window = new DiscoveryTableWindow(model);
        for (int number = 1; number <= 5; ++number)
            model->updateVyxInfo(discoveryrows::player(number, QStringLiteral("vesk-p%1").arg(number)));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanup()
    {
        delete window;
        delete model;
    }

    void releasesToggleWithinTheLimits()
    {
        release(0);
        release(1, Qt::RightButton); // any button
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1}));
        release(1);
        QCOMPARE(tickedRows(*model), (QList<int>{0}));

        release(1);
        release(2);
        release(3);
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1, 2, 3}));
        // At four an unticked, disabled box ignores the release; a ticked one still unticks.
        release(4);
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1, 2, 3}));
        release(2);
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1, 3}));
        release(4);
        QCOMPARE(tickedRows(*model), (QList<int>{0, 1, 3, 4}));
    }

    void aDoubleClickTogglesOnce()
    {
        // As a window system delivers it: press, release, press, double click, release. The
        // view hands the delegate only a release that ends a click; the double click's own
        // release ends none, so the first release ticks and nothing unticks again.
        QSignalSpy drawing(model, &VYXDiscoveryModel::updateTopologyDiagram);
        const QPoint box = window->boxCentre(0);
        QTest::mouseClick(viewport(), Qt::LeftButton, {}, box);
        QTest::mousePress(viewport(), Qt::LeftButton, {}, box);
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, box);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, box);
        QCOMPARE(drawing.size(), 1);
        QCOMPARE(tickedRows(*model), QList<int>{0});
    }

    void boxesAreWhiteWhileToggleableAndDarkGreyOtherwise()
    {
        QCOMPARE(boxColour(4), QColor(Qt::white));
        for (int row = 0; row < 4; ++row)
            release(row);
        QTRY_COMPARE_WITH_TIMEOUT(boxColour(4), QColor(Qt::darkGray), patience::busyMachineMs);
        // A ticked box stays white and enabled: it can be unticked.
        QCOMPARE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEnabled), true);
        const QImage grab = viewport()->grab().toImage();
        const QPoint corner = SelectVYXDelegate::boxOf(window->table()->visualRect(model->index(0, 0))).topLeft();
        QCOMPARE(grab.pixelColor(corner * grab.devicePixelRatio()), QColor(Qt::white));
    }

    // Announced names that would push a row's real address to another line, reverse it or
    // hide characters in it are shown as one line of printable text.
    void hostileNamesShowAsOneLine()
    {
        const struct {
            QByteArray announced;
            QString shown;
        } names[] = {
            {"evil\r\nplayer1 (10.231.0.11)", "evil player1 (10.231.0.11)"},
            {"lobby\r(10.231.0.11)", "lobby (10.231.0.11)"},
            {"lobby\xe2\x80\xa8(10.231.0.11)", "lobby (10.231.0.11)"},
            {"player1 \xe2\x80\xae)11.0.132.01(", "player1 )11.0.132.01("},
            {"\xe2\x80\x8bzero\xe2\x80\x8dwidth\xef\xbb\xbf", "zerowidth"},
            {"tab\there\x1b[2J\x07", "tab here[2J"},
            {"caf\xc3\xa9 \xe6\x97\xa5\xe6\x9c\xac", QStringLiteral(u"caf\u00E9 \u65E5\u672C")},
        };
        model->init({});
        QStringList expected;
        for (int row = 0; row < int(std::size(names)); ++row) {
            const VYXData numbered = discoveryrows::player(row + 1, {});
            model->updateVyxInfo(VYXData(
                vyxrecord::make(numbered.getKey().toLatin1(), numbered.getIp(), {}, 1, 3, 0, names[row].announced)));
            expected << QStringLiteral("VYX-%1: %2 (10.43.21.%3)")
                            .arg(QChar(u'A' + row))
                            .arg(names[row].shown)
                            .arg(11 + row);
        }
        QStringList captions;
        for (int row = 0; row < model->rowCount(); ++row)
            captions << model->index(row, 1).data().toString();
        QCOMPARE(captions, expected);
        QVERIFY(screenshots::save(window, QStringLiteral("discovery-hostile-names.png")));
    }

    // Whatever script a host name is in, a caption reads "VYX-C: <name> (<address>)": the
    // name stays between the colon and the address, which stays last; a name an older player
    // cut inside a character shows without a broken character.
    void namesKeepTheirPlaceInTheCaption()
    {
        const QString hebrew = QStringLiteral("\u05E0\u05D2\u05DF-\u05DC\u05D5\u05D1\u05D9");
        const QString arabic = QStringLiteral("\u0645\u0634\u063A\u0644 1");
        const QByteArray longName = QByteArray(30, 'n') + "\xD7\x90\xD7\x91"; // 34 bytes
        const struct {
            QByteArray announced;
            QString name; // as the caption shows it
        } names[] = {
            {"lobby", QStringLiteral("lobby")},
            {hebrew.toUtf8(), hebrew},
            {arabic.toUtf8(), arabic},
            {longName, QString(30, QLatin1Char('n')) + QChar(0x05D0)},
        };
        model->init({});
        for (int row = 0; row < int(std::size(names)); ++row) {
            const VYXData numbered = discoveryrows::player(row + 1, {});
            ConfigVYXDetail record = vyxrecord::make(numbered.getKey().toLatin1(), numbered.getIp(), {}, 1, 3, 0);
            // As the player put it into its 33-byte field: a longer name cut at 32 bytes.
            std::memcpy(record.hostName, names[row].announced.constData(),
                        size_t(qMin(names[row].announced.size(), qsizetype(sizeof(record.hostName) - 1))));
            model->updateVyxInfo(VYXData(record));
        }
        auto *noting = new NotingNameDelegate(window->table());
        window->table()->setItemDelegateForColumn(1, noting);
        window->table()->resizeColumnToContents(1);
        QVERIFY(screenshots::save(window, QStringLiteral("discovery-right-to-left-and-long-names.png")));

        for (int row = 0; row < int(std::size(names)); ++row) {
            const QString address = QStringLiteral("10.43.21.%1").arg(11 + row);
            const QString prefix = QStringLiteral("VYX-%1: ").arg(QChar(u'A' + row));
            const QString shown = prefix + names[row].name + QStringLiteral(" (") + address + QLatin1Char(')');
            QCOMPARE(model->index(row, 1).data().toString(), shown);
            const QString drawn = noting->drawn.value(window->table()->visualRect(model->index(row, 1)).top());
            QCOMPARE(withoutIsolates(drawn), shown);
            QVERIFY2(!drawn.contains(QChar(QChar::ReplacementCharacter)), qPrintable(drawn));

            QFont font = window->table()->font();
            font.setPointSize(10);
            const int nameAt = int(drawn.indexOf(names[row].name));
            const int addressAt = int(drawn.lastIndexOf(address));
            const auto before = drawnSpan(drawn, font, 0, int(prefix.size()) - 1);
            const auto name = drawnSpan(drawn, font, nameAt, nameAt + int(names[row].name.size()));
            const auto after = drawnSpan(drawn, font, addressAt, addressAt + int(address.size()));
            QVERIFY2(before.second <= name.first + 0.5 && name.second <= after.first + 0.5,
                     qPrintable(QStringLiteral("%1: \"%2\" at %3-%4, the name at %5-%6, the address at %7-%8")
                                    .arg(row)
                                    .arg(prefix.trimmed())
                                    .arg(before.first)
                                    .arg(before.second)
                                    .arg(name.first)
                                    .arg(name.second)
                                    .arg(after.first)
                                    .arg(after.second)));
        }
    }

    void namesAreNotEdited()
    {
        VYXNameDelegate names;
        QStyleOptionViewItem option;
        QVERIFY(!names.createEditor(window, option, model->index(0, 1)));
        QTest::mouseDClick(viewport(), Qt::LeftButton, {}, window->table()->visualRect(model->index(0, 1)).center());
        QVERIFY(window->table()->viewport()->findChildren<QWidget *>().isEmpty());
    }
};

QTEST_MAIN(TestDiscoveryDelegates)
#include "tst_discoverydelegates.moc"
