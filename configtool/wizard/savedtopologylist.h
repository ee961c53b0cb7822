#pragma once

#include "data/imagedata.h"

#include <QList>
#include <QObject>
#include <QString>

#include <string>

class Form2;
class QListWidget;
class QListWidgetItem;

// The "Saved Topologies" tab: one Form2 row per saved picture in the given list
// widget, and the list of pictures kept in step with the saved-topology store after
// every save, rename and delete. While no picture has a row, the placeholder row
// "No saved configurations" stands alone.
class SavedTopologyList : public QObject
{
    Q_OBJECT

public:
    explicit SavedTopologyList(QListWidget *listWidget, QObject *parent = nullptr);

    // Reads the store's file and builds the rows (the window's start).
    void load();
    // A picture just written: its row, its entry, the store.
    void addSavedPicture(const ImageData &entry);

    // Rows for the entries whose pictures are there; the others keep their entries.
    void loadImageData();
    void insertImageInUI(const ImageData &entry);
    void clearMemoryForListwidget();

    QList<ImageData> imageList() const { return imageDataList; }

private:
    void renamePicture(Form2 *row, QListWidgetItem *item, const QString &newName, const std::string &oldName);
    static void nameRow(QListWidgetItem *item, const std::string &picture);
    void deletePicture(QListWidgetItem *item, const QString &name);
    void storeList();
    void addPlaceholder();
    void removeRow(QListWidgetItem *item);
    qsizetype findEntry(const std::string &name) const;

    QListWidget *listWidget;
    QListWidgetItem *placeholder = nullptr;
    QList<ImageData> imageDataList;
};
