#pragma once

#include "appmonitor/wdtapplicationdata.h"

#include <QList>
#include <QMap>
#include <QStandardItemModel>
#include <QString>

namespace wdtModel {

// The application table: one row per monitored application, in the order the
// application manager publishes them. Edits, additions and removals go to the
// manager; the model also decides power LED A (2 while an LED-watched application
// hangs, else 1). Besides the values it draws, each cell offers what a screen reader
// says of it (name and state, check boxes with their state). GUI thread only.
class StatusTableModel : public QStandardItemModel
{
    Q_OBJECT

public:
    StatusTableModel(int rows, int columns, QObject *parent = nullptr);

    // Asks the manager for its first publication.
    void init();
    QList<appMonitor::WDTApplicationData> getAppList() const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public Q_SLOTS:
    // A program file the user picked: listed under its file name up to the first ".".
    void onApplicationAdded(QString fileName);
    void updateAppList(QList<appMonitor::WDTApplicationData> app_list_data);
    void removeApp(int index);
    // 0 all off, 1 all on.
    void stopMonitoringAll(int monitor_enable);

Q_SIGNALS:
    void notifyAppListChanged();
    void notifyMaximumApplicationAdded();
    void notifyEmptyAppList();
    void notifyActivateAddRemoveButtons();
    // True while some application is not monitored.
    void notifySetStartMonitoringText(bool startMonitoring);
    // LED value, LED byte number, WMI method.
    void notifyNewInvokeLedWMICall(int value, int byteNumber, int method);

private:
    bool isRow(int row) const;
    QVariant cell(const appMonitor::WDTApplicationData &application, int column) const;
    QVariant spokenCell(const appMonitor::WDTApplicationData &application, int column) const;
    void announceChangedCells(const QList<appMonitor::WDTApplicationData> &previous);
    void announceRow(int row);
    void updatePowerLed();

    QList<appMonitor::WDTApplicationData> applications_;
    QMap<int, QString> restartChoices_;
    quint8 ledAValue_ = 0; // the value last sent; 0 until the first request
};

} // namespace wdtModel
