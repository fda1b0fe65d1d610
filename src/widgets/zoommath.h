#pragma once

#include "util/paths.h"

#include <QString>

#include <cmath>

/*
 * The user speaks of physical zoom p: at p = 100 one inch of the photo,
 * measured at the photo's own resolution, covers one inch of the screen.
 * ImageView speaks of view zoom z: at z = 100 one image pixel covers one
 * screen pixel. These helpers convert between the two and hold the zoom
 * step rule shared by the preview and the photo editor.
 */
namespace ZoomMath {

/** The resolution assumed when an image or a screen reports none that is usable. */
constexpr double kDefaultDpi = 96;

/** A resolution that can be divided by: kDefaultDpi for zero, negative or NaN. */
inline double usableDpi(double dpi)
{
    return dpi > 0 && std::isfinite(dpi) ? dpi : kDefaultDpi;
}

/** z = p × PPI ÷ DPI. */
inline double physicalToViewZoom(double physical, double imageDpi, double screenPpi)
{
    return physical * usableDpi(screenPpi) / usableDpi(imageDpi);
}

/** p = z × DPI ÷ PPI. */
inline double viewToPhysicalZoom(double viewZoom, double imageDpi, double screenPpi)
{
    return viewZoom * usableDpi(imageDpi) / usableDpi(screenPpi);
}

/**
 * One zoom step of physicalStep physical percent (negative to zoom out),
 * added to the view zoom: z + step × PPI ÷ DPI. A result of 0 or less is
 * refused: the unchanged viewZoom comes back, so zooming out stops at the
 * last positive step.
 */
inline double steppedViewZoom(double viewZoom, double physicalStep, double imageDpi, double screenPpi)
{
    const double next = viewZoom + physicalToViewZoom(physicalStep, imageDpi, screenPpi);
    return next > 0 && std::isfinite(next) ? next : viewZoom;
}

/** The zoom label: the whole part of p and "%"; 33.9 shows "33%". */
inline QString zoomLabelText(double physical)
{
    return floatToFixedText(1, 0, physical) + QLatin1Char('%');
}

} // namespace ZoomMath
