/*
 * Encodes a list of equal-size frames as one looping GIF through giflib. write converts every
 * frame to ARGB32. droppedBitsToFit then picks how many low bits per channel to drop so the opaque
 * colours of all frames fit the palette. Each pixel is then mapped to an index in that one shared
 * palette, with 0 kept for transparency. The file is written as a GIF89 screen with that global
 * palette, a looping application extension, and a control block and image for each frame. Every
 * failure leaves its reason in m_error.
 */
#include "gifencoder.h"

#include <QHash>

#include <gif_lib.h>

#include <memory>
#include <vector>

namespace {

// Palette slot 0 never receives an opaque colour, so each frame's control block can name it as the
// transparent one.
constexpr int kTransparentIndex = 0;
constexpr int kPaletteSize = 256;

// A pixel below half alpha becomes fully transparent; partial alpha is not blended.
bool isTransparent(QRgb pixel)
{
    return qAlpha(pixel) < 128;
}

// Keeps the high bits of each colour channel; alpha is dropped.
QRgb reduced(QRgb pixel, int droppedBits)
{
    // With droppedBits 2 the mask is 0xfc, and times 0x010101 it becomes 0xfcfcfc, so 0xff123457
    // reduces to 0x00103454 and the alpha byte is cleared.
    const QRgb channelMask = (0xffu << droppedBits) & 0xffu;
    return pixel & channelMask * 0x010101u;
}

// Drops low bits of every channel until the opaque colours of all frames fit the palette
// beside the transparent entry (one bit per channel always fits).
int droppedBitsToFit(const QList<QImage> &frames)
{
    for (int droppedBits = 0; droppedBits < 7; ++droppedBits) {
        QHash<QRgb, int> colours;
        for (const QImage &frame : frames) {
            for (int y = 0; y < frame.height(); ++y) {
                const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
                for (int x = 0; x < frame.width(); ++x) {
                    if (!isTransparent(line[x]))
                        colours.insert(reduced(line[x], droppedBits), 0);
                }
            }
        }
        // Fewer than 256 leaves room for slot 0, so at most 255 opaque colours take indexes 1 to
        // 255.
        if (colours.size() < kPaletteSize)
            return droppedBits;
    }
    return 7;
}

struct GifFileCloser {
    void operator()(GifFileType *file) const { EGifCloseFile(file, nullptr); }
};

} // namespace

bool GifEncoder::write(const QString &fileName, const QList<QImage> &sourceFrames, int frameDelayMs)
{
    if (sourceFrames.isEmpty()) {
        m_error = QStringLiteral("no frames");
        return false;
    }
    QList<QImage> frames;
    for (const QImage &frame : sourceFrames) {
        if (frame.size() != sourceFrames.first().size()) {
            m_error = QStringLiteral("frames differ in size");
            return false;
        }
        // ARGB32 lets each scan line be read as unpremultiplied QRgb values.
        frames.append(frame.convertToFormat(QImage::Format_ARGB32));
    }

    // Opaque colours of all frames, reduced to fit, numbered from 1 on.
    const int droppedBits = droppedBitsToFit(frames);
    QHash<QRgb, int> indexOf;
    std::vector<GifColorType> palette(kPaletteSize, GifColorType{0, 0, 0});
    std::vector<std::vector<GifByteType>> indexedFrames;
    for (const QImage &frame : frames) {
        std::vector<GifByteType> indexed(size_t(frame.width()) * size_t(frame.height()));
        for (int y = 0; y < frame.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                int index = kTransparentIndex;
                if (!isTransparent(line[x])) {
                    const QRgb colour = reduced(line[x], droppedBits);
                    index = indexOf.value(colour, -1);
                    if (index < 0) {
                        // New colours are numbered in first-seen order across all frames, starting
                        // at 1. The reduction matches the one droppedBitsToFit counted, so the
                        // index stays at or below 255.
                        index = int(indexOf.size()) + 1;
                        indexOf.insert(colour, index);
                        palette[size_t(index)] = GifColorType{GifByteType(qRed(colour)), GifByteType(qGreen(colour)),
                                                              GifByteType(qBlue(colour))};
                    }
                }
                indexed[size_t(y) * size_t(frame.width()) + size_t(x)] = GifByteType(index);
            }
        }
        indexedFrames.push_back(std::move(indexed));
    }

    int error = 0;
    std::unique_ptr<GifFileType, GifFileCloser> gif(
        EGifOpenFileName(fileName.toLocal8Bit().constData(), false, &error));
    if (!gif) {
        m_error = QString::fromUtf8(GifErrorString(error));
        return false;
    }
    std::unique_ptr<ColorMapObject, decltype(&GifFreeMapObject)> colourMap(
        GifMakeMapObject(kPaletteSize, palette.data()), &GifFreeMapObject);
    const int width = frames.first().width();
    const int height = frames.first().height();
    // GIF89 is needed because the loop and the per-frame transparency are extension blocks.
    EGifSetGifVersion(gif.get(), true);
    // The shared palette is the global colour map, so frames carry none of their own; background
    // index 0 is the transparent slot.
    bool ok = EGifPutScreenDesc(gif.get(), width, height, 8, 0, colourMap.get()) == GIF_OK;

    // Loop for ever.
    static const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block 1 carries a 16-bit little-endian loop count, and 0 means repeat for ever.
    static const GifByteType loopForever[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_OK
         && EGifPutExtensionBlock(gif.get(), sizeof netscape, netscape) == GIF_OK
         && EGifPutExtensionBlock(gif.get(), sizeof loopForever, loopForever) == GIF_OK
         && EGifPutExtensionTrailer(gif.get()) == GIF_OK;

    for (auto &indexed : indexedFrames) {
        GraphicsControlBlock control{};
        // Each frame is cleared to the background before the next is drawn, so transparent pixels
        // of a later frame do not show the earlier one.
        control.DisposalMode = DISPOSE_BACKGROUND;
        // The delay is in hundredths of a second: 500 ms becomes 50, and anything under 10 ms
        // becomes 0.
        control.DelayTime = frameDelayMs / 10;
        control.TransparentColor = kTransparentIndex;
        GifByteType extension[4];
        const size_t extensionSize = EGifGCBToExtension(&control, extension);
        ok = ok && EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(extensionSize), extension) == GIF_OK
             && EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) == GIF_OK;
        // Rows are written from the flat index buffer, width bytes at a time, and writing stops at
        // the first failure.
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif.get(), indexed.data() + size_t(y) * size_t(width), width) == GIF_OK;
    }
    if (!ok) {
        m_error = QString::fromUtf8(GifErrorString(gif->Error));
        return false;
    }
    // The closer frees the file on every early return; here it is released so the final close can
    // report its own error.
    GifFileType *file = gif.release();
    if (EGifCloseFile(file, &error) != GIF_OK) {
        m_error = QString::fromUtf8(GifErrorString(error));
        return false;
    }
    return true;
}
