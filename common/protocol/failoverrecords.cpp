/*
 * Key and host-name setters truncate into the fixed fields and leave a zero byte at the end.
 * Readers stop at the first zero. Host names are cut only between whole UTF-8 characters, both on
 * write and on read.
 */
#include "failoverrecords.h"

#include "fixedfield.h"

void PairedInfoStruct::setPairedKey(const QByteArray &key)
{
    fixedfield::copyTruncated(PairedVYXKey, key);
}

void PairedInfoStruct::setSelfKey(const QByteArray &key)
{
    fixedfield::copyTruncated(SelfVyxKey, key);
}

QByteArray PairedInfoStruct::pairedKey() const
{
    return fixedfield::text(PairedVYXKey);
}

QByteArray PairedInfoStruct::selfKey() const
{
    return fixedfield::text(SelfVyxKey);
}

void ConfigVYXDetail::setKey(const QByteArray &value)
{
    fixedfield::copyTruncated(key, value);
}

void ConfigVYXDetail::setHostName(const QByteArray &value)
{
    // Cut to 32 bytes of whole characters first, so copyTruncated's byte limit never splits a
    // character.
    fixedfield::copyTruncated(hostName, fixedfield::wholeCharacters(value, HOST_NAME_FIELD_SIZE - 1));
}

QByteArray ConfigVYXDetail::keyText() const
{
    return fixedfield::text(key);
}

QByteArray ConfigVYXDetail::hostNameText() const
{
    // A sender that cut a longer name inside a character: the broken tail is left out.
    const QByteArray text = fixedfield::text(hostName);
    return fixedfield::wholeCharacters(text, std::size_t(text.size()));
}

bool isWellFormedVyxUid(const QByteArray &text)
{
    // Length is checked before characters. Any upper-case hexadecimal digit fails, as in 32
    // characters containing one 'A'.
    if (text.size() != qsizetype(VYX_KEY_LENGTH))
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}
