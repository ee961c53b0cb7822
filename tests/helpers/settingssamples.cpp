/*
 * Supplies a pair of sample documents for each settings file type, one complete and one whose
 * content has an unexpected attribute, element or root. `pair` builds a pairing entry from a self
 * key and a paired key. The samples are fixed text, so a test can write them and compare bytes.
 */
#include "settingssamples.h"

namespace settingssamples {

Sample of(XML_FILE_TYPE type)
{
    // SAVED_TOPOLOGIES has no sample, and it reaches the empty `Sample` returned after the switch,
    // as does any value outside the listed cases.
    switch (type) {
    case XMLFileType::MONITORED_APPLICATIONS:
        // The second document's `WdtApplication` holds only a State child, without Name, Path or
        // TimeOutValue.
        return {"<ArrayOfWdtApplication>\n <WdtApplication>\n  <Name>player</Name>\n  <Path>/opt/player</Path>\n"
                "  <State>RUNNING</State>\n  <TimeOutValue>120</TimeOutValue>\n </WdtApplication>\n"
                "</ArrayOfWdtApplication>\n",
                "<ArrayOfWdtApplication>\n <WdtApplication>\n  <State>SLEEPING</State>\n </WdtApplication>\n"
                "</ArrayOfWdtApplication>\n"};
    case XMLFileType::ADVANCED_SETTINGS:
        // The complete record sets every attribute, while the other holds only the unknown
        // attribute Bogus.
        return {"<AdvancedSetting AlwaysShow=\"0\" EnableWDT=\"1\" TimeOutValue=\"120\" ApplicationPath=\"/opt/app\" "
                "PlayerFailOverValue=\"1\"/>\n",
                "<AdvancedSetting Bogus=\"1\"/>\n"};
    case XMLFileType::PLATFORM_CAPABILITY:
        return {"<PltDependencySetting PlatformCapable=\"1\" DriverPresent=\"1\" PlayerFailoverCapability=\"1\" "
                "IsHardwareLEDSupports=\"1\" ServerMonitorCapability=\"1\" AdvancedSettingCapability=\"1\" "
                "AlwaysWDT=\"0\"/>\n",
                "<PltDependencySetting Extra=\"1\"/>\n"};
    case XMLFileType::EDID_SETTINGS:
        return {"<EDIDInfo>\n <Detail manufacture_name=\"DEL\" EDID=\"abc\"/>\n</EDIDInfo>\n",
                "<EDIDInfo>\n <Foo/>\n</EDIDInfo>\n"};
    case XMLFileType::DEVICE_STATE:
        // The complete state record carries three numeric attributes; the other carries only an
        // unknown one.
        return {"<VyxConfigurationSetting CurrentVyxDisplayState=\"2\" CurrentVyxState=\"5\" ConfigStatus=\"1\"/>\n",
                "<VyxConfigurationSetting Unknown=\"2\"/>\n"};
    case XMLFileType::FAILOVER_PLATFORMS:
        // The second failover sample has a different root element altogether.
        return {"<MavoPlayerFailoverCapability>\n <Code>QOFEX</Code>\n</MavoPlayerFailoverCapability>\n", "<Other/>\n"};
    case XMLFileType::PAIRING:
        // keyB backed up by keyA: tests that write keyA/keyB tell a rewrite by its content,
        // since the attribute order of a written file varies from run to run.
        return {"<ConfiguredVYXKeysDetails>\n <PairedVYXsDetailTag SelfVyxKey=\"" + keyB + "\" PairedVYXKey=\"" + keyA
                    + "\"/>\n</ConfiguredVYXKeysDetails>\n",
                "<ConfiguredVYXKeysDetails/>\n"};
    case XMLFileType::MONITORED_SERVERS:
        // The second server list holds a Server element in place of `ServerMonitorElement`.
        return {"<ArrayOfServerMonitor>\n <ServerMonitorElement>\n  <ServerName>example.org</ServerName>\n"
                "  <ServerKey>1700000000</ServerKey>\n </ServerMonitorElement>\n</ArrayOfServerMonitor>\n",
                "<ArrayOfServerMonitor>\n <Server/>\n</ArrayOfServerMonitor>\n"};
    case XMLFileType::SAVED_TOPOLOGIES: break;
    }
    return {};
}

// Builds an entry through its setters; the settings peer's "pairs" command calls this for each
// self:paired word.
PairedInfoStruct pair(const QByteArray &self, const QByteArray &paired)
{
    PairedInfoStruct entry;
    entry.setSelfKey(self);
    entry.setPairedKey(paired);
    return entry;
}

} // namespace settingssamples
