/*
 * Builds the diagnostic page's texts from fixed tables: the command list with each entry's method,
 * the exit-code texts, a hex dump of a result buffer, and a comma-separated list of ports. The
 * command table and the code table are function-local statics, built on the first call and shared
 * after that.
 */
#include "cecresulttext.h"

#include <QHash>

namespace cecresulttext {

namespace {

constexpr int bytesPerRow = 16;

QString hexByte(int value)
{
    // Two upper-case hex digits, zero-padded: 10 gives 0A.
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

const QList<CecCommand> &commands()
{
    static const QList<CecCommand> table = {
        {QStringLiteral("Get physical and logical addresses from the display connected through..."),
         GET_ADDRESS_ON_HDMI_PORT_ID},
        {QStringLiteral("Get EDID information from the display connected through..."), GET_EDID_INFO_ON_HDMI_PORT_ID},
        {QStringLiteral("Query display power state from..."), GET_DISPLAY_DEVICE_POWER_STATE_ID},
        {QStringLiteral("Set the display's HDMI input to where this system is connected to via..."),
         SWITCH_HDMI_DISPLAY_DEVICE_TO_ID},
    };
    return table;
}

std::optional<int> methodOf(const QString &commandText)
{
    // A linear search over the four entries; the first exact match wins.
    for (const CecCommand &command : commands()) {
        if (command.text == commandText)
            return command.method;
    }
    return std::nullopt;
}

QString errorText(int exitCode)
{
    static const QHash<int, QString> texts = {
        {0, QStringLiteral("No Error")},
        {22, QStringLiteral("Function not support")},
        {226, QStringLiteral("Undefined device")},
        {227, QStringLiteral("EC no respond")},
        {228, QStringLiteral("Invalid Parameter")},
        {229, QStringLiteral("Node busy")},
        {230, QStringLiteral("Command execution failure")},
        {231, QStringLiteral("Invalid CEC Opcode")},
        {232, QStringLiteral("Data Buffer size is not enough")},
        {239, QStringLiteral("Unexpected error")},
    };
    // Any code missing from the table, such as 1, gives Reserved.
    return texts.value(exitCode, QStringLiteral("Reserved"));
}

QString hexDump(const wmi_output_t &data)
{
    QStringList columns;
    for (int column = 0; column < bytesPerRow; ++column)
        columns << hexByte(column);
    // The header is the column numbers 00 to 0F after a five-character margin, followed by a rule
    // of three dashes per column.
    QString dump = QStringLiteral("0X   ") + columns.join(QLatin1Char(' ')) + QLatin1Char('\n');
    dump += QStringLiteral("    ") + QStringLiteral("---").repeated(bytesPerRow) + QLatin1Char('\n');
    // There are WMI_OUTPUT_SIZE / 16 rows, each labelled 0 followed by the row's hex digit, so row
    // 10 reads 0A.
    for (int row = 0; row < WMI_OUTPUT_SIZE / bytesPerRow; ++row) {
        QStringList cells;
        for (int column = 0; column < bytesPerRow; ++column)
            cells << hexByte(data.bytes[row * bytesPerRow + column]);
        dump += QStringLiteral("0%1 | ").arg(row, 1, 16).toUpper() + cells.join(QLatin1Char(' ')) + QLatin1Char('\n');
    }
    return dump;
}

QString portListText(const QList<int> &ports)
{
    QStringList pieces;
    for (const int port : ports)
        pieces << QStringLiteral("HDMI_p") + QString::number(port);
    // An empty port list gives an empty string.
    return pieces.join(QLatin1Char(','));
}

} // namespace cecresulttext
