// Makes one picture of the programs' resources from its SVG source(s):
//   vesk-artwork <output.png> <width>x<height> <source.svg>        renders the source
//   vesk-artwork <output.gif> <width>x<height> <frame.svg>...      an endless animation, one frame per source
//   vesk-artwork <output.svg> - <source.svg>                       checks the source and copies it
// A source that does not parse or renders nothing fails the build.

#include "gifencoder.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgRenderer>

#include <cstdio>
#include <optional>

namespace {

// Each animation frame shows for 500 ms, which the encoder writes as 50 hundredths.
constexpr int kAnimationFrameMs = 500;

// Prints the reason and returns 1, so main can pass it straight back as the exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "vesk-artwork: %s\n", qPrintable(message));
    return 1;
}

// True only when every pixel has alpha 0; a single faint pixel counts as drawn.
bool isBlank(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

std::optional<QImage> render(const QString &source, const QSize &size, QString *error)
{
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        *error = source + QStringLiteral(": not a valid SVG picture");
        return std::nullopt;
    }
    // Filled transparent first, so a picture that draws nothing stays all alpha 0 and isBlank
    // catches it.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The picture is stretched over the whole requested size, whatever its own aspect.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    if (isBlank(image)) {
        *error = source + QStringLiteral(": renders nothing");
        return std::nullopt;
    }
    return image;
}

std::optional<QSize> parseSize(const QString &text)
{
    // Both numbers must be positive with no leading zeros: 64x64 passes, while 0x64, 064x64 and
    // 64X64 fail.
    static const QRegularExpression pattern(QStringLiteral("^([1-9][0-9]*)x([1-9][0-9]*)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

int copySvg(const QString &output, const QString &source)
{
    QString error;
    QSvgRenderer renderer(source);
    // An SVG with no size of its own is refused, because the check below renders it at that size.
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return fail(source + QStringLiteral(": not a valid SVG picture"));
    // The picture is rendered only to prove that it parses and draws something; the file itself is
    // copied byte for byte.
    if (!render(source, renderer.defaultSize(), &error))
        return fail(error);
    QFile in(source);
    // QSaveFile replaces the output only on commit, so a failed write leaves any earlier file
    // untouched.
    QSaveFile out(output);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0
        || !out.commit())
        return fail(output + QStringLiteral(": cannot be written"));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The program name is dropped, so args holds the output, then the size, then the sources.
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3)
        return fail(QStringLiteral("usage: vesk-artwork <output> <width>x<height>|- <source.svg>..."));
    const QString output = args.at(0);
    const QStringList sources = args.mid(2);

    // SVG output is handled before the size is parsed, so its size argument may be "-" and is
    // never read.
    if (output.endsWith(QLatin1String(".svg"))) {
        if (sources.size() != 1)
            return fail(output + QStringLiteral(": an SVG picture has one source"));
        return copySvg(output, sources.first());
    }

    const std::optional<QSize> size = parseSize(args.at(1));
    if (!size)
        return fail(args.at(1) + QStringLiteral(": not a size like 64x64"));
    QList<QImage> frames;
    // Every source is rendered before the output type is checked, so a bad source fails even when
    // the extension is unknown.
    for (const QString &source : sources) {
        QString error;
        const std::optional<QImage> frame = render(source, *size, &error);
        if (!frame)
            return fail(error);
        frames.append(*frame);
    }

    if (output.endsWith(QLatin1String(".png"))) {
        if (frames.size() != 1)
            return fail(output + QStringLiteral(": a PNG picture has one source"));
        if (!frames.first().save(output, "PNG"))
            return fail(output + QStringLiteral(": cannot be written"));
        return 0;
    }
    if (output.endsWith(QLatin1String(".gif"))) {
        // A single frame is refused as an animation; it belongs in a PNG.
        if (frames.size() < 2)
            return fail(output + QStringLiteral(": an animation needs at least two frames"));
        GifEncoder encoder;
        if (!encoder.write(output, frames, kAnimationFrameMs))
            return fail(output + QStringLiteral(": ") + encoder.errorString());
        return 0;
    }
    return fail(output + QStringLiteral(": unknown picture type"));
}
