/*
 * Puts the server table, the interval field and the LED legend in place, and turns the "+" and "-"
 * clicks into a checked server or a row. `init` hands the model to the shared table set-up, gives
 * columns 0 to 3 a delegate each, and starts the legend's animation. `takeServerToAdd` checks the
 * count, then the address, then the interval, and stops at the first refusal after its warning
 * box. The two static checks depend only on their argument.
 */
#include "remoteservermonitortab.h"

#include "delegates/correspondingleddelegate.h"
#include "delegates/monitorserverdelegate.h"
#include "delegates/refreshvaluedelegate.h"
#include "delegates/servernamedelegate.h"
#include "servermonitor/serveraddress.h"
#include "servermonitor/servermonitor.h"
#include "view/monitortable.h"

#include "ui_mainwindow.h"

#include <QMessageBox>
#include <QMovie>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace view {

namespace {

const QString boxTitle = QStringLiteral("Remote Server Monitor");

constexpr int defaultInterval = 60;
constexpr int shortestInterval = 30;
constexpr int longestInterval = 86400;

bool wholeMatch(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

} // namespace

RemoteServerMonitorTab::RemoteServerMonitorTab(Ui_MainWindow &ui, QWidget *window) : ui(ui), window(window) {}

RemoteServerMonitorTab::~RemoteServerMonitorTab() = default;

void RemoteServerMonitorTab::init(QAbstractItemModel *serverModel)
{
    QTableView *table = ui.remoteServerTable;
    monitortable::setUp(table, serverModel);
    table->setItemDelegateForColumn(0, new ServerNameDelegate(window));
    table->setItemDelegateForColumn(1, new MonitorServerDelegate(window));
    table->setItemDelegateForColumn(2, new RefreshValueDelegate(window));
    table->setItemDelegateForColumn(3, new CorrespondingLedDelegate(window));
    monitortable::finishSetUp(table);

    ui.lineEditRefreshInterval->setAlignment(Qt::AlignCenter);
    // From none to five digits. An empty field is allowed and means 60 seconds; values up to 99999
    // are typed here and refused later above 86400.
    ui.lineEditRefreshInterval->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), ui.lineEditRefreshInterval));

    // Runs for the window's lifetime.
    ledLegend = new QMovie(QStringLiteral(":/resources/vesk-images/LED/LED-Green_Amber.gif"), QByteArray(),
                           ui.label_61);
    ui.label_61->setMovie(ledLegend);
    ledLegend->start();
}

std::optional<RemoteServerMonitorTab::Server> RemoteServerMonitorTab::takeServerToAdd(int serversAdded)
{
    // With 15 servers already in the table, a 16th is refused before its fields are looked at.
    if (serversAdded >= maximumServers) {
        warn(QString(),
             QStringLiteral(" Maximum 15 servers are already added.\r\nDelete existing servers to continue."));
        // The fields are cleared however this box is left, unlike the two boxes below.
        clearFields();
        return std::nullopt;
    }
    const QString address = ui.destinationURLtomonitorLineEdit->text().trimmed();
    if (!serverMonitor::ServerMonitor::isServerNameIsWebPage(address) && !validateIPAddress(address)) {
        if (warn(boxTitle, QStringLiteral("Invalid server address.\n")))
            clearFields();
        return std::nullopt;
    }
    const std::optional<int> interval = refreshIntervalOf(ui.lineEditRefreshInterval->text());
    if (!interval) {
        if (warn(boxTitle, QStringLiteral("Invalid refresh interval.\n")))
            clearFields();
        return std::nullopt;
    }
    // The fields are cleared before the empty check, so an empty address that passed the checks is
    // dropped silently, without a box.
    clearFields();
    if (address.isEmpty())
        return std::nullopt;
    return Server{address, *interval};
}

int RemoteServerMonitorTab::takeSelectedRow()
{
    // Selection is of single whole rows, so every selected index has the same row and the first
    // stands for it.
    const QModelIndexList selected = ui.remoteServerTable->selectionModel()->selectedIndexes();
    if (selected.isEmpty() || selected.first().row() < 0)
        return -1;
    ui.remoteServerTable->setCurrentIndex(QModelIndex());
    return selected.first().row();
}

bool RemoteServerMonitorTab::validateIPAddress(const QString &address)
{
    // An address with a path: the host part is found anywhere in the text.
    if (address.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() >= 2
        && serverMonitor::ServerAddress::isIpAddressWithPort(address))
        return true;
    const QString octet = QStringLiteral("([0-9]|[1-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])");
    return wholeMatch(QStringLiteral("(%1\\.){3}%1(?::(\\d{1,5}))?").arg(octet), address);
}

std::optional<int> RemoteServerMonitorTab::refreshIntervalOf(const QString &text)
{
    if (text.isEmpty())
        return defaultInterval;
    bool ok = false;
    const int seconds = text.toInt(&ok, 10);
    // "29" and "86401" give nothing and "30" gives 30. Text that is not a base-10 integer fails
    // `toInt`.
    if (!ok || seconds < shortestInterval || seconds > longestInterval)
        return std::nullopt;
    return seconds;
}

bool RemoteServerMonitorTab::warn(const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box.setModal(true);
    // `exec` runs the box's own event loop until it is closed; the result is true only when that
    // reports Ok.
    return box.exec() == QMessageBox::Ok;
}

void RemoteServerMonitorTab::clearFields()
{
    ui.destinationURLtomonitorLineEdit->clear();
    ui.lineEditRefreshInterval->clear();
}

} // namespace view
