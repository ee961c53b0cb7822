#pragma once

#include "protocol/wmirecords.h"

#include <QList>
#include <QObject>
#include <QString>

#include <string>

namespace hdmicec {

// Between the HDMI-CEC page and the IPC client: turns the page's commands into
// firmware method requests for the service, and decodes each 256-byte result by
// the method id its reply carries (results are not matched to requests). Keeps
// the values of the last results. GUI thread only.
class HDMICECController : public QObject
{
    Q_OBJECT

public:
    static HDMICECController *getInst();
    explicit HDMICECController(QObject *parent = nullptr);

    // The values of the last decoded results; zero or empty before the first.
    int errorCode() const;
    int numberOfHdmiPorts() const;
    int cecLogicalAddress() const;
    QString cecPhysicalAddress() const;
    int hotPlugIn() const;
    int hotPlugOut() const;
    int displayPowerState() const;
    QList<int> portsConnectedToDisplay() const;
    QList<int> cecSupportedPorts() const;

    void convertRawDataToHex(wmi_output_t data);
    void getErrorCode(wmi_output_t data);
    void getEDIDInfo(wmi_output_t data);
    // The text of the first of the four EDID display descriptors tagged `tag`:
    // up to 13 bytes, ending before a line feed. False when no descriptor has the tag.
    bool getMonitorDescriptorData(std::string &text, unsigned char tag, wmi_output_t data);
    // Bit k - 1 of the value.
    bool isKthBitSet(char value, char k);
    // Ports 1 to 7 whose bit (port - 1) is set, ascending.
    QList<int> hdmiPortDispalyDeviceConnectedOrCecSupport(unsigned char value);
    void onGetHDMIDisplayInfoRecevied(wmi_output_t data);

Q_SIGNALS:
    void notifyInvokeWMICall(g_wmi_args_t input, int function);
    void notifyNumberOfHDMIPorts(int count);
    void notifyHDMIPortsConnectedTODisplay(QList<int> ports);
    void notifyHDMICECSupported(QList<int> ports);
    void notifyWMICommandOutput(wmi_output_t data);
    void notifyDisplayEmulationSWCtrl(wmi_output_t data);
    void notifyWMICommandErrorOutput(int error);
    void byteStreamtoFunctionCall(QString text);
    void notfyPhysicalAddressChanged(QString address);
    void notifyLogicalAddressChanged(int address);
    void notifyHpdInChanged(int state);
    void notifyHpdOutChanged(int state);
    void notifyDisplayDevicePowerStatusChanged(int state);
    // Product name, serial number and manufacturer id, one per line, as plain text.
    void notifyHumanReadableEDID(QString text);

public Q_SLOTS:
    void onGetDisplayHDMIProperties();
    void getDisplayEmulationBySWCTRL();
    void onWMIOutput(wmi_output_t data, int function);
    void onInvokeWMICall(int functionId, int port, int arg);
    void getAddressOnHdmiViaCec(wmi_output_t data);
    void getHpdStatusOnHdmi(wmi_output_t data);
    void queryDisplayDevicePowerStatus(wmi_output_t data);

private:
    void requestOnFirstPort(int functionId);

    int error = 0;
    int hdmiPortCount = 0;
    int logicalAddress = 0;
    int hpdIn = 0;
    int hpdOut = 0;
    int powerState = 0;
    QList<int> connectedPorts;
    QList<int> cecPorts;
    QString physicalAddress;
};

} // namespace hdmicec
