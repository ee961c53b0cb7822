#pragma once

#include "data/imagedata.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QGraphicsView;
class QLabel;
class QTableWidget;
class QWidget;

// The summary page at the end of a run: the pair table beside the final topology,
// and the picture of that topology saved in the tool's data folder.
class SummaryPage
{
public:
    SummaryPage(QTableWidget *pairTable, QTableWidget *headerStrip, QGraphicsView *topologyView,
                QLabel *completeMessage);

    // One table row per summary row "<player>#<its backup>"; earlier rows go.
    void showTopologyData(const QList<QString> &summaryRows);

    // Lays out the window that holds the page now, so a page made current in the
    // same slot has its final size before it is drawn and grabbed.
    void layOut();

    // The lines that name the players which did not store the run, shown in the warning
    // colour in place of "configuration is complete" from the next saveToplogyImage on;
    // empty: complete.
    void setNotStored(const QStringList &lines);

    // Writes the picture of the topology view (its labels and tiles included) as
    // MAVO_TOPOLOGY_<stamp>.png and says on the page whether it was saved. A run that not
    // every player stored is named MAVO_TOPOLOGY_<stamp>_NOT_STORED.png, and its picture
    // has the not-stored lines above the drawing. The entry of the written picture;
    // nothing when it could not be written.
    std::optional<ImageData> saveToplogyImage();

private:
    void setColumnWidths();
    // The message with its headline replaced by the not-stored lines, if any.
    QString withHeadline(const QString &message) const;

    QTableWidget *pairTable;
    QTableWidget *headerStrip;
    QGraphicsView *topologyView;
    QLabel *completeMessage;
    QString savedMessage; // the form's text, for a run whose picture was saved
    QStringList notStored;
};
