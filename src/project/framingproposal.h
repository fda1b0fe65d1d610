#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>

/**
 * What a photo shows that its framing should keep on the screen: the faces
 * found in it and its most salient region, as fractions of the photo's
 * sides (the photo as stored, turned by its orientation). Empty: nothing
 * was found.
 */
struct PhotoSubjects
{
    QList<QRectF> faces;
    /** An empty rectangle: none. */
    QRectF salient;

    bool isEmpty() const { return faces.isEmpty() && salient.isEmpty(); }
    bool operator==(const PhotoSubjects &other) const { return faces == other.faces && salient == other.salient; }
};

/**
 * The focus (fractions of the photo's sides, as PhotoFraming keeps it) that
 * keeps a photo's subjects on a screen it fills: the middle of all faces
 * where they fit together into what the screen shows of the photo, else
 * the middle of the largest face, else of the salient region, else the
 * middle of the photo. Rectangles are clipped to the photo first, and ones
 * with nothing left are ignored.
 */
QPointF proposedFocus(const QSize &photo, const PhotoSubjects &subjects, const QSize &screen);
