/*
 * Writer appends 32-bit integers and raw bytes to one growing buffer, which take hands over.
 * Reader walks a borrowed byte array with a position that moves only on a successful read, so a
 * failed read leaves the position where it was.
 */
#pragma once

// Host-order integer reading and writing for datagrams. The reader never reads
// past the bytes it was given; every read reports whether the bytes were there.

#include <QByteArray>
#include <QtGlobal>

#include <cstring>
#include <type_traits>

namespace wire {

class Writer
{
public:
    explicit Writer(qsizetype reserve = 0) { bytes_.reserve(reserve); }

    template <typename Int>
    void put(Int value)
    {
        static_assert(std::is_integral_v<Int> && sizeof(Int) == 4, "fields are 32-bit integers");
        bytes_.append(reinterpret_cast<const char *>(&value), sizeof(value));
    }
    void putBytes(const QByteArray &bytes) { bytes_.append(bytes); }
    void putBytes(const char *data, qsizetype size) { bytes_.append(data, size); }

    // This moves the buffer out and leaves the writer's buffer moved-from, so call it once, after
    // the last put.
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
};

class Reader
{
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes) {}

    template <typename Int>
    bool read(Int &value)
    {
        static_assert(std::is_integral_v<Int> && sizeof(Int) == 4, "fields are 32-bit integers");
        if (remaining() < qsizetype(sizeof(Int)))
            return false;
        std::memcpy(&value, bytes_.constData() + pos_, sizeof(Int));
        pos_ += sizeof(Int);
        return true;
    }

    // Copies exactly size bytes into out.
    bool readInto(char *out, qsizetype size)
    {
        // A negative size is refused before it can reach memcpy.
        if (size < 0 || remaining() < size)
            return false;
        std::memcpy(out, bytes_.constData() + pos_, size);
        pos_ += size;
        return true;
    }

    bool readBytes(QByteArray &out, qsizetype size)
    {
        if (size < 0 || remaining() < size)
            return false;
        out = bytes_.mid(pos_, size);
        pos_ += size;
        return true;
    }

    qsizetype remaining() const { return bytes_.size() - pos_; }

private:
    // Only a reference is held, so the array passed to the constructor must outlive the reader.
    const QByteArray &bytes_;
    qsizetype pos_ = 0;
};

} // namespace wire
