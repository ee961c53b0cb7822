#include "summarypage.h"

#include "data/picturefiles.h"
#include "settings/atomicfilewriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QGraphicsView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QTableWidget>

namespace {

// Only this user's tool and its desktop viewer read the pictures.
constexpr int pictureFileMode = 0600;
constexpr int pairTextPointSize = 11;

const QString arrowIcon = QStringLiteral(":/Application_Phase3/resources/vesk-images/Arrow-forward-right.svg");
// The colour of the tool's warning lines, as the saved-topology rows show a refused name.
const QString warningColour = QStringLiteral("rgb(239, 41, 41)");
// The band above the drawing in the picture of a run that was not stored: the page's colour.
const QColor bandColour(0x18, 0x18, 0x18);
constexpr int bandMargin = 10;
constexpr int bandTextPixels = 16;
const QString completeHeadline = QStringLiteral("Player Failover configuration is complete!");
const QString notSavedMessage = QStringLiteral("<html><head/><body><p>") + completeHeadline
                                + QStringLiteral("<br/>The reference image could not be saved.<br/></p></body></html>");

QTableWidgetItem *pairTextItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    QFont font = item->font();
    font.setPointSize(pairTextPointSize);
    item->setFont(font);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// The drawing below a band with the lines in the warning colour, wrapped at its width:
// opened later on its own, the picture does not pass for a stored ring.
QImage withWarningBand(const QImage &drawing, const QStringList &lines)
{
    QFont font;
    font.setPixelSize(bandTextPixels);
    const qreal ratio = drawing.devicePixelRatio();
    const int width = qRound(drawing.width() / ratio);
    const QString text = lines.join(QLatin1Char('\n'));
    const QRect room(bandMargin, bandMargin, qMax(1, width - 2 * bandMargin), QWIDGETSIZE_MAX);
    const QRect textArea = QFontMetrics(font).boundingRect(room, Qt::TextWordWrap, text);
    const int band = textArea.height() + 2 * bandMargin;
    QImage marked(drawing.width(), drawing.height() + qRound(band * ratio), QImage::Format_RGB32);
    marked.setDevicePixelRatio(ratio);
    marked.fill(bandColour);
    QPainter painter(&marked);
    painter.setFont(font);
    painter.setPen(QColor(239, 41, 41));
    painter.drawText(textArea, Qt::TextWordWrap, text);
    painter.drawImage(QPointF(0, band), drawing);
    return marked;
}

QByteArray pngBytes(const QImage &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG"))
        return QByteArray();
    return bytes;
}

} // namespace

SummaryPage::SummaryPage(QTableWidget *pairTable, QTableWidget *headerStrip, QGraphicsView *topologyView,
                         QLabel *completeMessage)
    : pairTable(pairTable),
      headerStrip(headerStrip),
      topologyView(topologyView),
      completeMessage(completeMessage),
      savedMessage(completeMessage->text())
{
    // Set before the page is first laid out as well: the table takes the width of its
    // columns, so widths set at the end of a run would narrow the view after its drawing.
    setColumnWidths();
}

void SummaryPage::setColumnWidths()
{
    pairTable->setColumnWidth(0, 200);
    pairTable->setColumnWidth(1, 30);
    pairTable->setColumnWidth(2, 200);
    headerStrip->setColumnWidth(0, 200);
    headerStrip->setColumnWidth(1, 70);
    headerStrip->setColumnWidth(2, 200);
    // Never narrower than their columns: on a small screen the page scrolls instead of the
    // tables, whose scroll bars would cover the headings and the rows.
    for (QTableWidget *table : {pairTable, headerStrip}) {
        int width = 2 * table->frameWidth();
        for (int column = 0; column < table->columnCount(); ++column)
            width += table->columnWidth(column);
        table->setMinimumWidth(width);
    }
}

void SummaryPage::showTopologyData(const QList<QString> &summaryRows)
{
    setColumnWidths();
    pairTable->clearContents();
    pairTable->setRowCount(0);
    for (int row = 0; row < summaryRows.size(); ++row) {
        const QStringList parts = summaryRows.at(row).split(QLatin1Char('#'));
        pairTable->insertRow(row);
        pairTable->setItem(row, 0, pairTextItem(parts.value(0)));
        auto *arrow = new QTableWidgetItem;
        arrow->setIcon(QIcon(arrowIcon));
        // What the picture shows, for a screen reader.
        arrow->setData(Qt::AccessibleTextRole, QStringLiteral("\u2192"));
        pairTable->setItem(row, 1, arrow);
        pairTable->setItem(row, 2, pairTextItem(parts.value(1)));
    }
}

void SummaryPage::setNotStored(const QStringList &lines)
{
    notStored = lines;
}

QString SummaryPage::withHeadline(const QString &message) const
{
    if (notStored.isEmpty())
        return message;
    QStringList escaped;
    for (const QString &line : notStored)
        escaped << line.toHtmlEscaped();
    const QString warning = QStringLiteral("<span style=\"color:%1;\">%2</span>")
                                .arg(warningColour, escaped.join(QStringLiteral("<br/>")));
    QString text = message;
    return text.replace(completeHeadline, warning);
}

void SummaryPage::layOut()
{
    QWidget *window = topologyView->window();
    // Pending layout requests first (a page just made current), then every layout
    // from the window down, so each widget gets its geometry before its children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QList<QWidget *> widgets{window};
    widgets += window->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        if (QLayout *layout = widget->layout())
            layout->activate();
    }
}

std::optional<ImageData> SummaryPage::saveToplogyImage()
{
    qInfo("Save Button Pressed");
    const QString folder = picturefiles::folder();
    const QDateTime now = QDateTime::currentDateTime();
    const QString name = picturefiles::newPictureName(now, notStored.isEmpty());
    const QString path = folder + QLatin1Char('/') + name;

    layOut();
    const QImage drawing = topologyView->grab().toImage();
    const QByteArray picture = pngBytes(notStored.isEmpty() ? drawing : withWarningBand(drawing, notStored));
    if (picture.isEmpty() || !QDir().mkpath(folder) || !atomicfilewriter::write(path, picture, pictureFileMode)) {
        qInfo("Configuration Not Saved Error");
        completeMessage->setText(withHeadline(notSavedMessage));
        return std::nullopt;
    }
    completeMessage->setText(withHeadline(savedMessage));
    return ImageData{name.toStdString(), path.toStdString(), picturefiles::stamp(now).toStdString()};
}
