#pragma once

#include <QString>

// The rule for a name the user types for a saved topology picture.
namespace picturename {

enum class Verdict {
    Accepted,
    Empty,      // blank after simplifying
    TooLong,    // more than maxLength characters
    AllSpecial, // no ASCII letter or digit
    Unsafe,     // a path separator, a control character or a leading dot
};

inline constexpr int maxLength = 40;

struct Check {
    Verdict verdict = Verdict::Empty;
    QString name; // the file name to use, when accepted
};

// White space simplified and trimmed, then checked in the order of Verdict; an
// accepted name loses every ".jpg" when it ends with one and ends in ".png".
Check check(const QString &typed);

// The text the row's error line shows for a refused name; empty for Accepted and
// Empty (an empty name gets a box of its own).
QString errorText(Verdict verdict);

// True when no byte of the name's UTF-8 text is an ASCII letter or digit (and it is not empty).
bool allCharactersSpecial(const QString &name);

// The name with ".png" appended unless it ends with ".png" or ".jpg".
QString withPictureSuffix(const QString &name);

} // namespace picturename
