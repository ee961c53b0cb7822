// vesk-simctl: looks at and changes the simulated device that the simulated watchdog
// and WMI libraries share (see README, "Simulated firmware").

#include "edidblock.h"
#include "simcall.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace vesksim;

namespace {

// Printed to stderr with status 2 when no command or an unknown one is given, and to stdout with
// status 0 for -h or --help.
const char usage[] =
    "usage: vesk-simctl <command> [arguments]\n"
    "  status                         watchdog, LEDs and display at once\n"
    "  watchdog                       watchdog state\n"
    "  leds                           LED values (power A, heartbeat C, LAN#1, LAN#2, WireLess#)\n"
    "  display                        HDMI ports, display switch and power, display emulation\n"
    "  plug <port> | unplug <port>    connect or disconnect the display on HDMI port 1 or 2\n"
    "  set-edid <port> <file>         the port's EDID from a file (binary, or hexadecimal text)\n"
    "  set-edid <port> <maker> <name> <serial>\n"
    "                                 a generated EDID (maker: three letters A-Z)\n"
    "  edid <port>                    the port's EDID in hexadecimal, with maker, name and serial\n"
    "  emulation <1|3>                the display emulation the BIOS keeps for the next boot (1 normal,\n"
    "                                 3 persistent), as a software change stores it\n"
    "  boot                           restart the simulated machine: the BIOS display emulation takes\n"
    "                                 effect, watchdog and LEDs start from scratch\n"
    "  platform [CODE | --raw TEXT]   show or set what \"dmidecode -s bios-version\" prints\n"
    "  force <function> <code> [n]    make a library function return <code> (every call, or the next n)\n"
    "  force <function> off           stop forcing it\n"
    "  force                          list forced results and the function names\n"
    "  calls [clear]                  print or empty the call log\n"
    "  reset                          back to the default device (the call log stays)\n"
    "  dir                            print the state directory\n";

const char biosVersionSuffix[] = ".86A.0042.2026.0101.1200";

// Every refused argument or failed step returns status 1 through here after one line on stderr.
int fail(const std::string &message)
{
    std::fprintf(stderr, "vesk-simctl: %s\n", message.c_str());
    return 1;
}

// Only the exact texts "1" and "2" are accepted. Anything else, such as "01" or "3", gives 0,
// which callers treat as an invalid port.
int portArgument(const char *text)
{
    if (std::strcmp(text, "1") == 0)
        return 1;
    if (std::strcmp(text, "2") == 0)
        return 2;
    return 0;
}

const char *yesNo(bool value)
{
    return value ? "yes" : "no";
}

// Elapsed seconds measured on the same monotonic clock the state stores, so the value holds across
// processes.
double secondsSince(int64_t ns)
{
    return double(monotonicNs() - ns) / 1e9;
}

// A zero wdtAcquiredBy or wdtLastRearmNs is shown as none or never rather than as a number.
void printWatchdog(const SimState &s)
{
    std::printf("watchdog device open: %s\n", yesNo(s.wdtOpen));
    if (s.wdtAcquiredBy)
        std::printf("acquired by:          pid %ld\n", s.wdtAcquiredBy);
    else
        std::printf("acquired by:          none\n");
    std::printf("armed:                %s\n", yesNo(s.wdtArmed));
    std::printf("time-out:             %d s\n", s.wdtTimeout);
    if (s.wdtLastRearmNs)
        std::printf("last re-arm:          %.3f s ago\n", secondsSince(s.wdtLastRearmNs));
    else
        std::printf("last re-arm:          never\n");
    std::printf("stopped on request:   %s\n", yesNo(s.wdtStopped));
    if (s.wdtExpired)
        std::printf("expired:              yes, %.3f s ago (a real machine would have rebooted)\n",
                    secondsSince(s.wdtExpiredAtNs));
    else
        std::printf("expired:              no\n");
}

// Values outside 0-3 print "?" instead of indexing past the table.
const char *heartbeatColour(int value)
{
    static const char *names[] = {"off", "normal", "amber", "red"};
    return value >= 0 && value <= 3 ? names[value] : "?";
}

const char *portColour(int value)
{
    static const char *names[] = {"no link", "server not confirmed", "all reachable", "servers disagree"};
    return value >= 0 && value <= 3 ? names[value] : "?";
}

const char *powerColour(int value)
{
    return value == 1 ? "applications well" : value == 2 ? "an application hangs" : value == 0 ? "off" : "?";
}

// The five LEDs are read from fixed offsets in the LED buffer, which is also printed whole in
// hexadecimal.
void printLeds(const SimState &s)
{
    const auto &l = s.leds;
    std::printf("power LED A   (byte 28):  %d %s\n", l[28], powerColour(l[28]));
    std::printf("heartbeat C   (byte 88):  %d %s\n", l[88], heartbeatColour(l[88]));
    std::printf("LAN#1         (byte 118): %d %s\n", l[118], portColour(l[118]));
    std::printf("LAN#2         (byte 148): %d %s\n", l[148], portColour(l[148]));
    std::printf("WireLess#     (byte 178): %d %s\n", l[178], portColour(l[178]));
    std::printf("buffer:       %s\n", toHex(l.data(), l.size()).c_str());
}

// Each CEC physical address is two bytes shown as four nibbles: 0x10, 0x00 prints as 1.0.0.0.
void printDisplay(const SimState &s)
{
    for (int i = 0; i < hdmiPortCount; ++i) {
        const HdmiPort &p = s.ports[i];
        const EdidSummary e = describeEdid(p.edid.data());
        std::printf("HDMI %d: %s, display %s \"%s\" serial \"%s\", CEC %d.%d.%d.%d logical %d, power %s, volume %d\n",
                    i + 1, p.connected ? "connected" : "unplugged", e.maker.c_str(), e.name.c_str(),
                    e.serialText.c_str(), p.cecPhysical[0] >> 4, p.cecPhysical[0] & 15, p.cecPhysical[1] >> 4,
                    p.cecPhysical[1] & 15, p.cecLogical, p.power ? "on" : "standby", p.volume);
    }
    std::printf("display switched to: HDMI %d\n", s.displayPort);
    std::printf("display emulation: %d (BIOS stored %d, software control %d; 1 normal, 3 persistent)\n",
                s.emulationMode, s.emulationBios, s.emulationSwControl);
    std::printf("controller software mode: %d, boots: %d\n", s.controllerSwMode, s.bootCount);
}

// Whitespace is stripped first so that hexadecimal text may be split over lines. If the rest is
// not even-length hex, fromHex returns empty and the raw file bytes are used as binary instead. An
// empty file yields no bytes and fails. At least 128 bytes are needed, and only the first 128 are
// kept.
bool loadEdidFile(const std::string &path, std::array<uint8_t, edidSize> &edid)
{
    std::string content;
    if (!readFile(path, content))
        return false;
    std::string hex;
    for (char c : content)
        if (!std::isspace(static_cast<unsigned char>(c)))
            hex += c;
    std::vector<uint8_t> bytes = fromHex(hex);
    if (bytes.empty())
        bytes.assign(content.begin(), content.end());
    if (bytes.size() < edidSize)
        return false;
    std::copy(bytes.begin(), bytes.begin() + edidSize, edid.begin());
    return true;
}

// argc counts the command name, so 3 means port and file and 5 means port, maker, name and serial.
// All arguments and the file are checked before the SimCall, so bad input neither locks nor logs
// the state.
int setEdid(int argc, char **argv)
{
    const int number = argc >= 2 ? portArgument(argv[1]) : 0;
    if (number == 0 || (argc != 3 && argc != 5))
        return fail("set-edid <port> <file> | set-edid <port> <maker> <name> <serial>");
    std::array<uint8_t, edidSize> edid{};
    if (argc == 3) {
        if (!loadEdidFile(argv[2], edid))
            return fail(std::string("no 128-byte EDID in ") + argv[2]);
    } else {
        const std::string maker = argv[2];
        if (maker.size() != 3 || !std::all_of(maker.begin(), maker.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
            return fail("the maker is three letters A-Z");
        // The generated serial is 0x00010000 plus the port, so port 2 gets 65538. The name and
        // serial texts longer than 13 characters are cut by makeEdid.
        edid = makeEdid(maker, 0x1000, 0x00010000u + uint32_t(number), argv[3], argv[4]);
    }
    SimCall call("simctl.set-edid");
    call.arg("port", number);
    if (!call.ok())
        return 1;
    call.state().ports[number - 1].edid = edid;
    // The whole new block goes into the log line as hexadecimal.
    call.output("edid", toHex(edid.data(), edid.size()));
    call.finish(0);
    return 0;
}

// Reads through a bare StateSession rather than a SimCall, so nothing is logged or saved. It
// prints eight rows of 16 bytes.
int showEdid(int argc, char **argv)
{
    const int number = argc == 2 ? portArgument(argv[1]) : 0;
    if (number == 0)
        return fail("edid <port>");
    StateSession session;
    if (!session.ok())
        return fail(session.error());
    const auto &edid = session.state().ports[number - 1].edid;
    const EdidSummary e = describeEdid(edid.data());
    for (std::size_t row = 0; row < edidSize; row += 16)
        std::printf("%s\n", toHex(edid.data() + row, 16).c_str());
    std::printf("maker %s, name \"%s\", serial \"%s\" (number %u), header %s, checksum %s\n", e.maker.c_str(),
                e.name.c_str(), e.serialText.c_str(), e.serialNumber, e.headerValid ? "valid" : "INVALID",
                e.checksumValid ? "valid" : "INVALID");
    return 0;
}

// argv[0] is the command itself, "plug" or "unplug", which the usage message reuses.
int plug(int argc, char **argv, bool connected)
{
    const int number = argc == 2 ? portArgument(argv[1]) : 0;
    if (number == 0)
        return fail(std::string(argv[0]) + " <port>  (port 1 or 2)");
    SimCall call(connected ? "simctl.plug" : "simctl.unplug");
    call.arg("port", number);
    if (!call.ok())
        return 1;
    call.state().ports[number - 1].connected = connected;
    call.finish(0);
    return 0;
}

// Only emulationBios changes. emulationMode takes this value at the next boot, which copies it
// over.
int emulation(int argc, char **argv)
{
    const bool valid = argc == 2 && (std::strcmp(argv[1], "1") == 0 || std::strcmp(argv[1], "3") == 0);
    if (!valid)
        return fail("emulation <mode>  (1 normal, 3 persistent)");
    SimCall call("simctl.emulation");
    call.arg("mode", argv[1]);
    if (!call.ok())
        return 1;
    // Turns the single digit "1" or "3" into the number 1 or 3.
    call.state().emulationBios = argv[1][0] - '0';
    call.finish(0);
    return 0;
}

// The value lives in a file beside the state, not in SimState. With no argument, the file is
// printed as it is, or a default text when it cannot be read; that path returns before finish, so
// nothing is logged.
int platform(int argc, char **argv)
{
    SimCall call("simctl.platform");
    if (!call.ok())
        return 1;
    const std::string path = call.session().path("bios-version");
    if (argc == 1) {
        std::string content;
        if (readFile(path, content))
            std::fputs(content.c_str(), stdout);
        else
            std::printf("ZUMIK%s (default)\n", biosVersionSuffix);
        return 0;
    }
    std::string content;
    // --raw stores TEXT exactly, with no newline added. A plain CODE gets biosVersionSuffix and a
    // newline. Any other argument starting with '-' is refused.
    if (argc == 3 && std::strcmp(argv[1], "--raw") == 0)
        content = argv[2];
    else if (argc == 2 && argv[1][0] != '-')
        content = std::string(argv[1]) + biosVersionSuffix + '\n';
    else
        return fail("platform [CODE | --raw TEXT]");
    if (!writeFile(path, content))
        return fail("cannot write " + path);
    // Only the length of the stored text is logged, not the text.
    call.arg("bios_version_bytes", static_cast<long long>(content.size()));
    call.finish(0);
    return 0;
}

// With no argument, it lists the forced results, where a negative remaining means until cleared,
// and then every name that may be forced.
int force(int argc, char **argv)
{
    const std::vector<std::string> &names = functionNames();
    if (argc == 1) {
        StateSession session;
        if (!session.ok())
            return fail(session.error());
        for (const auto &[function, forced] : session.state().forced)
            std::printf("%s returns %d %s\n", function.c_str(), forced.code,
                        forced.remaining < 0 ? "until cleared"
                                             : ("for " + std::to_string(forced.remaining) + " more calls").c_str());
        std::printf("functions:");
        for (const std::string &name : names)
            std::printf(" %s", name.c_str());
        std::printf("\n");
        return 0;
    }
    const std::string function = argv[1];
    // The name is checked before the argument count, so an unknown name is reported even with a
    // wrong number of arguments.
    if (std::find(names.begin(), names.end(), function) == names.end())
        return fail("unknown function " + function + " (vesk-simctl force lists them)");
    if (argc < 3 || argc > 4)
        return fail("force <function> <code> [count] | force <function> off");
    SimCall call("simctl.force");
    call.arg("function", function).arg("code", argv[2]);
    if (!call.ok())
        return 1;
    if (std::strcmp(argv[2], "off") == 0) {
        call.state().forced.erase(function);
    } else {
        char *end = nullptr;
        // Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so "0x10" is 16 and "010"
        // is 8. Trailing characters are refused through end.
        const long code = std::strtol(argv[2], &end, 0);
        // Without a count the result is forced for every call (-1). A non-numeric count parses as
        // 0 and is refused. An explicit -1 also means every call.
        const long count = argc == 4 ? std::strtol(argv[3], nullptr, 10) : -1;
        if (!end || *end || code < 0 || code > 255 || count == 0 || count < -1)
            return fail("the code is 0-255 and the count positive");
        call.state().forced[function] = ForcedResult{int(code), int(count)};
        call.arg("count", count);
    }
    call.finish(0);
    return 0;
}

int calls(int argc, char **argv)
{
    StateSession session;
    if (!session.ok())
        return fail(session.error());
    if (argc == 2 && std::strcmp(argv[1], "clear") == 0)
        return writeFile(session.path("calls.log"), "") ? 0 : fail("cannot clear the call log");
    if (argc != 1)
        return fail("calls [clear]");
    std::string content;
    readFile(session.path("calls.log"), content);
    std::fputs(content.c_str(), stdout);
    return 0;
}

// Runs one whole-state change inside a SimCall, so it is locked, saved and logged like any other
// call.
int changeState(const char *name, void (*change)(SimState &))
{
    SimCall call(name);
    if (!call.ok())
        return 1;
    change(call.state());
    call.finish(0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    const int subArgc = argc - 1;
    // Each handler gets argv shifted by one, so its argv[0] is the command name.
    char **subArgv = argv + 1;

    if (command == "plug" || command == "unplug")
        return plug(subArgc, subArgv, command == "plug");
    if (command == "set-edid")
        return setEdid(subArgc, subArgv);
    if (command == "edid")
        return showEdid(subArgc, subArgv);
    if (command == "platform")
        return platform(subArgc, subArgv);
    if (command == "force")
        return force(subArgc, subArgv);
    if (command == "calls")
        return calls(subArgc, subArgv);
    if (command == "emulation")
        return emulation(subArgc, subArgv);
    if (command == "boot")
        return changeState("simctl.boot", [](SimState &s) { boot(s); });
    // Replaces the whole state. calls.log is a separate file, so it survives.
    if (command == "reset")
        return changeState("simctl.reset", [](SimState &s) { s = defaultState(); });
    // Only resolves the directory; no session is opened and nothing is locked.
    if (command == "dir") {
        std::string directory, error;
        if (!stateDirectory(directory, error))
            return fail(error);
        std::printf("%s\n", directory.c_str());
        return 0;
    }
    if (command == "watchdog" || command == "leds" || command == "display" || command == "status") {
        if (argc != 2)
            return fail(command + " takes no arguments");
        // Through a call, so that an expiry seen now is latched in the state.
        SimCall call("simctl.show");
        if (!call.ok())
            return 1;
        const SimState &s = call.state();
        if (command == "watchdog" || command == "status")
            printWatchdog(s);
        if (command == "leds" || command == "status")
            printLeds(s);
        if (command == "display" || command == "status")
            printDisplay(s);
        // Saved without finish, so a newly latched expiry persists but no log line is written.
        call.session().save();
        return 0;
    }
    std::fputs(usage, stderr);
    return 2;
}
