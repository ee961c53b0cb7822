// The application's reading of a reply or notice of the service, with the device and
// pairing lists some of them carry.

#include "fuzzcheck.h"
#include "ipc/ipcmessagereceiver.h"
#include "protocol/listpayloads.h"
#include "protocol/socketmessageformat.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static ipc::IPCMessageReceiver *const receiver = [] {
        silenceQtLog();
        return new ipc::IPCMessageReceiver;
    }();
    const std::optional<SocketMessageFormatResponse> message = readDatagram<SocketMessageFormatResponse>(
        fuzzBytes(data, size));
    if (!message)
        return 0;
    receiver->parseIPCMessage(*message);

    // The device list: what was read is written back to the same devices.
    const QList<ConfigVYXDetail> devices = listpayload::decodeLeadingDeviceRecords(message->data);
    const std::optional<QList<ConfigVYXDetail>> reread = listpayload::decodeDeviceList(
        listpayload::encodeDeviceList(devices));
    FUZZ_CHECK(reread && reread->size() == devices.size());
    for (qsizetype i = 0; i < devices.size(); ++i) {
        FUZZ_CHECK(reread->at(i).ip == devices.at(i).ip && reread->at(i).keyText() == devices.at(i).keyText());
        FUZZ_CHECK(reread->at(i).edidList.size() == devices.at(i).edidList.size());
    }
    return 0;
}
