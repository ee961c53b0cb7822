// The reading of a heartbeat (a player's key) and of the pairing tables that the
// heartbeat lists travel in.

#include "fuzzcheck.h"
#include "protocol/failoverrecords.h"
#include "protocol/listpayloads.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);

    // A heartbeat is taken only as exactly 32 lower-case hexadecimal characters.
    if (isWellFormedVyxUid(bytes)) {
        FUZZ_CHECK(bytes.size() == qsizetype(VYX_KEY_LENGTH));
        for (const char character : bytes)
            FUZZ_CHECK((character >= '0' && character <= '9') || (character >= 'a' && character <= 'f'));
    }

    // A pairing table: one record per whole 76 bytes, keys ending inside their fields;
    // written back and read again it stays the same.
    const QList<PairedInfoStruct> pairs = listpayload::decodePairingList(bytes);
    FUZZ_CHECK(pairs.size() == bytes.size() / qsizetype(sizeof(PairedInfoStruct)));
    const QList<PairedInfoStruct> reread = listpayload::decodePairingList(listpayload::encodePairingList(pairs));
    FUZZ_CHECK(reread.size() == pairs.size());
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        FUZZ_CHECK(pairs.at(i).selfKey().size() < qsizetype(VYX_KEY_FIELD_SIZE));
        FUZZ_CHECK(pairs.at(i).pairedKey().size() < qsizetype(VYX_KEY_FIELD_SIZE));
        FUZZ_CHECK(reread.at(i).ip == pairs.at(i).ip && reread.at(i).status == pairs.at(i).status);
        FUZZ_CHECK(reread.at(i).selfKey() == pairs.at(i).selfKey()
                   && reread.at(i).pairedKey() == pairs.at(i).pairedKey());
    }

    // The address list of the heartbeat senders: one address per whole 4 bytes.
    const QList<int> addresses = listpayload::decodeAddressList(bytes);
    FUZZ_CHECK(addresses.size() == bytes.size() / 4);
    FUZZ_CHECK(listpayload::encodeAddressList(addresses) == bytes.left(addresses.size() * 4));
    return 0;
}
