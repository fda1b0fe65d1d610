#include "project/framingproposal.h"

#include "project/wallpapergeometry.h"

#include <algorithm>
#include <cmath>

namespace {

const QRectF kWholePhoto(0, 0, 1, 1);

// A rectangle of the photo in fractions, or an empty one when it lies
// outside the photo or is no rectangle at all (NaN sides compare false).
QRectF clipped(const QRectF &area)
{
    const QRectF normal = area.normalized();
    const bool finite = std::isfinite(normal.x()) && std::isfinite(normal.y()) && std::isfinite(normal.width())
        && std::isfinite(normal.height());
    if (!finite || !(normal.width() > 0 && normal.height() > 0))
        return {};
    return normal.intersected(kWholePhoto);
}

} // namespace

QPointF proposedFocus(const QSize &photo, const PhotoSubjects &subjects, const QSize &screen)
{
    const QPointF middle(0.5, 0.5);
    QList<QRectF> faces;
    for (const QRectF &face : subjects.faces) {
        const QRectF inside = clipped(face);
        if (!inside.isEmpty())
            faces << inside;
    }
    if (!faces.isEmpty()) {
        const WallpaperGeometry geometry = computeWallpaperGeometry(photo, screen);
        QRectF all;
        for (const QRectF &face : faces)
            all = all.united(face);
        // What the middle page shows, as fractions of the photo: the screen
        // centres on the focus as far as the photo allows, so a group no
        // larger than that is shown whole around its middle.
        const QRectF shown = geometry.visibleRect(0.5);
        const QSizeF converted(geometry.converted);
        const bool fits = !converted.isEmpty() && all.width() * converted.width() <= shown.width() + 1e-6
            && all.height() * converted.height() <= shown.height() + 1e-6;
        if (fits)
            return all.center();
        const auto area = [](const QRectF &r) { return r.width() * r.height(); };
        return std::max_element(faces.cbegin(), faces.cend(), [&](const QRectF &a, const QRectF &b) {
            return area(a) < area(b);
        })->center();
    }
    const QRectF salient = clipped(subjects.salient);
    return salient.isEmpty() ? middle : salient.center();
}
