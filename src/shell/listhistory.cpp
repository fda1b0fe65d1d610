/*
 * Keeps an undo history for the photo list on a Qt undo stack. record takes a snapshot of the
 * wallpaper's photos and the view's selection, runs the change, and takes a second snapshot. It
 * pushes a ListChange holding both snapshots only when the photos differ. Undo and redo put a
 * snapshot back through restore and then emit restored. A record call made while another is
 * running just runs its change, so only the outermost call adds a step.
 */
#include "shell/listhistory.h"

#include "project/wallpaper.h"
#include "shell/thumbnaillist.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

class ListChange : public QUndoCommand
{
public:
    ListChange(ListHistory *owner, const QString &text, PhotoListState before, PhotoListState after)
        : QUndoCommand(text), m_owner(owner), m_before(std::move(before)), m_after(std::move(after))
    { }

    void undo() override { put(m_before); }

    // QUndoStack::push calls redo at once, so the first call only clears m_first; each later redo
    // puts m_after back.
    void redo() override
    {
        // The change was made before the step was pushed.
        if (m_first) {
            m_first = false;
            return;
        }
        put(m_after);
    }

private:
    void put(const PhotoListState &state)
    {
        // The model is set first and the selection second, because the selection's rows refer to
        // the restored photo list.
        m_owner->restore(state);
        Q_EMIT m_owner->restored();
    }

    ListHistory *m_owner;
    PhotoListState m_before;
    PhotoListState m_after;
    bool m_first = true;
};

} // namespace

ListHistory::ListHistory(Wallpaper *wallpaper, ThumbnailList *view, QObject *parent)
    : QObject(parent), m_wallpaper(wallpaper), m_view(view), m_stack(new QUndoStack(this))
{ }

PhotoListState ListHistory::state() const
{
    return { m_wallpaper->photos(), m_view->selectedIndicesInOrder() };
}

void ListHistory::restore(const PhotoListState &state)
{
    m_wallpaper->setPhotos(state.photos);
    m_view->selectInOrder(state.selection);
}

bool ListHistory::record(const QString &text, const std::function<void()> &change)
{
    // A change made of smaller recorded changes is one step.
    if (m_recording) {
        change();
        return true;
    }
    m_recording = true;
    PhotoListState before = state();
    change();
    m_recording = false;
    PhotoListState after = state();
    // Only the photos are compared, so a change that only moves the selection adds no step and
    // returns false.
    if (before.photos == after.photos)
        return false;
    // The stack owns the pushed command from here on.
    m_stack->push(new ListChange(this, text, std::move(before), std::move(after)));
    return true;
}

bool ListHistory::isClean() const
{
    return m_stack->isClean();
}

void ListHistory::setClean()
{
    m_stack->setClean();
}

void ListHistory::clear()
{
    m_stack->clear();
}
