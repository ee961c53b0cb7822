/*
 * Checks the raw size and tag lengths first, then streams the XML while counting depth, elements
 * and attributes, and gives up on the first breach or parse error. Entries come only from
 * ImageSetting elements directly under an ImageList root.
 */
#include "imagelistreader.h"

#include <QXmlStreamReader>

namespace data {

namespace {

const QString rootName = QStringLiteral("ImageList");
const QString entryName = QStringLiteral("ImageSetting");

ImageData entryOf(const QXmlStreamAttributes &attributes)
{
    ImageData entry;
    entry.Imgname = attributes.value(QStringLiteral("Imgname")).toString().toStdString();
    entry.imgpath = attributes.value(QStringLiteral("imgpath")).toString().toStdString();
    entry.imgModifiedDate = attributes.value(QStringLiteral("imgModifiedDate")).toString().toStdString();
    return entry;
}

// Splits at each '>' and fails on any longer run: with bound 3, "ab>cdef>" fails on "cdef", which
// is 4 bytes.
bool tagsWithinBound(const QByteArray &content, qsizetype bound)
{
    qsizetype from = 0;
    while (from < content.size()) {
        qsizetype end = content.indexOf('>', from);
        if (end < 0)
            end = content.size();
        if (end - from > bound)
            return false;
        from = end + 1;
    }
    return true;
}

} // namespace

std::optional<ImageListReader::List> ImageListReader::read(const QByteArray &content)
{
    if (content.size() > maxBytes || !tagsWithinBound(content, maxTagBytes))
        return std::nullopt;
    List list;
    QXmlStreamReader reader(content);
    int depth = 0;
    int elements = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            ++depth;
            if (depth > maxDepth || ++elements > maxElements || reader.attributes().size() > maxAttributes)
                return std::nullopt;
            // listRoot is set by the first element alone, so under any other root the depth-2
            // elements are counted but skipped.
            if (depth == 1)
                list.listRoot = reader.name() == rootName;
            else if (depth == 2 && list.listRoot && reader.name() == entryName)
                list.entries.append(entryOf(reader.attributes()));
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
    if (reader.hasError())
        return std::nullopt;
    return list;
}

} // namespace data
