#pragma once

#include "editing/ui/tools/shapetool.h"

#include <QSize>

/**
 * Crop by a drawn box: the user draws a box, adjusts it, and submit keeps
 * the photo's pixels inside it (both corners included). The part of the
 * photo that goes is shaded.
 */
class CropBoxTool : public ShapeTool
{
    Q_OBJECT
public:
    explicit CropBoxTool(QObject *parent = nullptr);

    /**
     * Replaces the box by the largest box of screen's shape that the photo
     * holds, centred: the part a phone of that screen shows at its middle
     * page when the photo is cropped to it.
     */
    void fitScreenShape(const QSize &screen);

    void apply(ImageAdjust &engine, EditedImage &image) override;
    void paint(QPainter &painter) override;
};
