/*
 * Drives the HDMI diagnostic column. Button presses clear the three outputs and emit a request.
 * The slots fed by the controller fill the port fields, the decoded text, the hexadecimal dump and
 * the error text. A command press disables Execute, and a hex dump or an error result enables it
 * again. Decoded lines go in through a text cursor, so strings from the display are never read as
 * markup. The grey waiting style that a press puts on the hex output is replaced by the output
 * style when a decoded result (address, EDID, power or hot-plug) arrives.
 */
#include "hdmicecpage.h"

#include "view/cecresulttext.h"

#include "ui_mainwindow.h"

#include <QTextCursor>
#include <QTextDocument>

namespace view {

namespace {

// A new paragraph taken as it stands; QTextEdit::append would read markup in it.
void appendPlainLine(QTextEdit *edit, const QString &text)
{
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    // A block is inserted only after existing text, so the first line of an empty output does not
    // start with a blank paragraph.
    if (!edit->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
}

// Put on the hex output while a command waits for its result.
const QString waitingStyle = QStringLiteral("background-color: rgb(152, 152, 152);");
const QString outputStyle = QStringLiteral(
    "font: 11pt \"Monospace\";color:rgb(255, 255, 255);background-color:  #000000;");

} // namespace

HdmiCecPage::HdmiCecPage(Ui_MainWindow &form, QObject *parent) : QObject(parent), ui(form)
{
    connect(ui.HDMIproperty, &QPushButton::clicked, this, &HdmiCecPage::on_HDMIproperty_clicked);
    connect(ui.executeCECCommand, &QPushButton::clicked, this, &HdmiCecPage::on_executeCECCommand_clicked);
    connect(ui.humanReadable, &QRadioButton::toggled, this, &HdmiCecPage::on_humanReadable_toggled);
}

// The visibility of the outputs is also set directly below, because setChecked emits toggled only
// on a change: if the button is already checked, on_humanReadable_toggled does not run.
void HdmiCecPage::initHDMICECTab()
{
    showOutputStyle();
    ui.humanReadable->setChecked(true);
    ui.numberOfHdmiPort->clear();
    ui.hdmiPortConnectedToDisplay->clear();
    ui.CECSupportedHDMI->clear();
    ui.hdmiport->clear();
    ui.humanRedableOutput->show();
    ui.commandoutput->hide();
    ui.commandoutput->clear();
    ui.humanRedableOutput->clear();
    ui.errorOutput->clear();
    // Runs after all the clearing, so the survey's answers land in empty fields.
    on_HDMIproperty_clicked();
}

void HdmiCecPage::on_HDMIproperty_clicked()
{
    ui.humanRedableOutput->clear();
    ui.errorOutput->clear();
    ui.commandoutput->clear();
    Q_EMIT notifyGetDisplayHDMIProperties();
}

void HdmiCecPage::on_executeCECCommand_clicked()
{
    ui.humanRedableOutput->clear();
    ui.commandoutput->clear();
    ui.errorOutput->clear();
    // Stays disabled until onCommandOutputReceived or onErrorOutputReceived arrives; if neither
    // comes, Execute stays off.
    ui.executeCECCommand->setEnabled(false);
    const QString command = ui.hdmiCECCommand->currentText();
    // A command text that methodOf does not know goes out as method 0.
    const int method = cecresulttext::methodOf(command).value_or(0);
    qInfo("%s\n", qUtf8Printable(command));
    // QString::toInt gives 0 for an empty or non-numeric text, so with an empty port list the
    // command goes to port 0; the text "3" gives port 3.
    const int port = ui.hdmiport->currentText().toInt();
    ui.commandoutput->setStyleSheet(waitingStyle);
    qInfo("method = %d , port =%d and argument=%d\n", method, port, 0);
    // This page always sends argument 0.
    Q_EMIT notifyWDTmethodInvoke(method, port, 0);
}

void HdmiCecPage::on_humanReadable_toggled(bool checked)
{
    // Exactly one of the two outputs is visible at a time.
    ui.humanRedableOutput->setVisible(checked);
    ui.commandoutput->setVisible(!checked);
}

void HdmiCecPage::onNumberOfHDMIPortChange(int count)
{
    ui.numberOfHdmiPort->clear();
    const QString text = QString::number(count);
    qInfo("number_of_hdmi_port = %s\n", qUtf8Printable(text));
    ui.numberOfHdmiPort->setText(text);
}

void HdmiCecPage::onHDMIPortConnectedToDisplay(QList<int> ports)
{
    // The combo is refilled from scratch, so a port that has gone away cannot stay selectable.
    ui.hdmiport->clear();
    for (const int port : ports)
        ui.hdmiport->addItem(QString::number(port));
    // With an empty list the command group is disabled, so no command can be sent without a port
    // to choose.
    ui.groupBox_2->setEnabled(!ports.isEmpty());
    const QString text = cecresulttext::portListText(ports);
    qInfo("hdmiPortConnectedToDisplay = %s\n", qUtf8Printable(text));
    ui.hdmiPortConnectedToDisplay->setText(text);
}

void HdmiCecPage::onHDMICECSupported(QList<int> ports)
{
    const QString text = cecresulttext::portListText(ports);
    qInfo("CECSupportedHDMI = %s\n", qUtf8Printable(text));
    ui.CECSupportedHDMI->setText(text);
}

void HdmiCecPage::onCommandOutputReceived(wmi_output_t data)
{
    ui.executeCECCommand->setEnabled(true);
    // The dump replaces the whole hex output rather than adding to it.
    ui.commandoutput->setPlainText(cecresulttext::hexDump(data));
}

void HdmiCecPage::onDisplayEmulationOutputReceived(wmi_output_t data)
{
    // Only logs: the second byte is written to the log when the first byte is zero, and nothing on
    // the page changes.
    if (data.bytes[0] == 0)
        qInfo("Display Emulation Value : %d", data.bytes[1]);
}

void HdmiCecPage::onErrorOutputReceived(int error)
{
    ui.errorOutput->clear();
    const QString text = cecresulttext::errorText(error);
    qInfo("errorStr =%s", qUtf8Printable(text));
    ui.errorOutput->setPlainText(text);
    // A nonzero error clears both result outputs so that no stale result stands next to the error;
    // error 0 keeps them and still shows its text.
    if (error != 0) {
        ui.commandoutput->clear();
        ui.humanRedableOutput->clear();
    }
    ui.executeCECCommand->setEnabled(true);
}

void HdmiCecPage::onPhysicalAddressChanged(QString address)
{
    showOutputStyle();
    // The physical address starts the decoded text afresh, and onLogicalAddressChanged appends
    // without clearing. A physical then a logical answer therefore give two lines.
    ui.humanRedableOutput->clear();
    appendPlainLine(ui.humanRedableOutput, QStringLiteral("HDMI display's physical address: ") + address);
    qInfo("HDMI display's physical address:  =%s", qUtf8Printable(address));
}

void HdmiCecPage::onLogicalAddressChanged(int address)
{
    const QString text = QString::number(address);
    appendPlainLine(ui.humanRedableOutput, QStringLiteral("HDMI display's logical address: ") + text);
    qInfo("HDMI display's logical address:  =%s", qUtf8Printable(text));
}

void HdmiCecPage::onEDIDInfoReceived(QString info)
{
    showOutputStyle();
    // The EDID text replaces all of the decoded output.
    ui.humanRedableOutput->setPlainText(info);
    qInfo("%s", qUtf8Printable(info));
}

void HdmiCecPage::onDisplayDevicePowerStatusChanged(int displayPowerStatus)
{
    showOutputStyle();
    ui.humanRedableOutput->clear();
    // Any status other than 1 or 0 leaves the decoded output empty after the clear.
    if (displayPowerStatus == 1)
        showDecodedLine(QStringLiteral("HDMI display power is On"));
    else if (displayPowerStatus == 0)
        showDecodedLine(QStringLiteral("HDMI display power is Off"));
}

void HdmiCecPage::onHpdInChanged(int hpdInData)
{
    showOutputStyle();
    ui.humanRedableOutput->clear();
    // Every value other than 1 is shown as DISABLED; the same holds for HPD_OUT below.
    showDecodedLine(hpdInData == 1 ? QStringLiteral("HPD_IN : ENABLED") : QStringLiteral("HPD_IN : DISABLED"));
}

void HdmiCecPage::onHpdOutChanged(int hpdOutData)
{
    showOutputStyle();
    ui.humanRedableOutput->clear();
    showDecodedLine(hpdOutData == 1 ? QStringLiteral("HPD_OUT : ENABLED") : QStringLiteral("HPD_OUT : DISABLED"));
}

void HdmiCecPage::showOutputStyle()
{
    ui.commandoutput->setStyleSheet(outputStyle);
}

// Appends without clearing; each caller clears the decoded output first so that one line remains.
void HdmiCecPage::showDecodedLine(const QString &text)
{
    appendPlainLine(ui.humanRedableOutput, text);
    qInfo("%s", qUtf8Printable(text));
}

} // namespace view
