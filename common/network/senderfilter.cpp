#include "senderfilter.h"

#include <QtGlobal>

#include <cerrno>

#include <sys/socket.h>

namespace {

// Classic BPF, which jumps only forward: to a named place or over a few instructions, both
// resolved once the program is whole. A conditional jump reaches at most 255 instructions and
// the senders' comparisons take hundreds, so a comparison's outcome that goes to a named place
// goes through an unconditional jump of its own, which reaches any distance.
class Assembler
{
public:
    enum Label { accept, drop, notIPv4, labelCount };

    void add(quint16 code, quint32 k) { instructions.push_back(BPF_STMT(code, k)); }
    // A comparison: on to the next instruction when it holds, else to the label.
    void unless(quint32 k, Label otherwise) { compare(k, next, otherwise); }
    void ifElse(quint32 k, Label then, Label otherwise) { compare(k, then, otherwise); }
    // A comparison: on to the next instruction when it holds, else past what follows up to the
    // matching landHere(); returns what that takes.
    int unlessSkipToLanding(quint32 k)
    {
        instructions.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, 0, 0));
        return int(instructions.size()) - 1;
    }
    void landHere(int skip) { instructions[size_t(skip)].jf = quint8(int(instructions.size()) - skip - 1); }
    // A comparison: to the label when it holds, else on.
    void ifThen(quint32 k, Label then) { compare(k, then, next); }
    void place(Label label) { places[label] = int(instructions.size()); }

    std::vector<sock_filter> resolved()
    {
        for (const Pending &pending : jumps)
            instructions[size_t(pending.at)].k = quint32(places[pending.label] - pending.at - 1);
        return instructions;
    }

private:
    static constexpr int next = -1;

    struct Pending {
        int at; // an unconditional jump
        int label;
    };

    // The comparison, then an unconditional jump for each outcome that goes to a label.
    void compare(quint32 k, int then, int otherwise)
    {
        const int farJumps = (then == next ? 0 : 1) + (otherwise == next ? 0 : 1);
        const quint8 toThen = then == next ? quint8(farJumps) : 0;
        const quint8 toOtherwise = otherwise == next ? quint8(farJumps) : quint8(then == next ? 0 : 1);
        instructions.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, k, toThen, toOtherwise));
        for (const int label : {then, otherwise}) {
            if (label == next)
                continue;
            jumps.push_back({int(instructions.size()), label});
            instructions.push_back(BPF_JUMP(BPF_JMP | BPF_JA, 0, 0, 0));
        }
    }

    std::vector<sock_filter> instructions;
    std::vector<Pending> jumps;
    int places[labelCount] = {};
};

constexpr quint16 loadByte = BPF_LD | BPF_B | BPF_ABS;
constexpr quint16 loadHalf = BPF_LD | BPF_H | BPF_ABS;
constexpr quint16 loadWord = BPF_LD | BPF_W | BPF_ABS;
constexpr quint32 keepAll = 0xffffffffU;

void decideOthers(Assembler &code, SenderFilter::Others others)
{
    using Label = Assembler::Label;
    switch (others) {
    case SenderFilter::Others::queued: code.add(BPF_RET | BPF_K, keepAll); break;
    case SenderFilter::Others::dropped: code.add(BPF_RET | BPF_K, 0); break;
    case SenderFilter::Others::sampled:
        code.add(loadWord, quint32(SKF_AD_OFF + SKF_AD_RANDOM));
        code.add(BPF_ALU | BPF_AND | BPF_K, SenderFilter::sampledShare - 1);
        code.ifElse(0, Label::accept, Label::drop);
        break;
    }
}

} // namespace

std::vector<sock_filter> SenderFilter::program(const Rules &rules)
{
    using Label = Assembler::Label;
    Assembler code;
    // The IP header's version: an IPv4 datagram, or one of the socket's IPv6 side.
    code.add(loadByte, quint32(SKF_NET_OFF));
    code.add(BPF_ALU | BPF_RSH | BPF_K, 4);
    code.unless(4, Label::notIPv4);
    code.add(loadWord, quint32(SKF_NET_OFF + 12)); // the source address
    code.add(BPF_MISC | BPF_TAX, 0);
    if (rules.loopbackOnly) {
        code.add(BPF_ALU | BPF_AND | BPF_K, 0xff000000U);
        code.unless(0x7f000000U, Label::drop);
    }
    // The UDP header comes first: its source port. The port is in A, the address in X, and
    // A holds the port again after each sender.
    code.add(loadHalf, 0);
    const auto match = [&code](const QList<Sender> &senders, Assembler::Label label) {
        for (const Sender &sender : senders) {
            const int skip = code.unlessSkipToLanding(sender.port);
            code.add(BPF_MISC | BPF_TXA, 0);
            code.ifThen(sender.ipv4, label);
            code.add(loadHalf, 0);
            code.landHere(skip);
        }
    };
    match(rules.admitted.mid(0, maxAdmitted), Label::accept);
    match(rules.dropped.mid(0, maxDropped), Label::drop);
    decideOthers(code, rules.others);

    code.place(Label::notIPv4);
    if (rules.loopbackOnly) {
        code.unless(6, Label::drop);
        // ::1, word by word.
        for (quint32 word = 0; word < 4; ++word) {
            code.add(loadWord, quint32(SKF_NET_OFF + 8 + 4 * word));
            code.unless(word == 3 ? 1 : 0, Label::drop);
        }
    }
    decideOthers(code, rules.others);

    code.place(Label::accept);
    code.add(BPF_RET | BPF_K, keepAll);
    code.place(Label::drop);
    code.add(BPF_RET | BPF_K, 0);
    return code.resolved();
}

bool SenderFilter::apply(int fd, const Rules &rules)
{
    if (!rules.filtersAnything()) {
        const int unused = 0;
        return ::setsockopt(fd, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof(unused)) == 0 || errno == ENOENT;
    }
    std::vector<sock_filter> instructions = program(rules);
    const sock_fprog filter{quint16(instructions.size()), instructions.data()};
    return ::setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof(filter)) == 0;
}
