#pragma once

#include "widgets/imageviewtool.h"

#include <QPoint>

class EditedImage;
class ImageAdjust;

/**
 * An edit that needs input on the photo before it can be applied: the
 * editor opens it as the tool of its image view, the user draws, selects or
 * picks a value while the tool shows what it will do, and the edit ends by
 * submit (apply(): one step) or cancel (discard(): the photo as it was).
 *
 * The tool calls the engine only from begin(), apply(), discard() and the
 * calls of its own kind that the editor makes between its busy marks; it
 * never decides about the window's state.
 */
class EditTool : public ImageViewTool
{
    Q_OBJECT
public:
    using ImageViewTool::ImageViewTool;

    /** Opens the edit on the shown photo; nothing by default. */
    virtual void begin(ImageAdjust &engine, EditedImage &image);
    /** True when apply() has something to apply. */
    virtual bool canSubmit() const = 0;
    /** Applies the edit through the engine: one step. Failures are raised. */
    virtual void apply(ImageAdjust &engine, EditedImage &image) = 0;
    /** Undoes what the open edit showed (a preview); nothing by default. */
    virtual void discard(ImageAdjust &engine, EditedImage &image);

    /**
     * The two points the position bar shows and moves, in image pixels: a
     * line's start and end as drawn, a box's top-left and bottom-right
     * pixel. False when the tool has no shape to move.
     */
    virtual bool corners(QPoint *p1, QPoint *p2) const;
    /** Moves them as typed into the position bar; false (nothing changes) without a shape. */
    virtual bool setCorners(const QPoint &p1, const QPoint &p2);

    /** Esc released on the view asks to cancel the edit. */
    bool keyRelease(QKeyEvent *event) override;

Q_SIGNALS:
    /** canSubmit() changed. */
    void canSubmitChanged(bool canSubmit);
    /** The user drew, picked or let go of a shape or an area: the position bar shows these points. */
    void cornersPicked(const QPoint &p1, const QPoint &p2);
    /** The user left no area: the position bar shows nothing. */
    void cornersDropped();
    /** A key on the view asks to submit the edit. */
    void submitRequested();
    /** A key on the view asks to cancel the edit. */
    void cancelRequested();
};
