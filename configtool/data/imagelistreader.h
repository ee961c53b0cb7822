#pragma once

#include "imagedata.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace data {

// Reads the saved-topology list with a streaming reader, within bounds that hold many
// times the pictures a person saves: a list beyond them (a huge, deeply nested or
// attribute-laden document) is damaged, whatever its schema says, and is never handed
// to a tree-building parser or the validator.
class ImageListReader
{
public:
    static constexpr qint64 maxBytes = 4 * 1024 * 1024;
    static constexpr int maxDepth = 16;
    static constexpr int maxElements = 20000;
    static constexpr int maxAttributes = 16; // on one element
    // Between two '>': one tag. The streaming reader checks a tag's attributes against
    // each other, so a tag of a million attributes would cost it minutes.
    static constexpr qsizetype maxTagBytes = 16 * 1024;

    struct List {
        bool listRoot = false; // the root is ImageList: the entries below are the list
        QList<ImageData> entries;
    };

    // The entries of a well-formed document within the bounds; nothing otherwise.
    static std::optional<List> read(const QByteArray &content);
};

} // namespace data
