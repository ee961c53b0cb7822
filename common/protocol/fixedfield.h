#pragma once

#include <QByteArray>

#include <cstddef>

// Bounded copies between texts and fixed-size character fields. Every function
// zero-fills the whole field first, so nothing of an earlier content survives.
namespace fixedfield {

// Copies at most fieldSize - 1 bytes, so the field always ends with a zero byte.
void copyTruncated(char *field, std::size_t fieldSize, const QByteArray &text);

// Copies the text only when it is at most maxLength bytes long (maxLength <= fieldSize);
// otherwise the field stays zero. Returns whether the text was copied.
bool copyIfFits(char *field, std::size_t fieldSize, const QByteArray &text, std::size_t maxLength);

// The field's text: its bytes up to the first zero byte, at most fieldSize bytes.
QByteArray text(const char *field, std::size_t fieldSize);

// The longest start of a UTF-8 text that is at most maxBytes long and does not end inside
// a character: a name cut to fit a field keeps whole characters, and a field that an
// older sender cut inside one reads without the broken tail.
QByteArray wholeCharacters(const QByteArray &utf8, std::size_t maxBytes);

template <std::size_t N>
void copyTruncated(char (&field)[N], const QByteArray &value)
{
    copyTruncated(field, N, value);
}

template <std::size_t N>
QByteArray text(const char (&field)[N])
{
    return text(field, N);
}

} // namespace fixedfield
