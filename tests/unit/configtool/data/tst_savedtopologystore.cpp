// The saved-topology list file: what is read, what is written and with which mode,
// and what a damaged, unverifiable or planted file does (set aside or kept, never a
// picture removed, never a reboot).

#include "commandrecord.h"
#include "data/xmlreadwritecontroller.h"
#include "messagecapture.h"
#include "tooldatafolder.h"

#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

// Fills ImageData in field order: name, path, modified date.
ImageData entry(const char *name, const char *path, const char *date)
{
    return {name, path, date};
}

// Compares element by element on name, path and date, so a difference in order or in list length
// makes two lists unequal.
bool sameEntries(const QList<ImageData> &a, const QList<ImageData> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].Imgname != b[i].Imgname || a[i].imgpath != b[i].imgpath
            || a[i].imgModifiedDate != b[i].imgModifiedDate)
            return false;
    }
    return true;
}

// Uses lstat rather than stat, so a symbolic link's own mode is read instead of its target's. The
// mask 07777 keeps the permission bits plus setuid, setgid and sticky; a 0666 file gives 0666, and
// a failed lstat gives -1.
int fileMode(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// This list is set before reads so each test can check that a failed read or a missing file leaves
// the previous list in place.
const QList<ImageData> before{entry("kept.png", "/somewhere/kept.png", "2026-01-01_00-00-00")};

} // namespace

class SavedTopologyStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void readsTheListFile_data();
    void readsTheListFile();
    void roundTrip_data();
    void roundTrip();
    void damagedFileIsSetAsideAndPicturesKept_data();
    void damagedFileIsSetAsideAndPicturesKept();
    void listWithinTheBoundsIsRead();
    void missingSchemaKeepsTheFile_data();
    void missingSchemaKeepsTheFile();
    void otherTypesTouchNothing();
    void writeIsPrivateAndReplacesAWiderMode();
    void failedWriteIsReported();

private:
    ToolDataFolder data;
    // The controller is a process-wide instance whose list survives from one test to the next, so
    // every test sets the list it expects before acting.
    data::XMLReadWriteController *store = data::XMLReadWriteController::Inst();
};

void SavedTopologyStoreTest::init()
{
    QVERIFY(data.isValid());
    data.clear();
}

void SavedTopologyStoreTest::readsTheListFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<bool>("read");
    QTest::addColumn<QList<ImageData>>("expected");

    // A missing file makes readXML return false but does not clear the list already held.
    QTest::newRow("missing file leaves the list") << QByteArray() << false << before;
    QTest::newRow("empty list") << QByteArray("<ImageList/>\n") << true << QList<ImageData>();
    // Comments, a foreign element and the ImageSetting nested inside it are all skipped, and
    // attribute order does not matter: the second entry lists imgpath first.
    QTest::newRow("foreign element between two entries")
        << QByteArray("<!-- saved -->\n<ImageList>\n <!-- first -->\n"
                      " <ImageSetting Imgname=\"a.png\" imgModifiedDate=\"d1\" imgpath=\"/p/a.png\"/>\n"
                      " <Other x=\"1\"><ImageSetting Imgname=\"inner.png\"/></Other>\n"
                      " <ImageSetting imgpath=\"/p/b.png\" Imgname=\"b.png\" imgModifiedDate=\"d2\"/>\n</ImageList>\n")
        << true << QList<ImageData>{entry("a.png", "/p/a.png", "d1"), entry("b.png", "/p/b.png", "d2")};
    // An absent attribute reads back as an empty string rather than failing the entry.
    QTest::newRow("missing date is empty")
        << QByteArray("<ImageList><ImageSetting Imgname=\"a.png\" imgpath=\"/p/a.png\"/></ImageList>") << true
        << QList<ImageData>{entry("a.png", "/p/a.png", "")};
    QTest::newRow("non-ASCII names as UTF-8")
        << QByteArray("<ImageList><ImageSetting Imgname=\"Bühne ост.png\" imgModifiedDate=\"d\" "
                      "imgpath=\"/p/Bühne ост.png\"/></ImageList>")
        << true << QList<ImageData>{entry("Bühne ост.png", "/p/Bühne ост.png", "d")};
}

void SavedTopologyStoreTest::readsTheListFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, read);
    QFETCH(QList<ImageData>, expected);
    if (!content.isEmpty())
        data.write(QStringLiteral("ImageSetting.xml"), content);
    store->setImagedatalist(before);
    // The capture must show "Path : " followed by the list file's path, both when a file is read
    // and when it is missing.
    MessageCapture log;

    QCOMPARE(store->readXML(XMLFileType::SAVED_TOPOLOGIES), read);
    QVERIFY(sameEntries(store->getImagedatalist(), expected));
    QVERIFY(log.contains(QStringLiteral("Path : ") + data.listPath()));
    // A valid or missing file stays as it was.
    QCOMPARE(data.read(QStringLiteral("ImageSetting.xml")), content);
}

void SavedTopologyStoreTest::roundTrip_data()
{
    QTest::addColumn<QList<ImageData>>("entries");
    QTest::addColumn<QByteArray>("file");

    // An empty list is written exactly as a self-closing root element followed by a newline.
    QTest::newRow("no entries") << QList<ImageData>() << QByteArray("<ImageList/>\n");
    QTest::newRow("two entries") << QList<ImageData>{entry("MAVO_TOPOLOGY_2026-03-03_14-05-09.png",
                                                           "/d/MAVO_TOPOLOGY_2026-03-03_14-05-09.png",
                                                           "2026-03-03_14-05-09"),
                                                     entry("lobby east.png", "/d/lobby east.png",
                                                           "2026-03-04_08-00-00")}
                                 << QByteArray();
    // Characters XML cannot hold are dropped, so the file stays readable.
    QTest::newRow("control character") << QList<ImageData>{entry("a\x01"
                                                                 "b.png",
                                                                 "/d/ab.png", "d")}
                                       << QByteArray();
}

void SavedTopologyStoreTest::roundTrip()
{
    QFETCH(QList<ImageData>, entries);
    QFETCH(QByteArray, file);
    store->setImagedatalist(entries);
    QVERIFY(store->writeXML(XMLFileType::SAVED_TOPOLOGIES));
    if (!file.isEmpty())
        QCOMPARE(data.read(QStringLiteral("ImageSetting.xml")), file);

    // The list is reset before reading, so a passing check proves the read replaced it with the
    // written entries.
    store->setImagedatalist(before);
    QVERIFY(store->readXML(XMLFileType::SAVED_TOPOLOGIES));
    QList<ImageData> expected = entries;
    // The expected names drop \x01 just as the writer does, so "a\x01b.png" is expected back as
    // "ab.png".
    for (ImageData &e : expected)
        e.Imgname.erase(std::remove(e.Imgname.begin(), e.Imgname.end(), '\x01'), e.Imgname.end());
    QVERIFY(sameEntries(store->getImagedatalist(), expected));
}

void SavedTopologyStoreTest::damagedFileIsSetAsideAndPicturesKept_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("asLink");

    QTest::newRow("not well-formed") << QByteArray("<ImageList><ImageSetting Imgname=\"a.png\"") << false;
    QTest::newRow("empty file") << QByteArray() << false;
    QTest::newRow("another root") << QByteArray("<Other><ImageSetting Imgname=\"a.png\"/></Other>") << false;
    QTest::newRow("entry with children") << QByteArray(
        "<ImageList><ImageSetting Imgname=\"a.png\"><x/></ImageSetting></ImageList>")
                                         << false;
    // A document type declaring an entity is refused like a damaged file, even though the root
    // element is right.
    QTest::newRow("document type") << QByteArray("<!DOCTYPE ImageList [<!ENTITY e \"x\">]><ImageList/>") << false;
    QTest::newRow("link in the file's place") << QByteArray("<ImageList/>") << true;

    // Lists the schema accepts but that are beyond the reader's bounds.
    QTest::newRow("nested 17 deep") << QByteArray("<ImageList>" + QByteArray("<x>").repeated(16)
                                                  + QByteArray("</x>").repeated(16) + "</ImageList>")
                                    << false;
    // Builds the attributes a0 to a16, which is 17 in all and one more than the row's limit.
    QByteArray attributes;
    for (int number = 0; number <= 16; ++number)
        attributes += " a" + QByteArray::number(number) + "=\"\"";
    QTest::newRow("17 attributes on one element")
        << QByteArray("<ImageList><x" + attributes + "/></ImageList>") << false;
    // The name attribute alone is 16384 bytes, so together with the rest of the tag it exceeds 16
    // KiB.
    QTest::newRow("a tag of more than 16 KiB")
        << QByteArray("<ImageList><ImageSetting Imgname=\"" + QByteArray(16 * 1024, 'a') + "\"/></ImageList>") << false;
    // 20000 ImageSetting elements plus the root make 20001 elements, one over the bound.
    QTest::newRow("20,001 elements") << QByteArray("<ImageList>" + QByteArray("<ImageSetting/>").repeated(20000)
                                                   + "</ImageList>")
                                     << false;
    QTest::newRow("more than 4 MiB") << QByteArray("<ImageList><ImageSetting Imgname=\""
                                                   + QByteArray(4 * 1024 * 1024, 'a') + ".png\"/></ImageList>")
                                     << false;
}

// The largest list within the bounds is read whole.
void SavedTopologyStoreTest::listWithinTheBoundsIsRead()
{
    // 19999 entries plus the root make 20000 elements, the largest count the read still accepts
    // whole.
    QByteArray content = "<ImageList>";
    QList<ImageData> expected;
    for (int number = 0; number < 19999; ++number) {
        const std::string name = "p" + std::to_string(number) + ".png";
        content += "<ImageSetting Imgname=\"" + QByteArray::fromStdString(name) + "\" imgpath=\"/x/"
                   + QByteArray::fromStdString(name) + "\" imgModifiedDate=\"d\"/>";
        expected << ImageData{name, "/x/" + name, "d"};
    }
    content += "</ImageList>";
    data.write(QStringLiteral("ImageSetting.xml"), content);
    QVERIFY(store->readXML(XMLFileType::SAVED_TOPOLOGIES));
    QVERIFY(sameEntries(store->getImagedatalist(), expected));
    // A file inside the bounds is not set aside: the folder still holds only the list file.
    QCOMPARE(data.names(), QStringList{QStringLiteral("ImageSetting.xml")});
}

void SavedTopologyStoreTest::damagedFileIsSetAsideAndPicturesKept()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, asLink);
    // Two pictures are present so the test can show that setting the list aside never removes a
    // picture.
    data.writePicture(QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09.png"));
    data.writePicture(QStringLiteral("lobby.png"));
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("planted.xml"));
    // The planted file lives outside the data folder, and a symbolic link takes the list file's
    // place.
    if (asLink) {
        QFile planted(target);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write(content);
        planted.close();
        QVERIFY(QFile::link(target, data.listPath()));
    } else {
        data.write(QStringLiteral("ImageSetting.xml"), content);
    }
    // Clearing the record first means any command the read issues would show up in it afterwards.
    CommandRecord::clear();
    store->setImagedatalist(before);
    MessageCapture log;

    QVERIFY(!store->readXML(XMLFileType::SAVED_TOPOLOGIES));

    QVERIFY(sameEntries(store->getImagedatalist(), before));
    // Every failing row is expected to log this one message verbatim.
    QVERIFY(log.contains(QStringLiteral("Read :: Schema invalid. xml file type - [5]. File exists")));
    const QStringList names = data.names();
    QCOMPARE(names.size(), 3);
    // The file set aside keeps the list's name plus ".invalid-", eight digits, a dash and six
    // digits, and the expected order lists it before the two pictures.
    QVERIFY2(QRegularExpression(QStringLiteral("^ImageSetting\\.xml\\.invalid-\\d{8}-\\d{6}$"))
                 .match(names.at(0))
                 .hasMatch(),
             qPrintable(names.at(0)));
    QCOMPARE(names.mid(1),
             (QStringList{QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09.png"), QStringLiteral("lobby.png")}));
    // A link is set aside as the link itself, still pointing to the planted file; a regular file
    // keeps its bytes.
    if (asLink) {
        QCOMPARE(QFileInfo(data.path(names.at(0))).symLinkTarget(), target);
    } else {
        QCOMPARE(data.read(names.at(0)), content);
    }
    // No command at all, so certainly no shutdown.
    QVERIFY(CommandRecord::settle());
    QCOMPARE(CommandRecord::lines(), QStringList());

    // The next write starts a fresh file beside the one set aside.
    QVERIFY(store->writeXML(XMLFileType::SAVED_TOPOLOGIES));
    // The list written after setting aside is a regular file rather than a link, and the folder
    // now holds four names: the set-aside file, two pictures and the new list.
    QVERIFY(QFileInfo(data.listPath()).isFile() && !QFileInfo(data.listPath()).isSymLink());
    QCOMPARE(data.names().size(), 4);
}

void SavedTopologyStoreTest::missingSchemaKeepsTheFile_data()
{
    QTest::addColumn<QByteArray>("schema"); // empty: none installed
    QTest::addColumn<QString>("logged");

    // The check needs this critical message followed by the schema's path, exactly as shown.
    QTest::newRow("missing") << QByteArray() << QStringLiteral("Error - Schema InValid Failed to open file : ");
    QTest::newRow("does not load") << QByteArray("<xs:schema") << QStringLiteral("Error - Schema InValid : ");
    // This schema loads but rejects even an empty ImageList, so it is reported as unusable rather
    // than the file being treated as damaged.
    QTest::newRow("rejects an empty list")
        << QByteArray("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"Other\"/>"
                      "</xs:schema>")
        << QStringLiteral("Error - Schema InValid : ");
}

// An installation without a usable schema cannot judge the file: it is neither set
// aside nor overwritten, and works again once the schema is back.
void SavedTopologyStoreTest::missingSchemaKeepsTheFile()
{
    QFETCH(QByteArray, schema);
    QFETCH(QString, logged);
    const QByteArray content = "<ImageList><ImageSetting Imgname=\"a.png\" imgpath=\"/p/a.png\"/></ImageList>";
    data.write(QStringLiteral("ImageSetting.xml"), content);
    // A program directory of its own: a schema once loaded is kept for its path.
    const ProgramDirectory broken;
    const QString schemaPath = broken.filePath(QStringLiteral("config/Image-Setting-schema-definition.xsd"));
    // The schema is removed first so the missing row finds nothing at that path.
    QFile::remove(schemaPath);
    if (!schema.isEmpty())
        broken.write(QStringLiteral("config/Image-Setting-schema-definition.xsd"), schema);
    // From here the schema is looked up under the broken directory; the second setProgramDirectory
    // restores the data folder's directory, after which the same file reads successfully.
    data::XMLReadWriteController::setProgramDirectory(broken.path());
    store->setImagedatalist(before);
    MessageCapture log;

    QVERIFY(!store->readXML(XMLFileType::SAVED_TOPOLOGIES));
    // The write is refused too, so the file is neither overwritten nor set aside, and it still
    // holds its bytes below.
    QVERIFY(!store->writeXML(XMLFileType::SAVED_TOPOLOGIES));

    data::XMLReadWriteController::setProgramDirectory(data.programDirectory().path());
    QVERIFY(sameEntries(store->getImagedatalist(), before));
    QCOMPARE(data.names(), QStringList{QStringLiteral("ImageSetting.xml")});
    QCOMPARE(data.read(QStringLiteral("ImageSetting.xml")), content);
    QVERIFY2(log.messages(QtCriticalMsg).contains(logged + schemaPath), qPrintable(log.messages().join('\n')));
    QVERIFY(store->readXML(XMLFileType::SAVED_TOPOLOGIES));
    QVERIFY(sameEntries(store->getImagedatalist(), {entry("a.png", "/p/a.png", "")}));
}

void SavedTopologyStoreTest::otherTypesTouchNothing()
{
    store->setImagedatalist(before);
    // Only SAVED_TOPOLOGIES is handled: for each of the other three types, both read and write
    // return false, create no file and leave the list unchanged.
    for (XML_FILE_TYPE type : {XMLFileType::EDID_SETTINGS, XMLFileType::ADVANCED_SETTINGS, XMLFileType::PAIRING}) {
        QVERIFY(!store->writeXML(type));
        QVERIFY(!store->readXML(type));
    }
    QVERIFY(data.names().isEmpty());
    QVERIFY(sameEntries(store->getImagedatalist(), before));

    // A write of another type leaves an existing list file byte for byte.
    data.write(QStringLiteral("ImageSetting.xml"), "<ImageList/>");
    QVERIFY(!store->writeXML(XMLFileType::EDID_SETTINGS));
    QCOMPARE(data.read(QStringLiteral("ImageSetting.xml")), QByteArray("<ImageList/>"));
}

void SavedTopologyStoreTest::writeIsPrivateAndReplacesAWiderMode()
{
    data.write(QStringLiteral("ImageSetting.xml"), "<ImageList/>");
    // Read and write for owner, group and others give mode 0666; after writeXML the mode is 0600,
    // and the file holds the entries that were set.
    QVERIFY(QFile::setPermissions(data.listPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                       | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                       | QFileDevice::ReadOther | QFileDevice::WriteOther));
    QCOMPARE(fileMode(data.listPath()), 0666);
    store->setImagedatalist(before);

    QVERIFY(store->writeXML(XMLFileType::SAVED_TOPOLOGIES));
    QCOMPARE(fileMode(data.listPath()), 0600);
    QVERIFY(data.read(QStringLiteral("ImageSetting.xml")).contains("kept.png"));
}

void SavedTopologyStoreTest::failedWriteIsReported()
{
    // Removing the data folder makes the temporary file impossible to create; this is logged once
    // as a warning with its cause, not as a critical message, and the folder is not recreated.
    QDir(data.folder()).removeRecursively();
    store->setImagedatalist(before);
    MessageCapture log;

    // Reported as what it is, with its cause: no "Error While Reading the File" for a write.
    QVERIFY(!store->writeXML(XMLFileType::SAVED_TOPOLOGIES));
    QCOMPARE(log.messages(QtCriticalMsg), QStringList());
    QCOMPARE(log.messages(QtWarningMsg),
             QStringList{QStringLiteral("Settings file [%1] not written (no temporary file: No such file or "
                                        "directory); it keeps its content")
                             .arg(data.listPath())});
    QVERIFY(!QFileInfo::exists(data.folder()));
}

QTEST_GUILESS_MAIN(SavedTopologyStoreTest)
#include "tst_savedtopologystore.moc"
