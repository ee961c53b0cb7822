/*
 * Runs the player-failover tab: the enable switch, its confirmation dialog, the full-screen
 * connection instructions and the reactions to the configuration tool's states. The settings store
 * holds the failover value, but the service is the one that stores changes. So this tab writes the
 * advanced settings, sets the requested value in memory and signals the request, and it puts the
 * kept value back if the service answers that it did not store the change. While the configuration
 * tool runs, the switch is locked, checked and labelled with a reason.
 */
#include "failovertab.h"

#include "failoverpage/failoverpagedata.h"
#include "settings/xmlfiletype.h"
#include "settings/xmlreadwritecontroller.h"

#include "ui_mainwindow.h"
#include "ui_pfodialog.h"

#include <QDialog>
#include <QHostAddress>
#include <QMessageBox>

namespace view {

namespace {

// The states the configuration tool reports to onUpdateConfigToolState; any other number is logged
// and only rereads the switch.
enum ConfigToolState { TOOL_STARTED = 8, TOOL_STOPPED = 9, FAILOVER_RESET = 10 };
// The message index that returns from an instruction to the failover page.
enum { HIDE_INSTRUCTION = 6 };

const QString orangeStyle = QStringLiteral(
    "background-color: rgb(252,76,2);color:rgb(255,255,255);font: 20pt \"Segoe UI Reg\";");
const QString purpleStyle = QStringLiteral(
    "background-color:rgb(112,48,160);color:rgb(255,255,255);font: 20pt \"Segoe UI Reg\";");

data::XMLReadWriteController *store()
{
    return data::XMLReadWriteController::Inst();
}

// Configuration states during which the person at the player follows an instruction.
bool showsInstruction(int state)
{
    return state == 1 || state == 2 || state == 5 || state == 7;
}

} // namespace

FailoverTab::FailoverTab(Ui_MainWindow &form, Ui_PFOdialog &dialogForm, QDialog &dialog, FailoverPageData &pageData,
                         AddressSource ownAddress, QObject *parent)
    : QObject(parent),
      ui(form),
      dialogUi(dialogForm),
      confirmation(dialog),
      data(pageData),
      addressSource(std::move(ownAddress))
{
    // Connected to clicked rather than toggled, so the setChecked calls in this class do not run
    // the enable/disable path.
    connect(ui.enablePlayerFailover, &QCheckBox::clicked, this, &FailoverTab::on_enablePlayerFailover_clicked);
    ui.switchLockedReason->hide(); // shown while the switch is locked
}

FailoverTab::~FailoverTab() = default;

void FailoverTab::initAdvancedTab()
{
    // The switch and the page both follow the value in memory, which the settings file gave when
    // it was read.
    ui.enablePlayerFailover->setChecked(store()->getPlayerFailOverValue() != 0);
    showStoredFailoverPage();
    connect(dialogUi.buttonYesOnPFChange, &QPushButton::clicked, this, &FailoverTab::on_button_Yes_OnPFChange_clicked);
    connect(dialogUi.button_No_OnPFChange, &QPushButton::clicked, this, &FailoverTab::on_button_No_OnPFChange_clicked);
    connect(dialogUi.closepfobutton, &QPushButton::clicked, this, &FailoverTab::on_button_No_OnPFChange_clicked);
    // Escape and the window manager close the dialog too: every way but Yes keeps failover on.
    connect(&confirmation, &QDialog::rejected, this, &FailoverTab::keepFailoverOn);
    // A nonzero stored tool state is treated as a running tool, which locks the switch and brings
    // this tab to the front.
    onUpdateConfigToolState(store()->getConfigToolState() != 0 ? TOOL_STARTED : TOOL_STOPPED);
}

void FailoverTab::showStoredFailoverPage()
{
    if (store()->getPlayerFailOverValue() != 0) {
        qInfo("Player Failover enabled");
        ui.stackedWidget->setCurrentWidget(ui.playerFailoverPage);
    } else {
        qInfo("Player Failover disabled");
        ui.stackedWidget->setCurrentWidget(ui.pageFailoverDisable);
    }
}

void FailoverTab::removeFailoverControls(Ui_MainWindow &form)
{
    delete form.enablePlayerFailover;
    form.enablePlayerFailover = nullptr;
    delete form.EnablePlayerFailover;
    form.EnablePlayerFailover = nullptr;
    delete form.switchLockedReason;
    form.switchLockedReason = nullptr;
    // The layout is detached from verticalLayout before it is deleted, each deleted pointer is
    // nulled, and the tab is then removed from the tab widget.
    form.verticalLayout->removeItem(form.PlayerFailoverlayout);
    delete form.PlayerFailoverlayout;
    form.PlayerFailoverlayout = nullptr;
    delete form.line_5;
    form.line_5 = nullptr;
    form.tabWidget->removeTab(form.tabWidget->indexOf(form.playerFailover));
}

void FailoverTab::onUpdateConfigToolState(int state)
{
    switch (state) {
    case TOOL_STARTED:
        // While the tool runs, the switch is locked on, the paired list is cleared and any
        // incorrect-connection box is hidden.
        isConfigToolRunning = true;
        qInfo("Configuration tool is running");
        ui.tabWidget->setCurrentWidget(ui.playerFailover);
        lockSwitch(true);
        data.clearPairedList();
        if (incorrectConnectionBox)
            incorrectConnectionBox->hide();
        ui.stackedWidget->setCurrentWidget(ui.playerFailoverPage);
        break;
    case TOOL_STOPPED:
        isConfigToolRunning = false;
        qInfo("Configuration tool is stopped");
        lockSwitch(false);
        ui.enablePlayerFailover->setChecked(true);
        break;
    // A reset turns the switch and the page off and writes the advanced settings, then returns
    // without the reread below.
    case FAILOVER_RESET:
        lockSwitch(false);
        ui.tabWidget->setCurrentWidget(ui.tab_status);
        ui.stackedWidget->setCurrentWidget(ui.pageFailoverDisable);
        ui.enablePlayerFailover->setChecked(false);
        store()->setPlayerFailOverValue(0);
        store()->writeXML(XMLFileType::ADVANCED_SETTINGS);
        return;
    default: qInfo("Ignore for Configuration tool"); break;
    }
    tickFromStoredValue();
}

void FailoverTab::tickFromStoredValue()
{
    store()->readXML(XMLFileType::ADVANCED_SETTINGS);
    const int value = store()->getPlayerFailOverValue();
    // 0, and -1 (the store's value before a file supplies one), untick the switch, and 1 ticks it;
    // any other value leaves the switch as it is.
    if (value == 0 || value == -1)
        ui.enablePlayerFailover->setChecked(false);
    else if (value == 1)
        ui.enablePlayerFailover->setChecked(true);
}

void FailoverTab::lockSwitch(bool locked)
{
    ui.enablePlayerFailover->setEnabled(!locked);
    if (locked)
        ui.enablePlayerFailover->setChecked(true);
    ui.EnablePlayerFailover->setEnabled(!locked);
    // A switch that takes no click says why, beside it and over it.
    const QString reason = locked ? ui.switchLockedReason->text() : QString();
    ui.switchLockedReason->setVisible(locked);
    ui.enablePlayerFailover->setToolTip(reason);
    ui.EnablePlayerFailover->setToolTip(reason);
    // The label and tooltips are set on every call, but the log line only on a change, so repeated
    // locks log once.
    if (locked == switchLocked)
        return;
    switchLocked = locked;
    if (locked)
        qInfo("Player failover switch locked: %s", qUtf8Printable(reason));
    else
        qInfo("Player failover switch free again");
}

void FailoverTab::OnShowHDMIPortMessage(int index)
{
    ui.tabWidget->setCurrentWidget(ui.playerFailover);
    // The switch stays locked only while the tool runs.
    lockSwitch(isConfigToolRunning);
    qInfo("From HDMI PORT ::  hdmi port display message [%d]", index);
    switch (index) {
    case 0: DisplayFullScreenMessage(QStringLiteral("Connect HDMI1 Of VYX"), orangeStyle); break;
    case 1:
        DisplayFullScreenMessage(QStringLiteral("Connect unused port of this display to HDMI 2 from redundant VYX"),
                                 purpleStyle);
        break;
    case 2:
        // The address text is built from whatever addressSource returns at the moment the message
        // is shown.
        DisplayFullScreenMessage(QStringLiteral("Disconnect HDMI2 on ") + QHostAddress(addressSource()).toString()
                                     + QStringLiteral(" on the display attached to HDMI2"),
                                 orangeStyle);
        break;
    case 3: DisplayFullScreenMessage(QStringLiteral("Disable Persistent Display Emulation"), orangeStyle); break;
    case 4: DisplayFullScreenMessage(QStringLiteral("Enable Persistent Display Emulation"), orangeStyle); break;
    case 5:
        DisplayFullScreenMessage(QStringLiteral("Display connected to both HDMI ports of the same VYX. Replace last "
                                                "cable connected to HDMI2 of another VYX"),
                                 orangeStyle);
        break;
    case HIDE_INSTRUCTION: HideFullSreenMessage(); break;
    default: break;
    }
}

void FailoverTab::DisplayFullScreenMessage(const QString &text, const QString &style)
{
    // Each instruction replaces the failover page with the message page until HIDE_INSTRUCTION
    // brings the failover page back.
    ui.stackedWidget->setCurrentWidget(ui.page);
    ui.message->setText(text);
    ui.message->setWordWrap(true);
    ui.message->setStyleSheet(style);
    Q_EMIT instructionShown();
}

void FailoverTab::HideFullSreenMessage()
{
    ui.stackedWidget->setCurrentWidget(ui.playerFailoverPage);
}

void FailoverTab::showDisplayMessage()
{
    if (showsInstruction(store()->getCurrentState()))
        OnShowHDMIPortMessage(store()->getDisplayMessage());
}

void FailoverTab::showIncorrectConnection()
{
    // The box is created once and reused; a box already on screen is left alone rather than set up
    // again.
    if (!incorrectConnectionBox)
        incorrectConnectionBox = std::make_unique<QMessageBox>();
    if (incorrectConnectionBox->isVisible())
        return;
    incorrectConnectionBox->setWindowModality(Qt::NonModal);
    incorrectConnectionBox->setIcon(QMessageBox::Warning);
    incorrectConnectionBox->setWindowTitle(QStringLiteral("Vesk") + QStringLiteral(" VYX Tarsel Suite"));
    incorrectConnectionBox->setText(QStringLiteral("Incorrect Connections, Please make connections in cross way"));
    incorrectConnectionBox->show();
}

void FailoverTab::on_enablePlayerFailover_clicked()
{
    // Enabling takes effect at once; disabling only opens the confirmation dialog.
    if (ui.enablePlayerFailover->isChecked()) {
        qInfo("Player Failover enabled");
        ui.stackedWidget->setCurrentWidget(ui.playerFailoverPage);
        storeFailoverSetting(true);
        return;
    }
    // Nothing is stored or sent before the user confirms: the service would stop its
    // heartbeats at once and the backup would take the display over.
    confirmation.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    confirmation.show();
}

void FailoverTab::on_button_Yes_OnPFChange_clicked()
{
    qInfo("Player Failover disabled");
    // accept emits accepted rather than rejected, so keepFailoverOn does not run for Yes.
    confirmation.accept();
    ui.stackedWidget->setCurrentWidget(ui.pageFailoverDisable);
    storeFailoverSetting(false);
}

void FailoverTab::on_button_No_OnPFChange_clicked()
{
    // reject emits rejected, and keepFailoverOn then ticks the switch again.
    confirmation.reject();
}

void FailoverTab::keepFailoverOn()
{
    ui.enablePlayerFailover->setChecked(true);
    qInfo("Player Failover enabled");
}

void FailoverTab::onFailoverSettingAnswer(bool stored, int value)
{
    // A stored change needs nothing more, since memory and the window already show the requested
    // value.
    if (stored)
        return;
    qInfo("Player Failover change not stored by the service: it stays %s", value != 0 ? "enabled" : "disabled");
    // value is the one the service kept; memory, the switch and the page all go back to it.
    store()->setPlayerFailOverValue(value);
    ui.enablePlayerFailover->setChecked(value != 0);
    showStoredFailoverPage();
    Q_EMIT notifySettingNotStored();
}

void FailoverTab::storeFailoverSetting(bool enabled)
{
    // The file's failover value is the service's: writing takes it into memory, and it is
    // the old one until the service stores the change asked for here. So the value asked
    // for is set after the write; the window follows it, as the service will.
    store()->writeXML(XMLFileType::ADVANCED_SETTINGS);
    store()->setPlayerFailOverValue(enabled ? 1 : 0);
    Q_EMIT notifyPlayerFailoverSettingChange(enabled);
}

} // namespace view
