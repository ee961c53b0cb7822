/*
 * Computes WCAG relative luminance from linearised sRGB channels and turns two luminances into a
 * contrast ratio.
 */
#include "colourcontrast.h"

#include <algorithm>
#include <cmath>

namespace colourcontrast {

namespace {

double linear(double channel)
{
    // Undoes the sRGB curve: 0.5 gives ((0.5 + 0.055) / 1.055)^2.4, about 0.214.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(const QColor &colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double ratio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter: white and
    // black give 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace colourcontrast
