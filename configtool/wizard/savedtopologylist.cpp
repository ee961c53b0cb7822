/*
 * Keeps the saved-topology pictures, their list widget and the stored XML in step. load() reads
 * the entries, and loadImageData() shows a row for each picture file found, or a placeholder row
 * when none is. Each row's rename and delete buttons reach renamePicture and deletePicture through
 * lambdas. Those change the in-memory list and write it back with storeList(). The placeholder
 * pointer marks the one row that is not an entry, and inserting a real row removes it first.
 */
#include "savedtopologylist.h"

#include "data/picturefiles.h"
#include "data/picturename.h"
#include "data/xmlreadwritecontroller.h"
#include "view/form2.h"

#include <QApplication>
#include <QListWidget>

namespace {

const QSize rowSizeHint(50, 50);
constexpr int rowSpacing = 10;

} // namespace

SavedTopologyList::SavedTopologyList(QListWidget *listWidget, QObject *parent) : QObject(parent), listWidget(listWidget)
{
}

void SavedTopologyList::load()
{
    imageDataList.clear();
    data::XMLReadWriteController *store = data::XMLReadWriteController::Inst();
    store->readXML(XMLFileType::SAVED_TOPOLOGIES);
    imageDataList = store->getImagedatalist();
    // Entries whose picture is not found get no row but stay in the list, so later stores write
    // them back.
    loadImageData();
}

void SavedTopologyList::addSavedPicture(const ImageData &entry)
{
    // The row goes in first, which also drops the placeholder; the new entry is then stored along
    // with all others.
    insertImageInUI(entry);
    imageDataList.append(entry);
    storeList();
}

void SavedTopologyList::loadImageData()
{
    // Row widgets are removed through removeRow before clear(), so their deletion is deferred.
    clearMemoryForListwidget();
    listWidget->clear();
    const QString folder = picturefiles::folder();
    for (const ImageData &entry : std::as_const(imageDataList)) {
        if (picturefiles::locate(folder, entry).status == picturefiles::Location::Found)
            insertImageInUI(entry);
    }
    if (listWidget->count() == 0)
        addPlaceholder();
}

void SavedTopologyList::insertImageInUI(const ImageData &entry)
{
    if (placeholder) {
        removeRow(placeholder);
        placeholder = nullptr;
    }
    // The true flag marks a real entry; the placeholder row is built with false.
    auto *row = new Form2(entry, true);
    auto *item = new QListWidgetItem(listWidget);
    nameRow(item, entry.Imgname);
    item->setSizeHint(rowSizeHint);
    listWidget->setSpacing(rowSpacing);
    listWidget->setItemWidget(item, row);
    listWidget->setSelectionMode(QAbstractItemView::NoSelection);
    // Each handler captures its own item, so it acts on that row without searching the widget.
    connect(row, &Form2::renameclicked, this, [this, row, item](const QString &newName, const std::string &oldName) {
        renamePicture(row, item, newName, oldName);
    });
    connect(row, &Form2::deleteclicked, this, [this, item](const QString &name) { deletePicture(item, name); });
}

void SavedTopologyList::clearMemoryForListwidget()
{
    // Removal runs from the last item back; the placeholder item is among those deleted, so its
    // pointer is reset.
    while (listWidget->count() > 0)
        removeRow(listWidget->item(listWidget->count() - 1));
    placeholder = nullptr;
}

void SavedTopologyList::nameRow(QListWidgetItem *item, const std::string &picture)
{
    // The row's widget draws the name; a screen reader reads it from the item.
    item->setData(Qt::AccessibleTextRole, QString::fromStdString(picture));
}

void SavedTopologyList::renamePicture(Form2 *row, QListWidgetItem *item, const QString &newName,
                                      const std::string &oldName)
{
    // The entry is found by its old name, and the first match wins; with an unknown name nothing
    // changes.
    const qsizetype index = findEntry(oldName);
    if (index < 0)
        return;
    ImageData entry = imageDataList.at(index);
    const QString folder = picturefiles::folder();
    const QString finalName = picturename::withPictureSuffix(newName);
    const picturefiles::Location from = picturefiles::locate(folder, entry);

    QString failure;
    // A refused location, or a name isSafeFileName rejects, fails with the refusal text. An
    // unchanged name skips the file operation but is still stored. renameNoReplace yields a
    // non-empty text on failure.
    if (from.status == picturefiles::Location::Refused || !picturefiles::isSafeFileName(finalName))
        failure = picturefiles::refusedText();
    else if (finalName != QString::fromStdString(entry.Imgname))
        failure = picturefiles::renameNoReplace(from.path, folder + QLatin1Char('/') + finalName);
    if (!failure.isEmpty()) {
        qWarning("Rename of [%s] to [%s] failed: %s", entry.Imgname.c_str(), qUtf8Printable(finalName),
                 qUtf8Printable(failure));
        row->showRenameFailed(failure);
        return;
    }

    // The in-memory entry changes only after the file rename succeeded; its path is rebuilt from
    // the folder and the final name.
    entry.Imgname = finalName.toStdString();
    entry.imgpath = (folder + QLatin1Char('/') + finalName).toStdString();
    imageDataList[index] = entry;
    storeList();
    row->SetImageData(entry);
    nameRow(item, entry.Imgname);
}

void SavedTopologyList::deletePicture(QListWidgetItem *item, const QString &name)
{
    // The row goes even when no entry matches the name; the XML is written only when an entry was
    // removed.
    removeRow(item);
    const qsizetype index = findEntry(name.toStdString());
    if (index >= 0) {
        imageDataList.removeAt(index);
        storeList();
    }
    // The last row is gone, so the placeholder takes its place.
    if (listWidget->count() == 0)
        addPlaceholder();
}

void SavedTopologyList::storeList()
{
    data::XMLReadWriteController *store = data::XMLReadWriteController::Inst();
    store->setImagedatalist(imageDataList);
    store->writeXML(XMLFileType::SAVED_TOPOLOGIES);
}

void SavedTopologyList::addPlaceholder()
{
    ImageData none;
    // The placeholder is a row only: it is never added to the list of entries or stored.
    none.Imgname = "No saved configurations";
    placeholder = new QListWidgetItem(listWidget);
    nameRow(placeholder, none.Imgname);
    placeholder->setSizeHint(rowSizeHint);
    listWidget->setSpacing(rowSpacing);
    listWidget->setItemWidget(placeholder, new Form2(none, false));
}

void SavedTopologyList::removeRow(QListWidgetItem *item)
{
    // The row may be the sender of the signal being handled: it goes once that returns.
    bool hadFocus = false;
    if (QWidget *row = listWidget->itemWidget(item)) {
        hadFocus = row->isAncestorOf(QApplication::focusWidget());
        listWidget->removeItemWidget(item);
        row->deleteLater();
    }
    // Deleting the item also takes it out of the list widget.
    delete item;
    // The keys go on from the list, not from nowhere.
    if (hadFocus)
        listWidget->setFocus(Qt::OtherFocusReason);
}

qsizetype SavedTopologyList::findEntry(const std::string &name) const
{
    // Linear search by exact name; the first match is returned, and -1 means none.
    for (qsizetype i = 0; i < imageDataList.size(); ++i) {
        if (imageDataList.at(i).Imgname == name)
            return i;
    }
    return -1;
}
