#pragma once

#include <QByteArray>
#include <QMetaType>

// One HDMI input's display: the display's unique id text, then its manufacturer
// (three-letter id, or "XX" when unknown). In a list, index = HDMI port - 1.
struct st_edidDetail {
    QByteArray edid;
    QByteArray manufacturer;

    friend bool operator==(const st_edidDetail &a, const st_edidDetail &b)
    {
        return a.edid == b.edid && a.manufacturer == b.manufacturer;
    }
};

Q_DECLARE_METATYPE(st_edidDetail)
