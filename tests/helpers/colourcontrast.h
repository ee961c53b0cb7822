#pragma once

#include <QColor>

// Contrast as the Web Content Accessibility Guidelines measure it: 4.5:1 for text, 3:1 for
// a focus mark against what was there before.
namespace colourcontrast {

// The relative luminance of an sRGB colour, 0 (black) to 1 (white).
double luminance(const QColor &colour);
// The contrast ratio of two colours, 1 (the same) to 21 (black and white).
double ratio(const QColor &first, const QColor &second);

} // namespace colourcontrast
