/*
 * Keeps the in-memory list of saved topology pictures in step with its XML file in the picture
 * folder. readXML and writeXML first judge an existing file with IsSchemaValid. Valid lets the
 * call go on. Invalid renames the file aside. CannotJudge, a fault of the schema or validator,
 * leaves the file untouched and stops the call. A read replaces imageDataList only when the whole
 * file parses, and a write turns the current list into a fresh document.
 */
#include "xmlreadwritecontroller.h"

#include "imagelistreader.h"
#include "picturefiles.h"
#include "settings/nofollowfile.h"
#include "settings/schemavalidator.h"
#include "settings/settingslayout.h"
#include "settings/xmltext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDomDocument>

namespace data {

namespace {

// Only this user's tool reads the list; another user must not plant paths in it.
constexpr int listFileMode = 0600;

const QString rootName = QStringLiteral("ImageList");
const QString entryName = QStringLiteral("ImageSetting");
const QString nameAttribute = QStringLiteral("Imgname");
const QString dateAttribute = QStringLiteral("imgModifiedDate");
const QString pathAttribute = QStringLiteral("imgpath");

QString &programDirectoryOverride()
{
    // A function-local static, so one value holds for the whole process; empty means no override,
    // and schemas are then looked for beside the program.
    static QString directory;
    return directory;
}

QString programDirectory()
{
    const QString &directory = programDirectoryOverride();
    return directory.isEmpty() ? QCoreApplication::applicationDirPath() : directory;
}

} // namespace

XMLReadWriteController *XMLReadWriteController::Inst()
{
    // Built on the first call and kept until the program ends; every caller shares its one list.
    static XMLReadWriteController instance;
    return &instance;
}

void XMLReadWriteController::setProgramDirectory(const QString &directory)
{
    programDirectoryOverride() = directory;
}

bool XMLReadWriteController::readXML(XML_FILE_TYPE type)
{
    // A missing file is not an error here: false is returned and the list keeps whatever it held.
    if (type != XMLFileType::SAVED_TOPOLOGIES || !fileExist(type))
        return false;
    switch (IsSchemaValid(type)) {
    case FileCheck::Valid: return parseXMLFile(type);
    case FileCheck::CannotJudge: return false;
    case FileCheck::Invalid:
        qInfo("Read :: Schema invalid. xml file type - [%d]. File exists", int(type));
        // The list is left as it was; once the file is set aside, the next write finds no file and
        // writes a fresh one.
        setAsideInvalidFile(type);
        return false;
    }
    return false;
}

bool XMLReadWriteController::writeXML(XML_FILE_TYPE type)
{
    if (type != XMLFileType::SAVED_TOPOLOGIES)
        return false;
    // Without a file the list is written at once; an invalid file is set aside first, so the
    // rewrite never keeps its entries.
    if (fileExist(type)) {
        switch (IsSchemaValid(type)) {
        case FileCheck::Valid: break;
        case FileCheck::CannotJudge:
            // Its entries were never read; replacing the file would lose them.
            qCritical("Saved topology list not rewritten: it cannot be checked");
            return false;
        case FileCheck::Invalid:
            qInfo("Write :: Schema invalid. xml file type - [%d]. File exists", int(type));
            setAsideInvalidFile(type);
            break;
        }
    }
    return writeConfigurationXML(type);
}

const QString XMLReadWriteController::getXMLFileName(XML_FILE_TYPE type)
{
    // Only the saved-topology list has a path; any other type gets an empty one, which
    // IsSchemaValid judges Invalid.
    const QString path = type == XMLFileType::SAVED_TOPOLOGIES
                             ? picturefiles::folder() + QLatin1Char('/') + settingsfiles::fileName(type)
                             : QString();
    qInfo("Path : %s", qUtf8Printable(path));
    return path;
}

bool XMLReadWriteController::fileExist(XML_FILE_TYPE type)
{
    // A link or anything else in the file's place counts as there (and fails the check).
    return picturefiles::occupied(getXMLFileName(type));
}

XMLReadWriteController::FileCheck XMLReadWriteController::IsSchemaValid(XML_FILE_TYPE type)
{
    const QString schemaPath = settingsfiles::schemaPath(programDirectory(), type);
    const QString path = getXMLFileName(type);
    if (schemaPath.isEmpty() || path.isEmpty())
        return FileCheck::Invalid;
    // A schema that is missing, or rejects even an empty list, is a fault of the
    // installation, not of the file: the file is kept as it is.
    if (!settingslayout::schemaReadable(schemaPath)) {
        qCritical("Error - Schema InValid Failed to open file : %s", qUtf8Printable(schemaPath));
        return FileCheck::CannotJudge;
    }
    // Validating a minimal empty list tells a broken schema or validator apart from a broken file:
    // only a failure here is blamed on the installation.
    const schemavalidator::Result emptyList = schemavalidator::validate("<ImageList/>", schemaPath);
    if (emptyList == schemavalidator::Result::PlatformInitFailed) {
        qCritical("Error - XMLPlatformUtils failed to initialize");
        return FileCheck::CannotJudge;
    }
    if (emptyList != schemavalidator::Result::Valid) {
        qCritical("Error - Schema InValid : %s", qUtf8Printable(schemaPath));
        return FileCheck::CannotJudge;
    }
    // A list beyond the reader's bounds is damaged before the validator sees it: a huge
    // or deeply nested document would cost the validator minutes and memory (a file beyond
    // any list's size is not even read).
    const std::optional<QByteArray> content = nofollowfile::readAll(path);
    // The checks short-circuit in order of cost: first the raw read, which does not follow a link,
    // then the reader's bounds, and only then the schema validator.
    if (!content || !ImageListReader::read(*content)
        || schemavalidator::validate(*content, schemaPath) != schemavalidator::Result::Valid) {
        qInfo("Error - Document is Invalid : %s", qUtf8Printable(path));
        return FileCheck::Invalid;
    }
    return FileCheck::Valid;
}

bool XMLReadWriteController::parseXMLFile(XML_FILE_TYPE type)
{
    const std::optional<QByteArray> content = nofollowfile::readAll(getXMLFileName(type));
    if (!content)
        return false;
    const std::optional<ImageListReader::List> list = ImageListReader::read(*content);
    if (!list || !list->listRoot)
        return false;
    // The whole list is replaced at once, and only after a full parse; any failure above leaves it
    // untouched.
    imageDataList = list->entries;
    return true;
}

bool XMLReadWriteController::writeConfigurationXML(XML_FILE_TYPE type)
{
    QDomDocument document;
    QDomElement root = document.createElement(rootName);
    document.appendChild(root);
    // std::as_const keeps the shared QList from detaching. Characters XML cannot hold are stripped
    // from each attribute, so a stored name with a control character still yields a document that
    // reads back.
    for (const ImageData &entry : std::as_const(imageDataList)) {
        QDomElement element = document.createElement(entryName);
        element.setAttribute(nameAttribute, xmltext::stripInvalidXmlChars(QString::fromStdString(entry.Imgname)));
        element.setAttribute(dateAttribute,
                             xmltext::stripInvalidXmlChars(QString::fromStdString(entry.imgModifiedDate)));
        element.setAttribute(pathAttribute, xmltext::stripInvalidXmlChars(QString::fromStdString(entry.imgpath)));
        root.appendChild(element);
    }
    return settingslayout::writeDocument(getXMLFileName(type), document, listFileMode);
}

void XMLReadWriteController::setAsideInvalidFile(XML_FILE_TYPE type)
{
    const QString path = getXMLFileName(type);
    const QString aside = path + QStringLiteral(".invalid-")
                          + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = aside;
    // Names collide only within one second: then "-2", "-3" and so on are tried, up to "-99". If
    // that one is taken too, target stays "-99" and the rename below fails rather than replacing
    // it.
    for (int attempt = 2; picturefiles::occupied(target) && attempt < 100; ++attempt)
        target = aside + QLatin1Char('-') + QString::number(attempt);
    // On failure the damaged file stays where it is and only the reason is logged.
    const QString failure = picturefiles::renameNoReplace(path, target);
    if (failure.isEmpty())
        qWarning("Saved topology list is damaged (not a regular file, or it fails its schema): set aside as %s; "
                 "no picture was removed",
                 qUtf8Printable(target));
    else
        qCritical("Saved topology list is damaged (not a regular file, or it fails its schema) and could not be set "
                  "aside: %s",
                  qUtf8Printable(failure));
}

} // namespace data
