// The rules for saved topology pictures: a typed name becomes a file name or is
// refused with its message; a picture is found only as a plain file of the tool's
// folder; a rename never replaces a file; new pictures are named by their moment.

#include "data/picturefiles.h"
#include "data/picturename.h"
#include "tooldatafolder.h"

#include <QFile>
#include <QTest>

using picturename::Verdict;

// Declaring both enums as metatypes lets QTest::addColumn and QFETCH carry them as columns of the
// data tables.
Q_DECLARE_METATYPE(picturename::Verdict)
Q_DECLARE_METATYPE(picturefiles::Location::Status)

class PictureRulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void typedNames_data();
    void typedNames();
    void locate_data();
    void locate();
    void renameNeverReplaces();
    void newPictureName();

private:
    // This is a helper folder that init() checks and empties before each test function and data
    // row, so files written by one row never reach the next.
    ToolDataFolder data;
};

void PictureRulesTest::init()
{
    QVERIFY(data.isValid());
    data.clear();
}

void PictureRulesTest::typedNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("result"); // the file name, or the error line's text

    // These messages are compared verbatim with picturename::errorText, so any change to the
    // tool's wording must be copied here character for character.
    const QString tooLong = QStringLiteral("Max length is 40 chanracter");
    const QString allSpecial = QStringLiteral("All the characters in the Image name are special");
    const QString unsafe = QStringLiteral("Name can not contain / or \\ or start with a dot");

    QTest::newRow("empty") << QString() << Verdict::Empty << QString();
    QTest::newRow("blanks") << QStringLiteral(" \t  ") << Verdict::Empty << QString();
    // Runs of blanks inside the name collapse to one space, blanks at both ends are dropped, and
    // ".png" is appended, so "  lobby   east  " becomes "lobby east.png".
    QTest::newRow("blanks around and between")
        << QStringLiteral("  lobby   east  ") << Verdict::Accepted << QStringLiteral("lobby east.png");
    QTest::newRow("40 characters") << QString(40, QLatin1Char('x')) << Verdict::Accepted
                                   << QString(40, QLatin1Char('x')) + QStringLiteral(".png");
    QTest::newRow("41 characters") << QString(41, QLatin1Char('x')) << Verdict::TooLong << tooLong;
    // The 40-character limit counts the simplified name: this input is 44 characters as typed but
    // only 40 after trimming, so it is accepted, while 41 real characters give TooLong.
    QTest::newRow("40 after simplifying")
        << QStringLiteral("  ") + QString(40, QLatin1Char('y')) + QStringLiteral("  ") << Verdict::Accepted
        << QString(40, QLatin1Char('y')) + QStringLiteral(".png");
    QTest::newRow("jpg becomes png") << QStringLiteral("lobby.jpg") << Verdict::Accepted << QStringLiteral("lobby.png");
    // A name ending in ".jpg" has every ".jpg" removed before ".png" is added, so "a.jpg.b.jpg"
    // becomes "a.b.png". A ".jpg" that only appears inside the name ("jpg inside") stays.
    QTest::newRow("every jpg removed") << QStringLiteral("a.jpg.b.jpg") << Verdict::Accepted
                                       << QStringLiteral("a.b.png");
    QTest::newRow("png kept") << QStringLiteral("lobby.png") << Verdict::Accepted << QStringLiteral("lobby.png");
    QTest::newRow("jpg inside") << QStringLiteral("a.jpg.b") << Verdict::Accepted << QStringLiteral("a.jpg.b.png");
    // The suffix match is case-sensitive: ".JPG" is not treated as a suffix, so ".png" is simply
    // appended.
    QTest::newRow("JPG is no suffix") << QStringLiteral("a.JPG") << Verdict::Accepted << QStringLiteral("a.JPG.png");
    QTest::newRow("underscores") << QStringLiteral("___") << Verdict::AllSpecial << allSpecial;
    QTest::newRow("punctuation and blanks") << QStringLiteral("-- ! _ .") << Verdict::AllSpecial << allSpecial;
    // Letters outside ASCII count as special, so a name made only of them is AllSpecial; the next
    // row shows that one ASCII digit is enough to accept it.
    QTest::newRow("non-ASCII letters only") << QStringLiteral("Éßø ýä") << Verdict::AllSpecial << allSpecial;
    QTest::newRow("one digit among them")
        << QStringLiteral("Éßø 1") << Verdict::Accepted << QStringLiteral("Éßø 1.png");
    QTest::newRow("parent folder") << QStringLiteral("../x") << Verdict::Unsafe << unsafe;
    QTest::newRow("slash") << QStringLiteral("a/b") << Verdict::Unsafe << unsafe;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << Verdict::Unsafe << unsafe;
    QTest::newRow("hidden") << QStringLiteral(".hidden") << Verdict::Unsafe << unsafe;
    // ".." is expected as AllSpecial rather than Unsafe, so a name made only of dots gets the
    // all-special verdict instead of the leading-dot one.
    QTest::newRow("dots only") << QStringLiteral("..") << Verdict::AllSpecial << allSpecial;
    QTest::newRow("control character") << QStringLiteral("a\x01z") << Verdict::Unsafe << unsafe;
    // fromLatin1 with an explicit length of 3 keeps the embedded NUL, which would otherwise end
    // the string.
    QTest::newRow("NUL") << QString::fromLatin1("a\0z", 3) << Verdict::Unsafe << unsafe;
}

void PictureRulesTest::typedNames()
{
    QFETCH(QString, typed);
    QFETCH(Verdict, verdict);
    QFETCH(QString, result);

    // An accepted name must also pass picturefiles::isSafeFileName, so check and isSafeFileName
    // have to stay consistent with each other.
    const picturename::Check checked = picturename::check(typed);
    QCOMPARE(checked.verdict, verdict);
    if (verdict == Verdict::Accepted) {
        QCOMPARE(checked.name, result);
        QVERIFY(picturefiles::isSafeFileName(checked.name));
    } else {
        // A refused name always comes back empty; for those rows the result column holds the text
        // errorText gives for the verdict.
        QVERIFY(checked.name.isEmpty());
        QCOMPARE(picturename::errorText(verdict), result);
    }
}

void PictureRulesTest::locate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");   // "@" stands for the data folder
    QTest::addColumn<QString>("onDisk"); // what lies at @/name: file, link, folder or nothing
    QTest::addColumn<picturefiles::Location::Status>("status");

    using L = picturefiles::Location;
    QTest::newRow("picture") << "lobby.png"
                             << "@/lobby.png"
                             << "file" << L::Found;
    // The path is compared after cleaning, so "@/./lobby.png" still counts as the folder joined
    // with the name.
    QTest::newRow("path not clean") << "lobby.png"
                                    << "@/./lobby.png"
                                    << "file" << L::Found;
    QTest::newRow("missing") << "lobby.png"
                             << "@/lobby.png"
                             << "nothing" << L::Missing;
    // The path must be exactly the data folder joined with the entry's name; a path outside the
    // folder, or one naming another file, is refused even though a file exists there.
    QTest::newRow("path outside the folder") << "passwd"
                                             << "/etc/passwd"
                                             << "file" << L::Refused;
    QTest::newRow("path to another name") << "lobby.png"
                                          << "@/other.png"
                                          << "file" << L::Refused;
    QTest::newRow("path through the parent") << "lobby.png"
                                             << "@/../lobby.png"
                                             << "file" << L::Refused;
    // A name that contains a folder part is refused even when its path agrees with it.
    QTest::newRow("name with a folder") << "../lobby.png"
                                        << "@/../lobby.png"
                                        << "nothing" << L::Refused;
    QTest::newRow("hidden name") << ".lobby.png"
                                 << "@/.lobby.png"
                                 << "file" << L::Refused;
    QTest::newRow("empty") << ""
                           << ""
                           << "nothing" << L::Refused;
    // Only a plain file counts: a symbolic link, even one to an existing file, and a folder of
    // that name are both refused.
    QTest::newRow("link") << "lobby.png"
                          << "@/lobby.png"
                          << "link" << L::Refused;
    QTest::newRow("folder") << "lobby.png"
                            << "@/lobby.png"
                            << "folder" << L::Refused;
}

void PictureRulesTest::locate()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, onDisk);
    QFETCH(picturefiles::Location::Status, status);
    // The outside file gives the link row a real target outside the data folder, so the refusal is
    // not caused by a dangling link.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("secret.png"));
    QFile(outside).open(QIODevice::WriteOnly);
    if (onDisk == QLatin1String("file"))
        data.writePicture(name);
    else if (onDisk == QLatin1String("link"))
        QVERIFY(QFile::link(outside, data.path(name)));
    else if (onDisk == QLatin1String("folder"))
        QVERIFY(QDir(data.folder()).mkdir(name));
    // The entry's fields are the name, the path with "@" replaced by the data folder, and an empty
    // date.
    const ImageData entry{name.toStdString(), QString(path).replace(QLatin1Char('@'), data.folder()).toStdString(), ""};

    const picturefiles::Location where = picturefiles::locate(data.folder(), entry);
    QCOMPARE(where.status, status);
    // Found and Missing both report the folder joined with the name; Refused reports an empty
    // path.
    QCOMPARE(where.path, status == picturefiles::Location::Refused ? QString() : data.path(name));
}

void PictureRulesTest::renameNeverReplaces()
{
    data.write(QStringLiteral("a.png"), "A");
    data.write(QStringLiteral("b.png"), "B");

    // When the target exists, renameNoReplace returns the system's error text instead of
    // overwriting, and both files keep their bytes.
    QCOMPARE(picturefiles::renameNoReplace(data.path(QStringLiteral("a.png")), data.path(QStringLiteral("b.png"))),
             QStringLiteral("File exists"));
    QCOMPARE(data.read(QStringLiteral("a.png")), QByteArray("A"));
    QCOMPARE(data.read(QStringLiteral("b.png")), QByteArray("B"));

    // A missing source reports its own error text; a successful rename returns an empty string.
    QCOMPARE(picturefiles::renameNoReplace(data.path(QStringLiteral("none.png")), data.path(QStringLiteral("c.png"))),
             QStringLiteral("No such file or directory"));
    QCOMPARE(picturefiles::renameNoReplace(data.path(QStringLiteral("a.png")), data.path(QStringLiteral("c.png"))),
             QString());
    // After the successful rename only b.png and c.png remain, and c.png holds what a.png held.
    QCOMPARE(data.names(), (QStringList{QStringLiteral("b.png"), QStringLiteral("c.png")}));
    QCOMPARE(data.read(QStringLiteral("c.png")), QByteArray("A"));
}

void PictureRulesTest::newPictureName()
{
    const QDateTime moment(QDate(2026, 3, 3), QTime(14, 5, 9));
    // The stamp is date, underscore, time, with dashes inside each part and every field
    // zero-padded to two digits (four for the year).
    QCOMPARE(picturefiles::stamp(moment), QStringLiteral("2026-03-03_14-05-09"));
    // newPictureName puts a fixed prefix before the stamp and ".png" after it.
    QCOMPARE(picturefiles::newPictureName(moment), QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09.png"));
    QCOMPARE(picturefiles::newPictureName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
             QStringLiteral("MAVO_TOPOLOGY_2026-12-31_23-59-59.png"));
    // Passing false for the second argument inserts "_NOT_STORED" between the stamp and ".png".
    QCOMPARE(picturefiles::newPictureName(moment, false),
             QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09_NOT_STORED.png"));
}

QTEST_GUILESS_MAIN(PictureRulesTest)
#include "tst_picturerules.moc"
