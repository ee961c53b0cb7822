#pragma once

#include <QColor>
#include <QString>

// The colours of the page's links and the pictures of its players.
namespace failoverpage {

inline const QColor standbyLinkColour{71, 91, 108};
inline const QColor inactiveLinkColour{255, 0, 0};
inline const QColor failoverLinkColour{243, 213, 78};
inline const QColor primaryLinkColour{0, 174, 239};

inline const QString inactiveDevicePicture = QStringLiteral(":/resources/vesk-images/VYX/VYX40QRM-gray.png");
inline const QString activeDevicePicture = QStringLiteral(":/resources/vesk-images/VYX/VYX40QRM-darkGray-green2.png");

} // namespace failoverpage
