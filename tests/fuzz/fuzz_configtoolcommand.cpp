// The service's reading of a configuration-tool command: the header, the display ids of
// the EDID commands, the state and port numbers and the pair table.

#include "fuzzcheck.h"
#include "ipc/ipcmessagereceiver.h"
#include "protocol/ipcmessageid.h"
#include "protocol/listpayloads.h"
#include "protocol/socketmessageformat.h"

namespace {

struct Seen {
    int acknowledgements = 0;
    QString displayId;
    bool displayIdSeen = false;
    qsizetype pairs = -1;
};

Seen seen;

ipc::IPCMessageReceiver &receiver()
{
    static ipc::IPCMessageReceiver *const instance = [] {
        silenceQtLog();
        auto *made = new ipc::IPCMessageReceiver;
        const auto acknowledged = [](const ConfigSocketMessageFormatResponse &) { ++seen.acknowledgements; };
        QObject::connect(made, &ipc::IPCMessageReceiver::sendAckToConfigTool, acknowledged);
        QObject::connect(made, &ipc::IPCMessageReceiver::sendAckMessageToConfigTool, acknowledged);
        const auto displayId = [](const QString &id) {
            seen.displayId = id;
            seen.displayIdSeen = true;
        };
        QObject::connect(made, &ipc::IPCMessageReceiver::notifyPrimaryEdidReceived, displayId);
        QObject::connect(made, &ipc::IPCMessageReceiver::notifySecondaryEdidReceived, displayId);
        QObject::connect(made, &ipc::IPCMessageReceiver::signalSetPairedInfoOnConfigurationEnd,
                         [](const QList<PairedInfoStruct> &pairs) {
                             seen.pairs = pairs.size();
                             // Keys end inside their fields whatever the tool sent.
                             for (const PairedInfoStruct &pair : pairs)
                                 FUZZ_CHECK(pair.selfKey().size() < qsizetype(VYX_KEY_FIELD_SIZE)
                                            && pair.pairedKey().size() < qsizetype(VYX_KEY_FIELD_SIZE));
                         });
        return made;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const std::optional<ConfigSocketMessageFormatCommand> message = readDatagram<ConfigSocketMessageFormatCommand>(
        fuzzBytes(data, size));
    if (!message)
        return 0;

    seen = Seen();
    receiver().parseConfigToolMessage(*message);
    // At most one acknowledgement per command; a display id is handed on only when acknowledged,
    // never longer than allowed and without control characters.
    FUZZ_CHECK(seen.acknowledgements <= 1);
    if (seen.displayIdSeen) {
        FUZZ_CHECK(seen.acknowledgements == 1);
        FUZZ_CHECK(seen.displayId.toUtf8().size() <= ipc::IPCMessageReceiver::maxEdidTextLength);
        for (const QChar character : std::as_const(seen.displayId))
            FUZZ_CHECK(character.category() != QChar::Other_Control);
    }
    if (message->messageId == PAIRED_INFO)
        FUZZ_CHECK(seen.pairs == message->data.size() / qsizetype(sizeof(PairedInfoStruct)));
    return 0;
}
