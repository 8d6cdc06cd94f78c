#pragma once

#include <QImage>
#include <QRect>

// The bounding box, in device pixels, of what was drawn over the picture inside an area.
inline QRect inkBox(const QImage &shot, const QImage &picture, const QRect &area)
{
    QRect box;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (shot.pixel(x, y) != picture.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}
