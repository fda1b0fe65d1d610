#pragma once

#include "editing/tools/shapetool.h"

/**
 * Rotation by a drawn line: the user draws a line along what should be
 * level (a horizon), and submit turns the photo so that it becomes
 * horizontal, with white corners.
 */
class TStraightenLineTool : public TShapeTool
{
    Q_OBJECT
public:
    explicit TStraightenLineTool(QObject *parent = nullptr);

    void apply(TImageAdjust &engine, TEditedImage &image) override;
};
