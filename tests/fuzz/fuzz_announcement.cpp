// The reading of the kinds of multicast announcement (a device, a configuration tool
// record) and the merge of a heard player into the device list.

#include "fuzzcheck.h"
#include "multicast/vyxlistmerge.h"
#include "protocol/multicastannouncement.h"

namespace {

// The cap handed to the merge: a merge may not take the list past it, though a list already larger
// than it may stay that size.
constexpr int maxEntries = 8;

// Compares every field an announcement carries; the key and host name are compared through their
// text accessors rather than as raw fields.
bool sameDevice(const ConfigVYXDetail &a, const ConfigVYXDetail &b)
{
    return a.ip == b.ip && a.portsConnected == b.portsConnected && a.displayMode == b.displayMode
           && a.configState == b.configState && a.keyText() == b.keyText() && a.hostNameText() == b.hostNameText()
           && a.edidList == b.edidList;
}

// Order counts: the same devices at other indices count as a different list.
bool sameList(const QList<ConfigVYXDetail> &a, const QList<ConfigVYXDetail> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameDevice(a.at(i), b.at(i)))
            return false;
    }
    return true;
}

// The own entry the list starts with; its fields are fixed, so every run starts from the same
// device at index 0.
ConfigVYXDetail ownEntry()
{
    ConfigVYXDetail own;
    own.ip = 0x0a2b1501;
    own.setKey("0123456789abcdef0123456789abcdef");
    own.edidList = {"VYX-A:_own_(10.43.21.1)"};
    return own;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    // Heard announcements accumulate, as in a running service; index 0 is the own entry.
    static QList<ConfigVYXDetail> list{ownEntry()};
    const QByteArray datagram = fuzzBytes(data, size);
    // Read once up front, so each decoder's verdict can be checked against the type the datagram
    // announces.
    const std::optional<qint32> type = announcement::typeOf(datagram);
    // A tool record is read whole or not at all, and sent again as the same bytes.
    if (const std::optional<ConfigToolRecord> tools = announcement::decodeToolDetails(datagram)) {
        // A decoded tool record means the type field says TOOL_DETAILS and the datagram holds at
        // least a whole record.
        FUZZ_CHECK(type == announcement::TOOL_DETAILS && datagram.size() >= announcement::TOOL_DETAILS_SIZE);
        FUZZ_CHECK(tools->keyText().size() < qsizetype(VYX_KEY_FIELD_SIZE));
        const std::optional<ConfigToolRecord> reread = announcement::decodeToolDetails(
            announcement::encodeToolDetails(*tools));
        FUZZ_CHECK(reread && *reread == *tools);
    } else {
        // A refusal is allowed only for another type or for a datagram too short for the record.
        FUZZ_CHECK(type != announcement::TOOL_DETAILS || datagram.size() < announcement::TOOL_DETAILS_SIZE);
    }
    const std::optional<ConfigVYXDetail> device = announcement::decodeDevice(datagram);
    if (!device) {
        // A device decode may fail only where the type is unreadable or is neither device kind, or
        // where the datagram is shorter than that kind's fixed part.
        FUZZ_CHECK(!type || (*type != announcement::DEVICE && *type != announcement::SYSTEM_DETAILS)
                   || datagram.size() < (*type == announcement::DEVICE ? announcement::DEVICE_FIXED_SIZE
                                                                       : announcement::SYSTEM_DETAILS_FIXED_SIZE));
        return 0;
    }
    FUZZ_CHECK(type == announcement::DEVICE || type == announcement::SYSTEM_DETAILS);
    const qsizetype fixed = *type == announcement::DEVICE ? announcement::DEVICE_FIXED_SIZE
                                                          : announcement::SYSTEM_DETAILS_FIXED_SIZE;
    // Displays follow the fixed part in whole fields, and a trailing partial field is dropped:
    // with fixed part F and field size D, F + 2D + 3 bytes gives two displays.
    FUZZ_CHECK(device->edidList.size() == (datagram.size() - fixed) / announcement::DISPLAY_FIELD_SIZE);
    FUZZ_CHECK(device->keyText().size() < qsizetype(VYX_KEY_FIELD_SIZE));
    FUZZ_CHECK(device->hostNameText().size() < qsizetype(HOST_NAME_FIELD_SIZE));

    // What was read is sent again as the same record.
    const QByteArray resent = *type == announcement::DEVICE ? announcement::encodeDevice(*device)
                                                            : announcement::encodeSystemDetails(*device);
    const std::optional<ConfigVYXDetail> reread = announcement::decodeDevice(resent);
    FUZZ_CHECK(reread && sameDevice(*reread, *device));

    // Kept to tell a real change from an untouched list.
    const QList<ConfigVYXDetail> before = list;
    const multicast::MergeOutcome outcome = multicast::mergeAnnouncement(list, *device, maxEntries);
    FUZZ_CHECK(list.size() <= std::max<qsizetype>(before.size(), maxEntries));
    if (outcome.listChanged()) {
        // A reported change names a valid index whose entry now equals the heard device.
        FUZZ_CHECK(outcome.index >= 0 && outcome.index < list.size());
        FUZZ_CHECK(sameDevice(list.at(outcome.index), *device));
    } else {
        FUZZ_CHECK(sameList(list, before));
    }
    // An append grows the list by exactly one entry.
    if (outcome.kind == multicast::MergeOutcome::Appended)
        FUZZ_CHECK(list.size() == before.size() + 1);
    return 0;
}
