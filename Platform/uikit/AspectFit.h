#pragma once
// The screen's picture in a window of another shape: as large as fits,
// centred, its shape kept, with bars beside it (pillarbox) or above and
// below it (letterbox). The window's presentation draws it there and the
// window's input maps its points back through the same rectangle.
#include <algorithm>

namespace uikit
{
struct FittedRect
{
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
};

// The rectangle a picture of that size takes in an area of that size (the
// area's own units, origin at a corner); empty for an empty picture or area.
inline FittedRect FitInside(double pictureWidth, double pictureHeight, double areaWidth, double areaHeight)
{
    FittedRect r;
    if (pictureWidth <= 0.0 || pictureHeight <= 0.0 || areaWidth <= 0.0 || areaHeight <= 0.0)
        return r;
    const double scale = std::min(areaWidth / pictureWidth, areaHeight / pictureHeight);
    r.width = pictureWidth * scale;
    r.height = pictureHeight * scale;
    r.x = (areaWidth - r.width) / 2.0;
    r.y = (areaHeight - r.height) / 2.0;
    return r;
}

// A point of the area as a point of the picture (in its own size), kept to
// the picture's edges; false when the point lies on a bar (or nothing fits).
inline bool AreaToPicture(double x, double y, double pictureWidth, double pictureHeight, double areaWidth,
                          double areaHeight, double& outX, double& outY)
{
    const FittedRect r = FitInside(pictureWidth, pictureHeight, areaWidth, areaHeight);
    if (r.width <= 0.0 || r.height <= 0.0)
    {
        outX = outY = 0.0;
        return false;
    }
    const double px = (x - r.x) * pictureWidth / r.width, py = (y - r.y) * pictureHeight / r.height;
    outX = std::clamp(px, 0.0, pictureWidth);
    outY = std::clamp(py, 0.0, pictureHeight);
    return px >= 0.0 && py >= 0.0 && px <= pictureWidth && py <= pictureHeight;
}
} // namespace uikit
