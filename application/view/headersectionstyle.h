#pragma once

#include <QPalette>
#include <QProxyStyle>

#include <deque>

namespace view {

// Draws a header's sections with the base style, handing it one palette object for each set
// of colours. A style sheet builds a new palette for a section at every paint, and the base
// style caches the picture of a section under its palette's identity: every paint of the
// header would cache new pictures, never finding the old ones, until the pixmap cache is
// full (10 MiB by default) and evicts what other widgets cached.
class HeaderSectionStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;

private:
    template <typename Option>
    void drawSection(Option section, QPainter *painter, const QWidget *widget) const;
    const QPalette &known(const QPalette &palette) const;

    // The palettes of the sections drawn so far, newest last: one per look of a section.
    mutable std::deque<QPalette> palettes;
};

} // namespace view
