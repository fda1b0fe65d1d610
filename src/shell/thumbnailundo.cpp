/*
 * Keeps the thumbnail list's undo history on a QUndoStack. record takes the list's state before
 * and after running a change, then pushes a ListChange holding both states. Undo and redo later
 * hand one of those states to TThumbnailList::restore and emit restored. A call to record made
 * from inside a change runs without a step of its own.
 */
#include "shell/thumbnailundo.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

class ListChange : public QUndoCommand
{
public:
    ListChange(TThumbnailUndo *owner, TThumbnailList *list, const QString &text, TThumbnailListState before,
        TThumbnailListState after)
        : QUndoCommand(text), m_owner(owner), m_list(list), m_before(std::move(before)), m_after(std::move(after))
    { }

    void undo() override { put(m_before); }

    void redo() override
    {
        // The change was made before the step was pushed.
        if (m_first) {
            // QUndoStack::push calls redo at once, but the list already holds the after state, so
            // that first call does nothing.
            m_first = false;
            return;
        }
        put(m_after);
    }

private:
    void put(const TThumbnailListState &state)
    {
        m_list->restore(state);
        Q_EMIT m_owner->restored();
    }

    TThumbnailUndo *m_owner;
    TThumbnailList *m_list;
    TThumbnailListState m_before;
    TThumbnailListState m_after;
    bool m_first = true;
};

} // namespace

TThumbnailUndo::TThumbnailUndo(TThumbnailList *list, QObject *parent)
    : QObject(parent), m_list(list), m_stack(new QUndoStack(this))
{ }

bool TThumbnailUndo::record(const QString &text, const std::function<void()> &change)
{
    // A change made of smaller recorded changes is one step.
    if (m_recording) {
        change();
        return true;
    }
    m_recording = true;
    TThumbnailListState before = m_list->state();
    change();
    m_recording = false;
    TThumbnailListState after = m_list->state();
    // Only the entries are compared: a change that leaves them equal pushes no step and returns
    // false.
    if (before.entries == after.entries)
        return false;
    m_stack->push(new ListChange(this, m_list, text, std::move(before), std::move(after)));
    return true;
}

bool TThumbnailUndo::isClean() const
{
    return m_stack->isClean();
}

void TThumbnailUndo::setClean()
{
    m_stack->setClean();
}

void TThumbnailUndo::clear()
{
    m_stack->clear();
}
