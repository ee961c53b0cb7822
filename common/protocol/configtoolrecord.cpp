/*
 * Stores the key as a zero-terminated fixed field. Equality compares every field, and compares
 * keys by their text up to the first zero, so any bytes after that zero are ignored.
 */
#include "configtoolrecord.h"

#include "fixedfield.h"

void ConfigToolRecord::setKey(const QByteArray &value)
{
    fixedfield::copyTruncated(key, value);
}

QByteArray ConfigToolRecord::keyText() const
{
    return fixedfield::text(key);
}

bool ConfigToolRecord::operator==(const ConfigToolRecord &other) const
{
    return ip == other.ip && runningTool == other.runningTool && commandingTool == other.commandingTool
           && tablesTool == other.tablesTool && pairTableHeld == other.pairTableHeld && keyText() == other.keyText();
}
