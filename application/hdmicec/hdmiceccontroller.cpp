/*
 * Decodes firmware method results that arrive through onWMIOutput, choosing the decoder by the
 * method id, storing each decoded value in a member and emitting one signal per value; most
 * results are also relayed raw and as an error code taken from byte 0. Requests go the other way:
 * onInvokeWMICall and the two first-port slots emit notifyInvokeWMICall with packed arguments. The
 * getters return whatever the last matching result left, so nothing ties a value to the request
 * that caused it.
 */
#include "hdmiceccontroller.h"

#include "text/displaytext.h"

#include <QDebug>

#include <string_view>

namespace hdmicec {

namespace {

// EDID base block: the four 18-byte display descriptors and their text field.
constexpr int descriptorOffsets[] = {54, 72, 90, 108};
// A text descriptor starts with zero bytes and its tag at byte 3; its 13 text bytes run from byte
// 5 to its end.
constexpr int descriptorTextOffset = 5;
constexpr int descriptorTextLength = 13;
constexpr unsigned char monitorNameTag = 0xFC;
constexpr unsigned char serialStringTag = 0xFF;
// Bytes 12 to 15 hold the numeric serial, least significant first; bytes 8 and 9 hold the packed
// manufacturer letters.
constexpr int serialNumberOffset = 12;
constexpr int manufacturerOffset = 8;
// k runs from 1 to 7, so bits 0 to 6 are read and ports 1 to 7 can be reported.
constexpr int highestPortBit = 7;

int highNibble(quint8 byte)
{
    return byte >> 4;
}

int lowNibble(quint8 byte)
{
    return byte & 0x0F;
}

// Three letters packed five bits each, 1 being "A".
QString manufacturerId(const wmi_output_t &data)
{
    // Byte 8 is the high byte: bytes 0x04 and 0x43 pack to 0x0443, whose fields 1, 2 and 3 give
    // ABC.
    const quint16 packed = quint16(data.bytes[manufacturerOffset] << 8 | data.bytes[manufacturerOffset + 1]);
    QString letters;
    for (const int shift : {10, 5, 0})
        letters.append(QLatin1Char(char(((packed >> shift) & 31) + 0x40)));
    return letters;
}

QString numericSerial(const wmi_output_t &data)
{
    const quint8 *bytes = data.bytes + serialNumberOffset;
    // Little-endian: bytes 0x39, 0x30, 0, 0 read as 12345.
    const qint32 serial = qint32(quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16
                                 | quint32(bytes[3]) << 24);
    return QString::number(serial).trimmed();
}

} // namespace

HDMICECController *HDMICECController::getInst()
{
    static HDMICECController instance;
    return &instance;
}

HDMICECController::HDMICECController(QObject *parent) : QObject(parent) {}

int HDMICECController::errorCode() const
{
    return error;
}

int HDMICECController::numberOfHdmiPorts() const
{
    return hdmiPortCount;
}

int HDMICECController::cecLogicalAddress() const
{
    return logicalAddress;
}

QString HDMICECController::cecPhysicalAddress() const
{
    return physicalAddress;
}

int HDMICECController::hotPlugIn() const
{
    return hpdIn;
}

int HDMICECController::hotPlugOut() const
{
    return hpdOut;
}

int HDMICECController::displayPowerState() const
{
    return powerState;
}

QList<int> HDMICECController::portsConnectedToDisplay() const
{
    return connectedPorts;
}

QList<int> HDMICECController::cecSupportedPorts() const
{
    return cecPorts;
}

void HDMICECController::onGetDisplayHDMIProperties()
{
    requestOnFirstPort(GET_SYSTEM_HDMI_PORT_PROPERTY_ID);
}

void HDMICECController::getDisplayEmulationBySWCTRL()
{
    requestOnFirstPort(GET_DISPLAY_EMULATION_FOR_SWCTRL);
}

void HDMICECController::requestOnFirstPort(int functionId)
{
    // arg0, the field onInvokeWMICall fills with the port, is 1; the other fields are zero.
    Q_EMIT notifyInvokeWMICall(g_wmi_args_t{1, 0, 0, 0}, functionId);
}

void HDMICECController::onInvokeWMICall(int functionId, int port, int arg)
{
    // port and arg keep only their low 8 bits, so a port of 300 goes out as 44.
    const g_wmi_args_t args{quint8(port), quint8(arg), 0, 0};
    // A zero, then the port in hex and a space: port 3 gives 03 and port 16 gives 010.
    const QString byteStream = QStringLiteral("0") + QString::number(args.arg0, 16) + QLatin1Char(' ');
    qInfo("WMI Method Invoked %d", functionId);
    Q_EMIT byteStreamtoFunctionCall(byteStream);
    Q_EMIT notifyInvokeWMICall(args, functionId);
}

void HDMICECController::onWMIOutput(wmi_output_t data, int function)
{
    // Each case decodes by method id; data is passed by value, so no decoder can alter what the
    // next one sees. Ids not listed are ignored.
    switch (function) {
    case GET_ADDRESS_ON_HDMI_PORT_ID:
        convertRawDataToHex(data);
        getAddressOnHdmiViaCec(data);
        getErrorCode(data);
        break;
    case GET_EDID_INFO_ON_HDMI_PORT_ID:
        getEDIDInfo(data);
        convertRawDataToHex(data);
        getErrorCode(data);
        break;
    case GET_HPD_STATUS_ON_HDMI_PORT_ID:
        convertRawDataToHex(data);
        getHpdStatusOnHdmi(data);
        getErrorCode(data);
        break;
    case GET_SYSTEM_HDMI_PORT_PROPERTY_ID:
        // error is set before the decoder runs, so slots on the port signals already read this
        // result's error code.
        error = data.bytes[0];
        onGetHDMIDisplayInfoRecevied(data);
        convertRawDataToHex(data);
        getErrorCode(data);
        break;
    case SET_DISPLAY_DEVICE_POWER_STATE_ID:
    case SWITCH_HDMI_DISPLAY_DEVICE_TO_ID:
    case SET_DISPLAY_DEVICE_AUDIO_VOLUME_STATE_ID:
    case CEC_MESSAGE_PASSING_THROUGH: getErrorCode(data); break;
    case GET_DISPLAY_DEVICE_POWER_STATE_ID:
        convertRawDataToHex(data);
        queryDisplayDevicePowerStatus(data);
        getErrorCode(data);
        break;
    case GET_DISPLAY_EMULATION_FOR_SWCTRL:
        getErrorCode(data);
        Q_EMIT notifyDisplayEmulationSWCtrl(data);
        break;
    // The capability report is only relayed raw; its error code is not read.
    case PLATFORM_CAPABILITY_REPORT: convertRawDataToHex(data); break;
    default: break;
    }
}

void HDMICECController::convertRawDataToHex(wmi_output_t data)
{
    Q_EMIT notifyWMICommandOutput(data);
}

void HDMICECController::getErrorCode(wmi_output_t data)
{
    error = data.bytes[0];
    Q_EMIT notifyWMICommandErrorOutput(error);
}

void HDMICECController::getAddressOnHdmiViaCec(wmi_output_t data)
{
    // Bytes 1 and 2 hold the four address digits as nibbles, high first: 0x12 and 0x34 give
    // 1.2.3.4. Byte 3 is the logical address.
    physicalAddress = QStringLiteral("%1.%2.%3.%4")
                          .arg(highNibble(data.bytes[1]))
                          .arg(lowNibble(data.bytes[1]))
                          .arg(highNibble(data.bytes[2]))
                          .arg(lowNibble(data.bytes[2]));
    logicalAddress = data.bytes[3];
    Q_EMIT notfyPhysicalAddressChanged(physicalAddress);
    Q_EMIT notifyLogicalAddressChanged(logicalAddress);
}

void HDMICECController::getHpdStatusOnHdmi(wmi_output_t data)
{
    // Byte 1 carries both hot-plug values: 0x10 gives in 1 and out 0.
    hpdIn = highNibble(data.bytes[1]);
    hpdOut = lowNibble(data.bytes[1]);
    Q_EMIT notifyHpdInChanged(hpdIn);
    Q_EMIT notifyHpdOutChanged(hpdOut);
}

void HDMICECController::queryDisplayDevicePowerStatus(wmi_output_t data)
{
    powerState = data.bytes[1];
    Q_EMIT notifyDisplayDevicePowerStatusChanged(powerState);
}

void HDMICECController::onGetHDMIDisplayInfoRecevied(wmi_output_t data)
{
    hdmiPortCount = data.bytes[1];
    // Bytes 2 and 3 are port bit masks: 0x05 gives ports 1 and 3.
    connectedPorts = hdmiPortDispalyDeviceConnectedOrCecSupport(data.bytes[2]);
    cecPorts = hdmiPortDispalyDeviceConnectedOrCecSupport(data.bytes[3]);
    Q_EMIT notifyNumberOfHDMIPorts(hdmiPortCount);
    Q_EMIT notifyHDMICECSupported(cecPorts);
    Q_EMIT notifyHDMIPortsConnectedTODisplay(connectedPorts);
}

bool HDMICECController::isKthBitSet(char value, char k)
{
    // k counts from 1, so k = 1 tests bit 0; the cast to quint8 stops a high bit from
    // sign-extending.
    return (quint8(value) >> (k - 1)) & 1;
}

QList<int> HDMICECController::hdmiPortDispalyDeviceConnectedOrCecSupport(unsigned char value)
{
    QList<int> ports;
    for (char k = 1; k <= highestPortBit; ++k) {
        if (isKthBitSet(char(value), k))
            ports.append(k);
    }
    return ports;
}

bool HDMICECController::getMonitorDescriptorData(std::string &text, unsigned char tag, wmi_output_t data)
{
    for (const int offset : descriptorOffsets) {
        const quint8 *descriptor = data.bytes + offset;
        // Only a descriptor with zero bytes 0 to 2 and 4 and the tag at byte 3 counts; any other
        // is skipped.
        if (descriptor[0] != 0 || descriptor[1] != 0 || descriptor[2] != 0 || descriptor[3] != tag
            || descriptor[4] != 0)
            continue;
        const char *field = reinterpret_cast<const char *>(descriptor + descriptorTextOffset);
        const std::string_view window(field, descriptorTextLength);
        // With no line feed in the 13 bytes, find returns npos and all 13 are kept, padding spaces
        // included.
        text.assign(window.substr(0, window.find('\n')));
        return true;
    }
    return false;
}

void HDMICECController::getEDIDInfo(wmi_output_t data)
{
    std::string nameBytes;
    if (!getMonitorDescriptorData(nameBytes, monitorNameTag, data)) {
        qInfo("Get Monitor Descriptor Data is returned as 0, default name to XX to manufacture name");
        nameBytes = "XX";
    }
    std::string serialBytes;
    // A serial text descriptor wins; without one, the serial is the number in bytes 12 to 15. Both
    // texts and the name pass through displaytext::plain before they are shown.
    const QString serialNumber = getMonitorDescriptorData(serialBytes, serialStringTag, data)
                                     ? displaytext::plain(QByteArray::fromStdString(serialBytes))
                                     : numericSerial(data);
    const QString productName = displaytext::plain(QByteArray::fromStdString(nameBytes));

    // Only the product name is trimmed here; a serial read from its descriptor keeps its spaces.
    Q_EMIT notifyHumanReadableEDID(QStringLiteral("Product Name    : ") + productName.trimmed() + QLatin1Char('\n')
                                   + QStringLiteral("Serial Number    : ") + serialNumber + QLatin1Char('\n')
                                   + QStringLiteral("Manufacturer ID    : ") + manufacturerId(data));
    qInfo("Product Name : %s", qUtf8Printable(productName));
    qInfo("Serial Number : %s", qUtf8Printable(serialNumber));
}

} // namespace hdmicec
