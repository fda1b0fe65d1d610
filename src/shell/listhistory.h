#pragma once

#include "project/imageinfo.h"

#include <QList>
#include <QObject>

#include <functional>

class QUndoStack;
class ThumbnailList;
class Wallpaper;

/** The wallpaper's photos and the list's selection (rows, in the order they were selected). */
struct PhotoListState
{
    ImageInfoList photos;
    QList<int> selection;
};

/**
 * The history of the wallpaper's photo list: adding, removing, clearing and
 * moving photos can be undone and redone. Each step keeps the model's photo
 * list and the view's selection as they were before and after the change.
 * This is the list's history only; the photos' own edits keep theirs on
 * disk.
 */
class ListHistory : public QObject
{
    Q_OBJECT
public:
    ListHistory(Wallpaper *wallpaper, ThumbnailList *view, QObject *parent = nullptr);

    /**
     * Runs change (which changes the model and may select in the view) and
     * keeps it as one step named text. A change that leaves the photos as
     * they were adds no step. Returns true when the photos changed.
     */
    bool record(const QString &text, const std::function<void()> &change);

    QUndoStack *stack() const { return m_stack; }
    /** True when the list is as it was when last marked clean (saved, loaded, new). */
    bool isClean() const;
    /** Marks the list as saved. */
    void setClean();
    /** Forgets every step: a new or loaded wallpaper starts its own history. */
    void clear();

    /** The photos and the selection now. */
    PhotoListState state() const;
    /** Puts back a state taken with state(). */
    void restore(const PhotoListState &state);

Q_SIGNALS:
    /** Undo or redo put another state into the list. */
    void restored();

private:
    Wallpaper *m_wallpaper;
    ThumbnailList *m_view;
    QUndoStack *m_stack;
    bool m_recording = false;
};
