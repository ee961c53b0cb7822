/*
 * Builds a player record from its announcement and derives the display id from its discovery
 * label.
 */
#include "vyxdata.h"

#include "text/displaytext.h"

VYXData::VYXData(const ConfigVYXDetail &announcement)
    : configState(announcement.configState),
      ip_(announcement.ip),
      ports_(announcement.portsConnected),
      displayMode_(announcement.displayMode),
      key_(QString::fromUtf8(announcement.keyText()).trimmed()),
      systemName_(displaytext::oneLine(QString::fromUtf8(announcement.hostNameText())).trimmed()),
      edidList_(announcement.edidList)
{
}

QString VYXData::getDisplayId1() const
{
    // A label of "Hall", a line break and "Screen 2" becomes "Hall_Screen2".
    QString id = discoveryLabel;
    id.replace(QLatin1Char('\n'), QLatin1Char('_'));
    id.remove(QLatin1Char(' '));
    return id;
}
