/*
 * Shows the list the application manager publishes as a five-column table and passes edits,
 * additions and removals back to WDTApplicationManager. updateAppList replaces the whole list,
 * resizes the rows, emits the add/remove button signals by count, updates power LED A and then
 * announces only the cells that differ from the previous list. Every role data() answers is
 * derived from applications_ through cell() and spokenCell(). setData edits a copy of the row,
 * stores it and hands it to the manager before announcing the change.
 */
#include "statustablemodel.h"

#include "appmonitor/wdtapplicationmanager.h"
#include "protocol/ledrecords.h"
#include "protocol/wmirecords.h"
#include "settings/xmlreadwritecontroller.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

using appMonitor::WDTApplicationData;
using appMonitor::WDTApplicationManager;

namespace wdtModel {

namespace {

// The column order matches headerData and flags; COLUMN_COUNT is the number of columns used when a
// whole row is announced.
enum Column { NAME_COLUMN, MONITOR_COLUMN, LED_COLUMN, TIMEOUT_COLUMN, RESTART_COLUMN, COLUMN_COUNT };

// At this count or more, updateAppList emits notifyMaximumApplicationAdded instead of enabling the
// add/remove buttons.
constexpr int maximumApplications = 5;

const char *boolWord(bool value)
{
    return value ? "true" : "false";
}

// A state as the window's legend names it.
QString stateText(APPLICATION_STATE state)
{
    switch (state) {
    case RUNNING: return QStringLiteral("Running");
    case NOT_RUNNING: return QStringLiteral("Not Running");
    case NOT_RESPONDING: return QStringLiteral("Not Responding");
    case NOT_MONITORING: return QStringLiteral("Not Monitored");
    }
    // Reached only for a value outside the four states; spokenCell then speaks the name without a
    // state.
    return QString();
}

} // namespace

StatusTableModel::StatusTableModel(int rows, int columns, QObject *parent) : QStandardItemModel(rows, columns, parent)
{
    // Maps a FailureMax value to its menu text: 0 is Never and 2 to 10 are every-N entries. 1 has
    // no entry, so cell() shows an empty string for it.
    restartChoices_.insert(0, QStringLiteral("Never"));
    for (int failures = 2; failures <= 10; ++failures)
        restartChoices_.insert(failures, QStringLiteral("Every %1 failures").arg(failures));
}

void StatusTableModel::init()
{
    WDTApplicationManager::Inst()->getApplist();
}

QList<WDTApplicationData> StatusTableModel::getAppList() const
{
    return applications_;
}

bool StatusTableModel::isRow(int row) const
{
    // Guards each index into applications_ against rows the list does not hold.
    return row >= 0 && row < applications_.size();
}

QVariant StatusTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !isRow(index.row()))
        return {};
    const WDTApplicationData &application = applications_[index.row()];
    switch (role) {
    case Qt::DisplayRole: return cell(application, index.column());
    case Qt::AccessibleTextRole: return spokenCell(application, index.column());
    case Qt::CheckStateRole:
        // A check box takes its state from the same bool the display role returns.
        if (index.column() == MONITOR_COLUMN || index.column() == LED_COLUMN)
            return cell(application, index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    default: return {};
    }
}

QVariant StatusTableModel::spokenCell(const WDTApplicationData &application, int column) const
{
    // What a screen reader says of the cells whose display value is no text: the name with
    // the state its dot shows, and the check boxes by their column (their state comes apart).
    switch (column) {
    case NAME_COLUMN: {
        const QString state = stateText(application.getState());
        const QString name = application.getName().trimmed();
        // Example: "editor" in NOT_RESPONDING is spoken as "editor, Not Responding".
        return state.isEmpty() ? name : name + QStringLiteral(", ") + state;
    }
    case MONITOR_COLUMN:
    case LED_COLUMN: return headerData(column, Qt::Horizontal).toString().trimmed();
    default: return {};
    }
}

QVariant StatusTableModel::cell(const WDTApplicationData &application, int column) const
{
    switch (column) {
    case NAME_COLUMN:
        // The name cell carries two strings, for example ["editor", "NOT_RESPONDING"].
        // announceChangedCells compares this list, so a change of state alone marks the name cell
        // as changed.
        return QStringList{application.getName().trimmed(),
                           QString::fromLatin1(applicationStateWord(application.getState()))};
    case MONITOR_COLUMN: return application.getMonitoringEnabled();
    case LED_COLUMN: return application.getLedMonitoringEnabled();
    case TIMEOUT_COLUMN: return application.getTimeOutValue();
    // A FailureMax without a menu entry, such as 1 or 11, yields an empty string.
    case RESTART_COLUMN: return restartChoices_.value(application.getFailureMax());
    default: return {};
    }
}

bool StatusTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !isRow(index.row()))
        return false;
    // Works on a copy, so the stored row changes together with the manager update below.
    WDTApplicationData application = applications_[index.row()];
    if (role == Qt::EditRole) {
        const QByteArray name = application.getName().toUtf8();
        switch (index.column()) {
        case MONITOR_COLUMN:
            qInfo("Modified [%s] monitor status to %d", name.constData(), value.toBool());
            application.setMonitoringEnabled(value.toBool());
            break;
        case LED_COLUMN:
            qInfo("Modified [%s]  monitor via led status to %d", name.constData(), value.toBool());
            application.setLedMonitoringEnabled(value.toBool());
            break;
        case TIMEOUT_COLUMN:
            qInfo("Modified [%s] TimeOut to %d", name.constData(), value.toInt());
            application.setTimeOutValue(value.toInt());
            break;
        case RESTART_COLUMN:
            qInfo("Modified [%s] Restart Count to %s", name.constData(), qUtf8Printable(value.toString()));
            // The text is turned back into a count by reverse lookup: "Every 3 failures" gives 3,
            // and a text not in the map gives 0, which is Never.
            application.setFailureMax(restartChoices_.key(value.toString(), 0));
            break;
        // An unknown column returns before anything is stored or sent to the manager.
        default: return false;
        }
    }
    applications_[index.row()] = application;
    WDTApplicationManager::Inst()->updateApplicationData(application);
    // A monitoring change goes out for the whole row; any other edit announces only the edited
    // cell with the role that was set.
    if (index.column() == MONITOR_COLUMN)
        announceRow(index.row());
    else
        Q_EMIT dataChanged(index, index, {role});
    return true;
}

QVariant StatusTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display labels are given; vertical headers and other roles get an empty
    // QVariant.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case NAME_COLUMN: return QStringLiteral("Application Name");
    case MONITOR_COLUMN: return QStringLiteral("Monitor This Application");
    case LED_COLUMN: return QStringLiteral("Monitor Failure via LED ");
    case TIMEOUT_COLUMN: return QStringLiteral("Timeout Value(seconds)");
    case RESTART_COLUMN: return QStringLiteral("Restart System");
    default: return {};
    }
}

Qt::ItemFlags StatusTableModel::flags(const QModelIndex &index) const
{
    // Flags depend on the column alone. An invalid index has column -1 and gets no flags, and the
    // name column is never editable.
    switch (index.column()) {
    case NAME_COLUMN: return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    case MONITOR_COLUMN:
    case LED_COLUMN: return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    case TIMEOUT_COLUMN:
    case RESTART_COLUMN: return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    default: return Qt::NoItemFlags;
    }
}

void StatusTableModel::onApplicationAdded(QString fileName)
{
    // Example: /opt/tools/editor.bin gives the name "editor", because baseName stops at the first
    // dot, and the path /opt/tools.
    const QFileInfo file(fileName);
    WDTApplicationData application(file.baseName().trimmed(), file.absolutePath().trimmed());
    application.setTimeOutValue(60);
    application.setMonitoringEnabled(true);
    application.setLedMonitoringEnabled(true);
    qInfo("Added [%s] to Monitoring List", qUtf8Printable(application.getName()));
    // applications_ is left untouched here; the new row appears only once updateAppList receives a
    // list that holds it.
    WDTApplicationManager::Inst()->updateApplicationData(application);
}

void StatusTableModel::removeApp(int index)
{
    if (!isRow(index))
        return;
    // The row leaves the local list and the base model before the manager is told, so the view
    // drops it at once.
    const WDTApplicationData application = applications_.takeAt(index);
    setRowCount(rowCount() - 1);
    Q_EMIT layoutChanged();
    qInfo("Application [%s] removed", qUtf8Printable(application.getName()));
    WDTApplicationManager::Inst()->removeApplicationData(application);
}

void StatusTableModel::stopMonitoringAll(int monitor_enable)
{
    WDTApplicationManager::Inst()->stopMonitoringAll(monitor_enable);
}

void StatusTableModel::updateAppList(QList<WDTApplicationData> app_list_data)
{
    // The old list is kept so that announceChangedCells can compare row by row at the end.
    const QList<WDTApplicationData> previous = std::exchange(applications_, app_list_data);
    const int count = int(applications_.size());
    setRowCount(count);
    // Five or more rows emit notifyMaximumApplicationAdded, zero rows emit notifyEmptyAppList, and
    // one to four emit notifyActivateAddRemoveButtons.
    if (count >= maximumApplications) {
        qInfo() << "Maximux Application Added :" << count;
        Q_EMIT notifyMaximumApplicationAdded();
    } else if (count == 0) {
        qInfo() << "No Application Present in app monitor list :" << count;
        Q_EMIT notifyEmptyAppList();
    } else {
        Q_EMIT notifyActivateAddRemoveButtons();
    }

    bool someUnmonitored = false;
    for (const WDTApplicationData &application : std::as_const(applications_)) {
        qInfo().noquote().nospace() << "Application Name :[" << application.getName() << "] Monitoring Status : ["
                                    << boolWord(application.getMonitoringEnabled()) << "] Monitoring led Status : ["
                                    << boolWord(application.getLedMonitoringEnabled()) << "]TimeoutValue : ["
                                    << application.getTimeOutValue() << "] Restart Count : ["
                                    << application.getFailureMax() << "]";
        // Becomes true once any application has monitoring off; it is sent below for the
        // start-monitoring text.
        someUnmonitored = someUnmonitored || !application.getMonitoringEnabled();
    }

    // The LED is decided after the list is replaced, so it follows the new states.
    updatePowerLed();
    Q_EMIT notifySetStartMonitoringText(someUnmonitored);
    Q_EMIT notifyAppListChanged();
    // Cells are announced last, after every other signal, so views read the list that has already
    // been updated.
    announceChangedCells(previous);
}

void StatusTableModel::announceChangedCells(const QList<WDTApplicationData> &previous)
{
    // Cell by cell: a view puts the model's value back into every editor in a changed range,
    // so a state change would undo the time-out the user is typing.
    for (int row = 0; row < applications_.size(); ++row) {
        // A new row, or one whose monitoring flag changed, is announced whole. Otherwise only the
        // differing cells are announced: a time-out going from 60 to 90 marks column 3 alone.
        if (row >= previous.size() || cell(previous[row], MONITOR_COLUMN) != cell(applications_[row], MONITOR_COLUMN)) {
            announceRow(row);
            continue;
        }
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            if (cell(previous[row], column) == cell(applications_[row], column))
                continue;
            const QModelIndex changed = index(row, column);
            Q_EMIT dataChanged(changed, changed, {Qt::DisplayRole});
        }
    }
}

void StatusTableModel::announceRow(int row)
{
    // The monitoring flag shows in every cell of its row.
    Q_EMIT dataChanged(index(row, 0), index(row, COLUMN_COUNT - 1), {Qt::DisplayRole});
}

void StatusTableModel::updatePowerLed()
{
    // Without hardware LED support no request is sent, and ledAValue_ keeps its last value.
    if (data::XMLReadWriteController::Inst()->getIsHardwareLEDSupport() == 0)
        return;
    // Only applications with LED monitoring on count; a hung application with it off leaves the
    // LED at the all-well value.
    const bool hangs = std::any_of(
        applications_.cbegin(), applications_.cend(), [](const WDTApplicationData &application) {
            return application.getLedMonitoringEnabled() && application.getState() == NOT_RESPONDING;
        });
    const quint8 value = hangs ? PowerLed::APPLICATION_HANGS : PowerLed::ALL_APPLICATIONS_WELL;
    // A repeated value sends nothing, because ledAValue_ remembers the last value sent.
    if (value == ledAValue_)
        return;
    qInfo() << "LED A::State:: " << value;
    Q_EMIT notifyNewInvokeLedWMICall(value, LedByte::POWER_LED_A, SET_UPDATE_LED_GROUP_ATTRIBUTE);
    // The value is recorded only after the request has been emitted.
    ledAValue_ = value;
}

} // namespace wdtModel
