#pragma once

// A broken promise of the code under fuzzing: reported and ended like a crash, so
// libFuzzer keeps the input that showed it.

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: promise broken: %s\n", __FILE__, __LINE__, #condition);                       \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)

#include <cstring>
#include <optional>

// The host-order 32-bit field at the offset; the caller has checked that it is there.
inline quint32 fieldAt(const QByteArray &bytes, qsizetype offset)
{
    quint32 value = 0;
    std::memcpy(&value, bytes.constData() + offset, sizeof value);
    return value;
}

inline QByteArray fuzzBytes(const unsigned char *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The log is not what is fuzzed; silencing it keeps the runs fast.
inline void silenceQtLog()
{
    qputenv("QT_LOGGING_RULES", "*=false");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// Reads a datagram of the local IPC or the configuration-tool channel and checks what
// every such reader promises: it refuses exactly the datagrams shorter than the header
// or whose size field (the header's last) exceeds what follows; a message it reads is
// the header and exactly dataSize bytes of what arrived.
template <typename Message>
std::optional<Message> readDatagram(const QByteArray &datagram)
{
    const std::optional<Message> message = Message::fromDatagram(datagram);
    const qsizetype header = Message::HEADER_SIZE;
    if (!message) {
        FUZZ_CHECK(datagram.size() < header
                   || quint64(fieldAt(datagram, header - 4)) > quint64(datagram.size() - header));
        return message;
    }
    const QByteArray again = message->toDatagram();
    FUZZ_CHECK(again.size() == header + message->data.size());
    FUZZ_CHECK(datagram.startsWith(again));
    return message;
}
