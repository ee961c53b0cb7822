#include "headersectionstyle.h"

#include <QStyleOptionHeaderV2>

#include <algorithm>

namespace view {

namespace {

// A section looks one way or another (enabled, disabled, active, inactive...): a few.
constexpr std::size_t paletteLimit = 8;

} // namespace

void HeaderSectionStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                     const QWidget *widget) const
{
    // A style sheet hands on the section as the first version of the header option.
    if (element == CE_HeaderSection) {
        if (const auto *header = qstyleoption_cast<const QStyleOptionHeaderV2 *>(option)) {
            drawSection(QStyleOptionHeaderV2(*header), painter, widget);
            return;
        }
        if (const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option)) {
            drawSection(QStyleOptionHeader(*header), painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

template <typename Option>
void HeaderSectionStyle::drawSection(Option section, QPainter *painter, const QWidget *widget) const
{
    section.palette = known(section.palette);
    QProxyStyle::drawControl(CE_HeaderSection, &section, painter, widget);
}

const QPalette &HeaderSectionStyle::known(const QPalette &palette) const
{
    const auto found = std::find(palettes.cbegin(), palettes.cend(), palette);
    if (found != palettes.cend())
        return *found;
    if (palettes.size() == paletteLimit)
        palettes.pop_front();
    palettes.push_back(palette);
    return palettes.back();
}

} // namespace view
