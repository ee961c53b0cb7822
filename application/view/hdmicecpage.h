#pragma once

#include "protocol/wmirecords.h"

#include <QList>
#include <QObject>
#include <QString>

class Ui_MainWindow;

namespace view {

// The "HDMI Hardware Diagnostic" column of the Advanced tab: the port survey, the
// four CEC commands and their decoded, hexadecimal and error outputs. Execute stays
// disabled from a press until that command's result arrives. Display texts are shown
// as plain text. GUI thread only.
class HdmiCecPage : public QObject
{
    Q_OBJECT

public:
    // Works on the window's widgets; they outlive the page.
    explicit HdmiCecPage(Ui_MainWindow &form, QObject *parent = nullptr);

    // The start state; then the port survey is requested.
    void initHDMICECTab();

Q_SIGNALS:
    void notifyGetDisplayHDMIProperties();
    void notifyWDTmethodInvoke(int method, int port, int argument);

public Q_SLOTS:
    void on_HDMIproperty_clicked();
    void on_executeCECCommand_clicked();
    void on_humanReadable_toggled(bool checked);

    void onNumberOfHDMIPortChange(int count);
    void onHDMIPortConnectedToDisplay(QList<int> ports);
    void onHDMICECSupported(QList<int> ports);
    void onCommandOutputReceived(wmi_output_t data);
    void onDisplayEmulationOutputReceived(wmi_output_t data);
    void onErrorOutputReceived(int error);
    void onPhysicalAddressChanged(QString address);
    void onLogicalAddressChanged(int address);
    void onHpdInChanged(int hpdInData);
    void onHpdOutChanged(int hpdOutData);
    void onEDIDInfoReceived(QString info);
    void onDisplayDevicePowerStatusChanged(int displayPowerStatus);

private:
    void showOutputStyle();
    // Replaces the decoded output by one line of text, logged as it is.
    void showDecodedLine(const QString &text);

    Ui_MainWindow &ui;
};

} // namespace view
