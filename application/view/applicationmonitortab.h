#pragma once

#include <QString>

#include <functional>

class QAbstractItemModel;
class QWidget;
class Ui_MainWindow;

namespace view {

// The "Application Monitor" tab of the main window: the application table with its
// delegate, the help text, and what the Add, Remove and Stop/Start buttons decide.
// The window emits the results to the status model. GUI thread only.
class ApplicationMonitorTab
{
public:
    // QFileDialog::getOpenFileName's shape, so tests can put their own chooser in.
    using FileChooser =
        std::function<QString(QWidget *parent, const QString &caption, const QString &folder, const QString &filter)>;

    ApplicationMonitorTab(Ui_MainWindow &ui, QWidget *window);

    void init(QAbstractItemModel *statusModel, bool hardwareLed);
    // Rich text with the LED pictures where the platform monitors servers, else five plain lines.
    void showHelpText(bool serverMonitorCapable);
    void setFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }

    // Add: the full path of the chosen file; empty when the chooser was cancelled.
    QString chooseApplication();
    // Remove: the selected row, -1 when nothing is selected.
    int takeSelectedRow();
    // Stop/Start: 0 switches every application's monitoring off, 1 on.
    int monitorAllRequest() const;

    void onMaximumApplicationAdded();
    void onEmptyAppList();
    void onActivateAddRemoveButtons();
    void setStartMonitoringText(bool someUnmonitored);

private:
    Ui_MainWindow &ui;
    QWidget *window;
    QString lastApplicationFolder;
    FileChooser fileChooser;
};

} // namespace view
