// The "Saved Topologies" rows: built from the stored list for the pictures that are
// there, renamed and deleted from the row with the file, the entry and the list file
// kept in step, and every refused name or planted path leaving everything as it was.

#include "data/xmlreadwritecontroller.h"
#include "modalboxes.h"
#include "noopenerdesktop.h"
#include "patience.h"
#include "standinopener.h"
#include "tooldatafolder.h"
#include "view/form2.h"
#include "wizard/savedtopologylist.h"

#include <QApplication>
#include <QDomDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// What a row shows when the file behind an entry is refused; a refused rename shows it after
// "Rename failed: ".
const QString refusedText = QStringLiteral("Picture not in the saved topologies folder");

// Keeps the entries' order and duplicates, so comparisons also check order.
QStringList entryNames(const QList<ImageData> &entries)
{
    QStringList names;
    for (const ImageData &entry : entries)
        names << QString::fromStdString(entry.Imgname);
    return names;
}

// The box a row shows, closed as soon as it is up.
struct BoxSeen {
    // Title and text are copied from the box before it is closed, and the test reads them after
    // the rename returns.
    QString title;
    QString text;
};

} // namespace

// Each test gets a fresh, empty data folder and a new window with its own list widget and
// SavedTopologyList.
class SavedTopologyListTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void rowsForPicturesThatExist();
    void placeholderWhileNoPictureIsShown_data();
    void placeholderWhileNoPictureIsShown();
    void renameMovesPictureAndEntry();
    void renameOntoAnExistingNameKeepsEverything();
    void refusedNamesKeepTheRowEditing_data();
    void refusedNamesKeepTheRowEditing();
    void blankNameShowsTheBox();
    void deleteOfTheOnlyPictureBringsBackThePlaceholder();
    void sameNameActsOnTheFirstEntry();
    void viewHandsTheFileToTheDesktop();
    void viewWithoutAnOpenerSaysWhereThePictureIs();
    void plantedPathsAreRefused_data();
    void plantedPathsAreRefused();
    void savedPictureReplacesThePlaceholder();

private:
    void storeList(const QList<ImageData> &entries);
    QList<ImageData> storedList();
    Form2 *row(int index) const;
    template <typename T>
    T *part(int index, const char *name) const
    {
        return row(index)->findChild<T *>(name);
    }
    void rename(int index, const QString &typed);

    ToolDataFolder data;
    // The window owns the list widget and the SavedTopologyList as children, so deleting it in
    // cleanup frees all three.
    QWidget *window = nullptr;
    QListWidget *listWidget = nullptr;
    SavedTopologyList *saved = nullptr;
};

void SavedTopologyListTest::init()
{
    QVERIFY(data.isValid());
    data.clear();
    window = new QWidget;
    window->resize(900, 400);
    listWidget = new QListWidget(window);
    listWidget->resize(900, 400);
    // Built on the list widget with the window as parent; no row exists until load().
    saved = new SavedTopologyList(listWidget, window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

void SavedTopologyListTest::cleanup()
{
    delete window;
    window = nullptr;
}

void SavedTopologyListTest::storeList(const QList<ImageData> &entries)
{
    // Writes the list through the store, then empties the store's in-memory list so that load()
    // has to read the file back.
    data::XMLReadWriteController::Inst()->setImagedatalist(entries);
    QVERIFY(data::XMLReadWriteController::Inst()->writeXML(XMLFileType::SAVED_TOPOLOGIES));
    data::XMLReadWriteController::Inst()->setImagedatalist({});
}

// What the list file holds, read apart from the store.
QList<ImageData> SavedTopologyListTest::storedList()
{
    // If the file is missing or unreadable, setContent fails and the loop over the empty document
    // yields no entries.
    QDomDocument document;
    document.setContent(data.read(QStringLiteral("ImageSetting.xml")));
    QList<ImageData> entries;
    // Each child element of the root is one entry; its three attributes fill the name, path and
    // modified date in that order.
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        entries.append({e.attribute(QStringLiteral("Imgname")).toStdString(),
                        e.attribute(QStringLiteral("imgpath")).toStdString(),
                        e.attribute(QStringLiteral("imgModifiedDate")).toStdString()});
    return entries;
}

Form2 *SavedTopologyListTest::row(int index) const
{
    // Null if the item's widget is not a Form2, for example at an index with no item.
    return qobject_cast<Form2 *>(listWidget->itemWidget(listWidget->item(index)));
}

void SavedTopologyListTest::rename(int index, const QString &typed)
{
    QTest::mouseClick(part<QPushButton>(index, "rename"), Qt::LeftButton);
    QLineEdit *edit = part<QLineEdit>(index, "lineEdit");
    // The rename button must already have switched the row to editing before anything is typed.
    QVERIFY(edit->isVisible());
    // Selecting all makes the typed text replace the current name instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
}

void SavedTopologyListTest::rowsForPicturesThatExist()
{
    // The middle entry names a picture that is never written.
    const QList<ImageData> entries{data.writePicture(QStringLiteral("a.png")),
                                   {"gone.png", data.path(QStringLiteral("gone.png")).toStdString(), "d"},
                                   data.writePicture(QStringLiteral("c d.png"))};
    storeList(entries);
    // The file's bytes before load, kept to show that load does not rewrite the file.
    const QByteArray file = data.read(QStringLiteral("ImageSetting.xml"));

    saved->load();

    QCOMPARE(listWidget->count(), 2);
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("a.png"));
    QCOMPARE(part<QLabel>(1, "label")->text(), QStringLiteral("c d.png"));
    // On a picture row, View, Rename and Delete all show.
    for (const char *button : {"delete_", "rename", "pushButton"})
        QVERIFY(part<QPushButton>(1, button)->isVisible());
    QVERIFY(part<QLineEdit>(0, "lineEdit")->isHidden() && part<QLabel>(0, "label_2")->isHidden());
    // Item size, spacing and no selection are set by load.
    QCOMPARE(listWidget->item(0)->sizeHint(), QSize(50, 50));
    QCOMPARE(listWidget->spacing(), 10);
    QCOMPARE(listWidget->selectionMode(), QAbstractItemView::NoSelection);
    // The entry without its picture stays in the list and in the file.
    QCOMPARE(entryNames(saved->imageList()), (QStringList{"a.png", "gone.png", "c d.png"}));
    QCOMPARE(data.read(QStringLiteral("ImageSetting.xml")), file);
}

void SavedTopologyListTest::placeholderWhileNoPictureIsShown_data()
{
    QTest::addColumn<bool>("listFile");
    QTest::addColumn<QStringList>("missingPictures");

    // Three ways to have nothing to show: no file, a file with no entries, and entries whose
    // pictures are all missing.
    QTest::newRow("no list file") << false << QStringList();
    QTest::newRow("empty list") << true << QStringList();
    QTest::newRow("every picture missing") << true << QStringList{"x.png", "y.png"};
}

void SavedTopologyListTest::placeholderWhileNoPictureIsShown()
{
    QFETCH(bool, listFile);
    QFETCH(QStringList, missingPictures);
    QList<ImageData> entries;
    for (const QString &name : missingPictures)
        entries.append({name.toStdString(), data.path(name).toStdString(), "d"});
    if (listFile)
        storeList(entries);

    saved->load();

    QCOMPARE(listWidget->count(), 1);
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("No saved configurations"));
    QVERIFY(part<QLabel>(0, "label")->isVisible());
    for (const char *button : {"delete_", "rename", "pushButton"})
        QVERIFY(part<QPushButton>(0, button)->isHidden());
    // The entries are kept even though none is shown: 0, 0 and 2 entries for the three rows.
    QCOMPARE(saved->imageList().size(), missingPictures.size());
}

void SavedTopologyListTest::renameMovesPictureAndEntry()
{
    const ImageData picture = data.writePicture(QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09.png"));
    const QByteArray bytes = data.read(QString::fromStdString(picture.Imgname));
    storeList({picture});
    saved->load();

    // The spaces at both ends are dropped, the inner run of spaces becomes one, and ".png" is
    // added, giving "lobby east.png".
    rename(0, QStringLiteral("  lobby   east  "));

    // The old picture file is gone and its bytes are now under the new name.
    QCOMPARE(data.names(), (QStringList{"ImageSetting.xml", "lobby east.png"}));
    QCOMPARE(data.read(QStringLiteral("lobby east.png")), bytes);
    const QList<ImageData> expected{
        {"lobby east.png", data.path(QStringLiteral("lobby east.png")).toStdString(), picture.imgModifiedDate}};
    // Both the store's list and the file read on its own must hold the new name and path with the
    // old date.
    for (const QList<ImageData> &list : {saved->imageList(), storedList()}) {
        QCOMPARE(entryNames(list), QStringList{"lobby east.png"});
        QCOMPARE(list.at(0).imgpath, expected.at(0).imgpath);
        QCOMPARE(list.at(0).imgModifiedDate, picture.imgModifiedDate);
    }
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("lobby east.png"));
    // After a good rename the row goes back to showing its label.
    QVERIFY(part<QLabel>(0, "label")->isVisible() && part<QLineEdit>(0, "lineEdit")->isHidden());

    // The row knows its new name: a second rename starts from it.
    rename(0, QStringLiteral("lobby.jpg"));
    // The typed ".jpg" does not survive; the file is named lobby.png.
    QCOMPARE(data.names(), (QStringList{"ImageSetting.xml", "lobby.png"}));
    QCOMPARE(entryNames(storedList()), QStringList{"lobby.png"});
}

void SavedTopologyListTest::renameOntoAnExistingNameKeepsEverything()
{
    storeList({data.writePicture(QStringLiteral("a.png")), data.writePicture(QStringLiteral("b.png"))});
    // b.png gets contents of its own, so an overwrite by a.png would show.
    data.write(QStringLiteral("b.png"), "picture b");
    saved->load();
    const QByteArray file = data.read(QStringLiteral("ImageSetting.xml"));
    const QByteArray pictureA = data.read(QStringLiteral("a.png"));

    // "b" becomes b.png, which already exists, so the rename is refused.
    rename(0, QStringLiteral("b"));

    QCOMPARE(part<QLabel>(0, "label_2")->text(), QStringLiteral("Rename failed: File exists"));
    QVERIFY(part<QLabel>(0, "label_2")->isVisible());
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("a.png"));
    QCOMPARE(data.read(QStringLiteral("a.png")), pictureA);
    QCOMPARE(data.read(QStringLiteral("b.png")), QByteArray("picture b"));
    QCOMPARE(data.read(QStringLiteral("ImageSetting.xml")), file);
    QCOMPARE(entryNames(saved->imageList()), (QStringList{"a.png", "b.png"}));

    // The row still works under its old name.
    rename(0, QStringLiteral("c"));
    // The refused attempt left the row usable; the entry is renamed in place and keeps its
    // position before b.png.
    QCOMPARE(entryNames(storedList()), (QStringList{"c.png", "b.png"}));
    // A good rename hides the earlier error.
    QVERIFY(part<QLabel>(0, "label_2")->isHidden());
}

void SavedTopologyListTest::refusedNamesKeepTheRowEditing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");

    const QString unsafe = QStringLiteral("Name can not contain / or \\ or start with a dot");
    // One character over the 40 allowed.
    QTest::newRow("41 characters") << QString(41, QLatin1Char('n')) << QStringLiteral("Max length is 40 chanracter");
    // Only separators and spaces.
    QTest::newRow("all special") << QStringLiteral("_ - _")
                                 << QStringLiteral("All the characters in the Image name are special");
    QTest::newRow("parent folder") << QStringLiteral("../x") << unsafe;
    QTest::newRow("slash") << QStringLiteral("a/b") << unsafe;
    QTest::newRow("hidden") << QStringLiteral(".hidden") << unsafe;
}

void SavedTopologyListTest::refusedNamesKeepTheRowEditing()
{
    QFETCH(QString, typed);
    QFETCH(QString, error);
    storeList({data.writePicture(QStringLiteral("a.png"))});
    saved->load();
    const QByteArray file = data.read(QStringLiteral("ImageSetting.xml"));
    // A refused name must never reach the renameclicked signal.
    QSignalSpy renames(row(0), &Form2::renameclicked);

    rename(0, typed);

    QCOMPARE(part<QLabel>(0, "label_2")->text(), error);
    QVERIFY(part<QLabel>(0, "label_2")->isVisible());
    // The row stays in editing with the typed text, so it can be corrected.
    QVERIFY(part<QLineEdit>(0, "lineEdit")->isVisible() && part<QLabel>(0, "label")->isHidden());
    QCOMPARE(renames.count(), 0);
    QCOMPARE(data.names(), (QStringList{"ImageSetting.xml", "a.png"}));
    QCOMPARE(data.read(QStringLiteral("ImageSetting.xml")), file);
}

void SavedTopologyListTest::blankNameShowsTheBox()
{
    storeList({data.writePicture(QStringLiteral("a.png"))});
    saved->load();
    QSignalSpy renames(row(0), &Form2::renameclicked);
    // Shared, so the timer's lambda and the test read the same record.
    auto seen = std::make_shared<BoxSeen>();
    // Parented to the window, so cleanup deletes it even if no box showed.
    auto *poll = new QTimer(window);
    // Polls every 20 ms for a modal message box, records its title and text, closes it and stops;
    // closing the box lets the rename call return.
    connect(poll, &QTimer::timeout, poll, [poll, seen] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            box->close();
            poll->stop();
        }
    });
    poll->start(20);

    // Spaces only, so nothing is left after trimming.
    rename(0, QStringLiteral("   "));

    QCOMPARE(seen->title, QStringLiteral("Saved Topology"));
    QCOMPARE(seen->text, QStringLiteral("Topology can not be saved without name."));
    // The box does not end editing, and no rename is signalled or done.
    QVERIFY(part<QLineEdit>(0, "lineEdit")->isVisible() && part<QLabel>(0, "label")->isHidden());
    QCOMPARE(renames.count(), 0);
    QCOMPARE(data.names(), (QStringList{"ImageSetting.xml", "a.png"}));
}

void SavedTopologyListTest::deleteOfTheOnlyPictureBringsBackThePlaceholder()
{
    storeList({data.writePicture(QStringLiteral("a.png"))});
    saved->load();
    // A guarded pointer to the deleted row's widget, which is destroyed only later; the last check
    // waits for that.
    QPointer<Form2> deleted = row(0);

    QTest::mouseClick(part<QPushButton>(0, "delete_"), Qt::LeftButton);

    QCOMPARE(data.names(), QStringList{"ImageSetting.xml"});
    // The rewritten file holds only an empty root element.
    QCOMPARE(data.read(QStringLiteral("ImageSetting.xml")), QByteArray("<ImageList/>\n"));
    QVERIFY(saved->imageList().isEmpty());
    // Deleting the last picture brings back the single placeholder row.
    QCOMPARE(listWidget->count(), 1);
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("No saved configurations"));
    QVERIFY(part<QPushButton>(0, "delete_")->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(deleted.isNull(), 10000);
}

void SavedTopologyListTest::sameNameActsOnTheFirstEntry()
{
    // Two entries with the same name and path, told apart only by their date.
    ImageData first = data.writePicture(QStringLiteral("dup.png"));
    first.imgModifiedDate = "first";
    ImageData second = first;
    second.imgModifiedDate = "second";
    storeList({first, second});
    saved->load();
    QCOMPARE(listWidget->count(), 2);

    // Renaming from the second row acts on the first entry of that name; the second entry stays
    // dup.png.
    rename(1, QStringLiteral("moved"));
    QCOMPARE(entryNames(storedList()), (QStringList{"moved.png", "dup.png"}));
    QCOMPARE(storedList().at(0).imgModifiedDate, std::string("first"));

    // Delete through the second row of the name takes the first entry of the name.
    data.clear();
    // The folder is cleared and the picture written again, since the rename above moved it.
    data.writePicture(QStringLiteral("dup.png"));
    storeList({first, second});
    saved->load();
    // Delete from the second row removes the first entry; the one left carries the date "second".
    QTest::mouseClick(part<QPushButton>(1, "delete_"), Qt::LeftButton);
    QCOMPARE(storedList().size(), 1);
    QCOMPARE(storedList().at(0).imgModifiedDate, std::string("second"));
    QCOMPARE(listWidget->count(), 1);
}

void SavedTopologyListTest::viewHandsTheFileToTheDesktop()
{
    storeList({data.writePicture(QStringLiteral("lobby east.png"))});
    saved->load();
    // Records the files handed to the desktop to open.
    StandInOpener desktop;
    QVERIFY(desktop.isValid());

    QTest::mouseClick(part<QPushButton>(0, "pushButton"), Qt::LeftButton);

    // Opening goes through the desktop and may take a while, so the check retries up to the
    // busy-machine bound.
    QTRY_COMPARE_WITH_TIMEOUT(desktop.files(), QStringList{data.path(QStringLiteral("lobby east.png"))},
                              patience::busyMachineMs);
    // A picture inside the folder is not refused.
    QVERIFY(part<QLabel>(0, "label_2")->isHidden());
}

void SavedTopologyListTest::viewWithoutAnOpenerSaysWhereThePictureIs()
{
    storeList({data.writePicture(QStringLiteral("lobby east.png"))});
    saved->load();
    // A desktop with no program to open the picture.
    NoOpenerDesktop desktop;

    // Clicks View, answers each box that shows and stops once at least one has been seen.
    const QList<modalboxes::Seen> seen = modalboxes::answeringUntil(
        [&] { QTest::mouseClick(part<QPushButton>(0, "pushButton"), Qt::LeftButton); },
        [](const QList<modalboxes::Seen> &boxes) { return !boxes.isEmpty(); });

    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().title, QStringLiteral("Vesk VYX Tarsel Suite"));
    // The box gives the full path, so the picture can be opened another way.
    QCOMPARE(seen.first().text,
             QStringLiteral("The picture could not be opened: the desktop has no program to open it.\n\nYou can "
                            "open it with a program of your choice. It is here:\n")
                 + data.path(QStringLiteral("lobby east.png")));
    QCOMPARE(seen.first().icon, QMessageBox::Warning);
    QVERIFY(part<QLabel>(0, "label_2")->isHidden());
}

void SavedTopologyListTest::plantedPathsAreRefused_data()
{
    QTest::addColumn<bool>("link"); // a link in the folder, or a path outside it

    QTest::newRow("path outside the folder") << false;
    QTest::newRow("link in the folder") << true;
}

// Rows made for planted entries (the list file is another user's no more, but a
// row never trusts it): View, Rename and Delete touch nothing.
void SavedTopologyListTest::plantedPathsAreRefused()
{
    QFETCH(bool, link);
    // The outside file lives in a temporary folder that is removed at the end of the test.
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath(QStringLiteral("victim.png"));
    QFile victimFile(victim);
    QVERIFY(victimFile.open(QIODevice::WriteOnly));
    victimFile.write("precious");
    victimFile.close();
    ImageData planted{"victim.png", victim.toStdString(), "d"};
    if (link) {
        // The link carries the picture's name inside the data folder, so only the file it points
        // at is outside.
        QVERIFY(QFile::link(victim, data.path(QStringLiteral("victim.png"))));
        planted.imgpath = data.path(QStringLiteral("victim.png")).toStdString();
    }
    storeList({planted});
    saved->load();
    // load gives the planted entry no row and leaves the placeholder.
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("No saved configurations"));
    // The row is forced in so that each button can be tried on it.
    saved->insertImageInUI(planted);
    QCOMPARE(listWidget->count(), 1);
    StandInOpener desktop;
    QVERIFY(desktop.isValid());
    const QStringList before = data.names();

    QTest::mouseClick(part<QPushButton>(0, "pushButton"), Qt::LeftButton);
    // View is refused with the row's text, and nothing is opened.
    QCOMPARE(part<QLabel>(0, "label_2")->text(), refusedText);

    QTest::mouseClick(part<QPushButton>(0, "delete_"), Qt::LeftButton);
    // Delete leaves the row in place.
    QCOMPARE(listWidget->count(), 1);

    rename(0, QStringLiteral("renamed"));
    QCOMPARE(part<QLabel>(0, "label_2")->text(), QStringLiteral("Rename failed: ") + refusedText);
    // The row keeps its old name.
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("victim.png"));

    // Nothing in the folder was added, removed or renamed; in the link case the link itself is
    // still there.
    QCOMPARE(data.names(), before);
    QCOMPARE(QFileInfo(data.path(QStringLiteral("victim.png"))).isSymLink(), link);
    QVERIFY(victimFile.open(QIODevice::ReadOnly));
    // The outside file keeps its contents.
    QCOMPARE(victimFile.readAll(), QByteArray("precious"));
    // The list file still names the planted entry.
    QCOMPARE(entryNames(storedList()), QStringList{"victim.png"});
    QVERIFY(desktop.files().isEmpty());
}

void SavedTopologyListTest::savedPictureReplacesThePlaceholder()
{
    // With no list file, load shows the placeholder.
    saved->load();
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("No saved configurations"));

    // Adding a saved picture replaces the placeholder row instead of adding a row after it, and
    // writes the entry to the file.
    saved->addSavedPicture(data.writePicture(QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09.png")));

    QCOMPARE(listWidget->count(), 1);
    QCOMPARE(part<QLabel>(0, "label")->text(), QStringLiteral("MAVO_TOPOLOGY_2026-03-03_14-05-09.png"));
    QVERIFY(part<QPushButton>(0, "pushButton")->isVisible());
    QCOMPARE(entryNames(storedList()), QStringList{"MAVO_TOPOLOGY_2026-03-03_14-05-09.png"});
    // The stored date is the timestamp part of the picture's name.
    QCOMPARE(storedList().at(0).imgModifiedDate, std::string("2026-03-03_14-05-09"));
}

QTEST_MAIN(SavedTopologyListTest)
#include "tst_savedtopologylist.moc"
