// The service's reading of a local IPC request: the header, then the payload of each command.

#include "fuzzcheck.h"
#include "ipc/ipcmessagereceiver.h"
#include "protocol/ipcpayloads.h"
#include "protocol/socketmessageformat.h"

namespace {

ipc::IPCMessageReceiver &receiver()
{
    static ipc::IPCMessageReceiver *const instance = [] {
        silenceQtLog();
        auto *made = new ipc::IPCMessageReceiver;
        // A path taken from the payload stays inside its field, whatever the field held: a field without
        // its zero byte is read whole, never past its end. Counted in UTF-16 units, not re-encoded bytes:
        // each malformed byte decodes to U+FFFD, three bytes in UTF-8.
        const auto checkPath = [](int *, QString applicationPath, AdvancedSettingsStatus &) {
            FUZZ_CHECK(applicationPath.size() <= qsizetype(APPLICATION_PATH_FIELD_SIZE));
        };
        QObject::connect(made, &ipc::IPCMessageReceiver::notifyAdvanceSettingChange, checkPath);
        QObject::connect(made, &ipc::IPCMessageReceiver::notifyDisable_watchdog_timer, checkPath);
        return made;
    }();
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const std::optional<SocketMessageFormatCommand> message = readDatagram<SocketMessageFormatCommand>(
        fuzzBytes(data, size));
    if (!message)
        return 0;
    receiver().parseIPCMessage(*message);
    return 0;
}
