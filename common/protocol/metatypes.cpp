/*
 * Registers each record and list type with Qt's meta-type system under the name that signal and
 * slot signatures spell. Queued connections can then copy these values between threads; a type
 * left out here cannot be carried by such a connection.
 */
#include "metatypes.h"

#include "configtoolrecord.h"
#include "edidrecord.h"
#include "failoverrecords.h"
#include "ipcpayloads.h"
#include "ledrecords.h"
#include "socketmessageformat.h"
#include "wmirecords.h"

#include <QList>
#include <QMetaType>

namespace protocol {

void registerMetaTypes()
{
    qRegisterMetaType<SocketMessageFormatCommand>("SocketMessageFormatCommand");
    qRegisterMetaType<SocketMessageFormatResponse>("SocketMessageFormatResponse");
    qRegisterMetaType<ConfigSocketMessageFormatCommand>("ConfigSocketMessageFormatCommand");
    qRegisterMetaType<ConfigSocketMessageFormatResponse>("ConfigSocketMessageFormatResponse");
    qRegisterMetaType<AdvancedStatus>("AdvancedStatus");
    // The same type is registered again under its alias name, so a signature written with
    // AdvancedSettingsStatus also resolves.
    qRegisterMetaType<AdvancedStatus>("AdvancedSettingsStatus");
    qRegisterMetaType<g_wmi_args_t>("g_wmi_args_t");
    qRegisterMetaType<wmi_output_t>("wmi_output_t");
    qRegisterMetaType<LED_COLOR>("LED_COLOR");
    qRegisterMetaType<PairedInfoStruct>("PairedInfoStruct");
    // Container types are registered under their spelled names as well.
    qRegisterMetaType<QList<PairedInfoStruct>>("QList<PairedInfoStruct>");
    qRegisterMetaType<ConfigVYXDetail>("ConfigVYXDetail");
    qRegisterMetaType<ConfigToolRecord>("ConfigToolRecord");
    qRegisterMetaType<QList<ConfigVYXDetail>>("QList<ConfigVYXDetail>");
    qRegisterMetaType<st_edidDetail>("st_edidDetail");
    qRegisterMetaType<QList<int>>("QList<int>");
}

} // namespace protocol
