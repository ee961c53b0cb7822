// The service's settings store in a process of its own, for the tests of the files the
// service and the monitoring application share: the two programs' stores cannot be linked
// into one test program (each program defines its own ipc classes under the same names).
// Reads one command a line on standard input and answers each with one line on standard
// output: "ok", "failed", or the values asked for. Text arguments are percent-encoded.
//   dir <folder>                  the program folder (a start of its own: a new reboot request)
//   read|write|valid <file type>  readXML, writeXML, IsSchemaValid of XML_FILE_TYPE's number
//   set <field> <number>          one of the integer settings named in integerSetters
//   advance <enabled> <timeout>   the watchdog's advanced settings
//   alwaysshow <number>           overwrites the store's own show-at-start-up copy
//   apppath <text>
//   edid <port>=<maker>...        the EDID records
//   pairs <self key>:<paired key>...
//   advanced                      answers "<always show> <watchdog enabled> <timeout>"
//   rewrite <count> <timeout>     writes the advanced settings count times, the timeout
//                                 counting up from the given one

#include "settings/xmlreadwritecontrollerbase.h"
#include "settingssamples.h"

#include <QCoreApplication>
#include <QHash>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

using Store = dataB::XMLReadWriteControllerbase;

const QHash<QByteArray, void (Store::*)(int)> integerSetters = {
    {"playerfailovervalue", &Store::setPlayerFailOverValue},
    {"pltdependency", &Store::setPltDependencySetting},
    {"drvdependency", &Store::setDrvDependencySetting},
    {"playerfailover", &Store::setPlayerFailoverSetting},
    {"hardwareled", &Store::setHardwareLEDSupportSetting},
    {"servermonitor", &Store::setServerMonitorCapable},
    {"advancedsettingcapable", &Store::setAdvancedSettingCapable},
    {"alwayswdt", &Store::setAlwaysWdtCapable},
    {"displaystate", &Store::setVyxDisplayState},
    {"configurationstate", &Store::setVyxCurrentConfigurationState},
    {"configtoolstatus", &Store::setConfigToolStatus},
};

QByteArray answer(bool done)
{
    return done ? "ok" : "failed";
}

QByteArray run(Store *store, const QList<QByteArray> &words)
{
    const QByteArray &command = words.value(0);
    const auto number = [&](int index) { return words.value(index).toInt(); };
    const auto type = [&] { return XML_FILE_TYPE(number(1)); };
    if (command == "dir" && words.size() == 2) {
        store->setProgramDirectory(QString::fromUtf8(QByteArray::fromPercentEncoding(words[1])));
        return answer(true);
    }
    if (command == "read" && words.size() == 2)
        return answer(store->readXML(type()));
    if (command == "write" && words.size() == 2)
        return answer(store->writeXML(type()));
    if (command == "valid" && words.size() == 2)
        return answer(store->IsSchemaValid(type()));
    if (command == "set" && words.size() == 3 && integerSetters.contains(words[1])) {
        (store->*integerSetters.value(words[1]))(number(2));
        return answer(true);
    }
    if (command == "advance" && words.size() == 3) {
        store->setAdvanceSetting(number(1), number(2));
        return answer(true);
    }
    if (command == "alwaysshow" && words.size() == 2) {
        store->getAdvanceSetting()[0] = number(1);
        return answer(true);
    }
    if (command == "apppath" && words.size() == 2) {
        store->setAppPath(QString::fromUtf8(QByteArray::fromPercentEncoding(words[1])));
        return answer(true);
    }
    if (command == "edid") {
        QList<st_edidDetail> edids;
        for (const QByteArray &word : words.mid(1)) {
            const QList<QByteArray> parts = word.split('=');
            if (parts.size() != 2)
                return answer(false);
            edids.append({parts[0], parts[1]});
        }
        store->setEDIDInfo(edids);
        return answer(true);
    }
    if (command == "pairs") {
        QList<PairedInfoStruct> pairs;
        for (const QByteArray &word : words.mid(1)) {
            const QList<QByteArray> keys = word.split(':');
            if (keys.size() != 2)
                return answer(false);
            pairs.append(settingssamples::pair(keys[0], keys[1]));
        }
        store->setConfiguredVYXKeysInfoList(pairs);
        return answer(true);
    }
    if (command == "advanced" && words.size() == 1) {
        const dataB::AdvancedSettingValues values = store->getAdvanceSettingCopy();
        return QByteArray::number(values.alwaysShow) + ' ' + QByteArray::number(values.enableWdt) + ' '
               + QByteArray::number(values.timeout);
    }
    if (command == "rewrite" && words.size() == 3) {
        for (int i = 0; i < number(1); ++i) {
            store->setAdvanceSetting(1, number(2) + i);
            store->writeXML(XMLFileType::ADVANCED_SETTINGS);
        }
        return answer(true);
    }
    return "unknown command: " + words.join(' ');
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Store *store = Store::Inst();
    // Commands are read in the event loop, so what the store starts in it (a reboot
    // request) goes on between them.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            const QByteArray reply = run(store, line.split(' ')) + '\n';
            std::fwrite(reply.constData(), 1, size_t(reply.size()), stdout);
            std::fflush(stdout);
        }
    });
    return app.exec();
}
