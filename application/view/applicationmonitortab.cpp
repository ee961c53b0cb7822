/*
 * Builds the application tab's table and help text, and turns button presses into answers for the
 * window: a file path for Add, a row for Remove, and 0 or 1 for Stop/Start All. The Stop/Start
 * answer is read back from the button's own text, which setStartMonitoringText sets, so the two
 * strings below are the only link between them. A selection enables Remove, and taking a row or
 * emptying the list disables it again.
 */
#include "applicationmonitortab.h"

#include "delegates/monitorappstatusdelegate.h"
#include "view/monitortable.h"

#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>

namespace view {

namespace {

// The table column hidden when the platform has no hardware LED.
constexpr int ledColumn = 2;

// monitorAllRequest compares the button text against these, so the shown text and the check must
// use the same strings.
const QString startAllText = QStringLiteral("Start Monitoring All");
const QString stopAllText = QStringLiteral("Stop Monitoring All");

QString helpTextWithLedPictures()
{
    const QString powerLed = QStringLiteral(
        "<img src=:/resources/vesk-images/LED/powerLED.png width=16 height=16 style=vertical-align:bottom>");
    return QStringLiteral("<html>1. To start monitoring, click on Add and choose your application<br>2. To pause "
                          "monitoring, uncheck the Monitor Application checkbox.<br>3. Not Monitor Application "
                          "Failure via Power Status LED, uncheck the Monitor Failure via LED ")
           + powerLed + QStringLiteral("<br>4. LED ") + powerLed
           + QStringLiteral(" <img src=:/resources/vesk-images/LED/Rectangle_Green_64x64.png  width=16 height=16 "
                            "style=vertical-align:bottom> Solid Green indicates any monitored applications within "
                            "MAVO are not hanged or crashed<br>5. LED ")
           + powerLed
           + QStringLiteral(" <img src=:/resources/vesk-images/LED/Rectangle_Yellow_64x64.png  width=16 height=16 "
                            "style=vertical-align:bottom> Solid Amber indicates monitored application "
                            "malfunction<br>6. To remove application monitor, select the application and click "
                            "Remove.<br>7. Enter a timeout value (between 60-300 seconds) the utility should wait to "
                            "restart an unresponsive application.<br>8. Select a value to restart entire system after "
                            "number of application failures.</html>");
}

QString plainHelpText()
{
    return QStringList{
        QStringLiteral("1. To start monitoring, click on Add and choose your application."),
        QStringLiteral("2. To pause monitoring, uncheck the Monitor Application checkbox."),
        QStringLiteral("3. To remove application monitor, select the application and click Remove."),
        QStringLiteral("4. Enter a timeout value (between 60-300 seconds) the utility should wait to restart an "
                       "unresponsive application."),
        QStringLiteral("5. Select a value to restart entire system after number of application failures.")}
        .join(QLatin1Char('\n'));
}

} // namespace

// The default chooser is the real file dialog; setFileChooser replaces it.
ApplicationMonitorTab::ApplicationMonitorTab(Ui_MainWindow &ui, QWidget *window)
    : ui(ui),
      window(window),
      fileChooser([](QWidget *owner, const QString &caption, const QString &folder, const QString &filter) {
          return QFileDialog::getOpenFileName(owner, caption, folder, filter);
      })
{
}

void ApplicationMonitorTab::init(QAbstractItemModel *statusModel, bool hardwareLed)
{
    QTableView *table = ui.statusTable;
    monitortable::setUp(table, statusModel);
    // The delegate is parented to the window, which deletes it; a view does not take ownership of
    // its item delegate.
    table->setItemDelegate(new MonitorAppStatusDelegate(window));
    if (!hardwareLed)
        table->hideColumn(ledColumn);
    // Nothing is selected yet, so Remove starts disabled.
    ui.removeApplication->setEnabled(false);
    // A row chosen by keys enables Remove as a press on it does. A press decides after its own
    // selection, so a Control-press still leaves Remove disabled.
    QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, window,
                     [this](const QItemSelection &selected) {
                         if (!selected.isEmpty())
                             ui.removeApplication->setEnabled(true);
                     });
    monitortable::finishSetUp(table);
}

void ApplicationMonitorTab::showHelpText(bool serverMonitorCapable)
{
    ui.label_2->setText(serverMonitorCapable ? helpTextWithLedPictures() : plainHelpText());
}

QString ApplicationMonitorTab::chooseApplication()
{
    qInfo("Add button clicked");
    // The first dialog opens in the executable's folder; later ones open in the folder of the
    // previously chosen file.
    if (lastApplicationFolder.isEmpty())
        lastApplicationFolder = QCoreApplication::applicationDirPath();
    const QString file = fileChooser(window, QStringLiteral("Open File"), lastApplicationFolder, QString());
    // The path goes to the model as chosen: the monitor runs programs without a shell.
    if (!file.isEmpty())
        lastApplicationFolder = QFileInfo(file).absolutePath();
    // A cancelled dialog returns an empty string and leaves the remembered folder as it was.
    return file;
}

int ApplicationMonitorTab::takeSelectedRow()
{
    qInfo("Remove button clicked");
    const QModelIndexList selected = ui.statusTable->selectionModel()->selectedIndexes();
    // Only the first selected index is used, so with several rows selected only one row is
    // returned.
    if (selected.isEmpty() || selected.first().row() < 0)
        return -1;
    ui.statusTable->setCurrentIndex(QModelIndex());
    // Remove stays disabled until selectionChanged reports a new, non-empty selection.
    ui.removeApplication->setEnabled(false);
    return selected.first().row();
}

int ApplicationMonitorTab::monitorAllRequest() const
{
    // The button shows the stop text only when no application is unmonitored (see
    // setStartMonitoringText), so that text means this press switches all of them off.
    if (ui.stopMonitoringAll->text() == stopAllText) {
        qInfo("Stop Monitor All button clicked");
        return 0;
    }
    qInfo("Start Monitor All  button clicked");
    return 1;
}

void ApplicationMonitorTab::onMaximumApplicationAdded()
{
    // Only onActivateAddRemoveButtons enables Add again.
    ui.addApplication->setEnabled(false);
}

void ApplicationMonitorTab::onEmptyAppList()
{
    // With no rows there is nothing to remove or switch; Add is left as it was.
    ui.removeApplication->setEnabled(false);
    ui.stopMonitoringAll->setEnabled(false);
}

void ApplicationMonitorTab::onActivateAddRemoveButtons()
{
    ui.addApplication->setEnabled(true);
    ui.stopMonitoringAll->setEnabled(true);
}

void ApplicationMonitorTab::setStartMonitoringText(bool someUnmonitored)
{
    ui.stopMonitoringAll->setText(someUnmonitored ? startAllText : stopAllText);
    // repaint draws the table at once rather than at the next pass of the event loop.
    ui.statusTable->repaint();
}

} // namespace view
