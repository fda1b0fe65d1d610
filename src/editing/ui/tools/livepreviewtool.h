#pragma once

#include "editing/ui/tools/edittool.h"

#include <QElapsedTimer>
#include <optional>

class QTimer;
struct ParamEdit;

/**
 * An edit with one parameter and a live preview, for any edit of the
 * catalogue's paramEdits() (black and white by a threshold is one): while
 * it is open the photo shows the edit at the value chosen, and submit
 * writes what that value gives as one step.
 *
 * The preview is debounced: it is due only once the value has stayed put
 * for half a second, checked every 100 ms, so dragging a track bar does not
 * start an edit per pixel of movement. Each preview starts again from the
 * newest saved version, so values never compound; cancel shows that
 * version again.
 */
class LivePreviewTool : public EditTool
{
    Q_OBJECT
public:
    LivePreviewTool(const ParamEdit &edit, QObject *parent = nullptr);
    ~LivePreviewTool() override;

    const ParamEdit &edit() const { return m_edit; }

    /** The value previewed and submitted: any whole number (the edit decides what it means). */
    int value() const { return m_value; }
    /** Takes a value; its preview follows once it has rested. */
    void setValue(int value);
    /** The value whose preview is shown; none before the first. */
    std::optional<int> previewed() const { return m_previewed; }
    /** The timer that checks for a due preview ("tmr" + the edit's short name). */
    QTimer *timer() const { return m_timer; }

    /** Opens the photo's history frame; the first preview is due half a second later. */
    void begin(ImageAdjust &engine, EditedImage &image) override;
    bool canSubmit() const override { return true; }
    /** Writes the photo at value() as one step, previewing it first when another value is shown. */
    void apply(ImageAdjust &engine, EditedImage &image) override;
    /** Shows the newest version again; a frame opened for nothing closes. */
    void discard(ImageAdjust &engine, EditedImage &image) override;
    /** Shows the preview at value() (the call a due preview asks for). */
    void preview(ImageAdjust &engine, EditedImage &image);
    /** A preview that could not run now is due again after the delay. */
    void previewLater();

    void clearDrawing() override;

Q_SIGNALS:
    /** The value has rested: its preview is due (the owner runs preview()). */
    void previewDue(int value);

private:
    void tick();
    void stamp();

    const ParamEdit &m_edit;
    QTimer *m_timer;
    QElapsedTimer m_clock;
    /** When the value last changed without a preview since (ms of m_clock, + 1), 0 for none. */
    qint64 m_changed = 0;
    int m_value = 0;
    std::optional<int> m_previewed;
};
