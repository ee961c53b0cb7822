/*
 * Checks a name the user types for a saved picture and returns either the file name to store or
 * the first rule the name breaks; errorText turns a refusal into the row's message.
 */
#include "picturename.h"

#include "picturefiles.h"

namespace picturename {

namespace {

const QString jpgSuffix = QStringLiteral(".jpg");
const QString pngSuffix = QStringLiteral(".png");

bool isAsciiLetterOrDigit(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

Check check(const QString &typed)
{
    QString name = typed.simplified();
    if (name.isEmpty())
        return {Verdict::Empty, QString()};
    // Counted after simplifying and before any suffix is added, so 40 typed characters pass and
    // can end as 44 with ".png".
    if (name.size() > maxLength)
        return {Verdict::TooLong, QString()};
    if (allCharactersSpecial(name))
        return {Verdict::AllSpecial, QString()};
    if (!picturefiles::isSafeFileName(name))
        return {Verdict::Unsafe, QString()};
    // Example: "  my  pic.jpg " simplifies to "my pic.jpg", loses ".jpg" and is returned as "my
    // pic.png".
    if (name.endsWith(jpgSuffix))
        name.remove(jpgSuffix);
    name = withPictureSuffix(name);
    // Removing ".jpg" never uncovers a leading dot, but the file name is what counts.
    if (!picturefiles::isSafeFileName(name))
        return {Verdict::Unsafe, QString()};
    return {Verdict::Accepted, name};
}

QString errorText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::TooLong: return QStringLiteral("Max length is 40 chanracter");
    case Verdict::AllSpecial: return QStringLiteral("All the characters in the Image name are special");
    case Verdict::Unsafe: return QStringLiteral("Name can not contain / or \\ or start with a dot");
    case Verdict::Accepted:
    case Verdict::Empty: break;
    }
    return QString();
}

bool allCharactersSpecial(const QString &name)
{
    // Works on UTF-8 bytes, so a name made only of non-ASCII letters such as "é" counts as all
    // special: its bytes are all 0x80 or above.
    const QByteArray bytes = name.toUtf8();
    if (bytes.isEmpty())
        return false;
    for (const char c : bytes) {
        if (isAsciiLetterOrDigit(c))
            return false;
    }
    return true;
}

QString withPictureSuffix(const QString &name)
{
    return name.endsWith(pngSuffix) || name.endsWith(jpgSuffix) ? name : name + pngSuffix;
}

} // namespace picturename
