#pragma once

#include "editing/ui/tools/shapetool.h"

/**
 * Rotation by a drawn line: the user draws a line along what should be
 * level (a horizon), and submit turns the photo so that it becomes
 * horizontal: cropped to the largest part of its own shape that the turn
 * leaves whole, or whole with white corners.
 */
class StraightenLineTool : public ShapeTool
{
    Q_OBJECT
public:
    explicit StraightenLineTool(QObject *parent = nullptr);

    void apply(ImageAdjust &engine, EditedImage &image) override;
    /** Whether apply() crops the white corners away; on unless set. */
    void setCropsCorners(bool crop) { m_cropsCorners = crop; }
    bool cropsCorners() const { return m_cropsCorners; }

private:
    bool m_cropsCorners = true;
};
