#pragma once

#include "shell/thumbnaillist.h"

#include <QObject>

#include <functional>

class QUndoStack;

/**
 * The history of the thumbnail list: adding, removing, clearing and moving
 * photos can be undone and redone. Each step keeps the list as it was before
 * and after the change (thumbnail pictures are shared, not copied). This is
 * the list's history only; the photos' own edits keep theirs on disk.
 */
class TThumbnailUndo : public QObject
{
    Q_OBJECT
public:
    TThumbnailUndo(TThumbnailList *list, QObject *parent = nullptr);

    /**
     * Runs change on the list and keeps it as one step named text. A change
     * that leaves the list as it was adds no step. Returns true when the list changed.
     */
    bool record(const QString &text, const std::function<void()> &change);

    QUndoStack *stack() const { return m_stack; }
    /** True when the list is as it was when last marked clean (saved, loaded, new). */
    bool isClean() const;
    /** Marks the list as saved. */
    void setClean();
    /** Forgets every step: a new or loaded wallpaper starts its own history. */
    void clear();

Q_SIGNALS:
    /** Undo or redo put another state into the list. */
    void restored();

private:
    TThumbnailList *m_list;
    QUndoStack *m_stack;
    bool m_recording = false;
};
