#include "shell/listhistory.h"

#include "project/wallpaper.h"
#include "shell/thumbnaillist.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace {

class ListChange : public QUndoCommand
{
public:
    ListChange(TListHistory *owner, const QString &text, TPhotoListState before, TPhotoListState after)
        : QUndoCommand(text), m_owner(owner), m_before(std::move(before)), m_after(std::move(after))
    { }

    void undo() override { put(m_before); }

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
    void put(const TPhotoListState &state)
    {
        m_owner->restore(state);
        Q_EMIT m_owner->restored();
    }

    TListHistory *m_owner;
    TPhotoListState m_before;
    TPhotoListState m_after;
    bool m_first = true;
};

} // namespace

TListHistory::TListHistory(TWallpaper *wallpaper, TThumbnailList *view, QObject *parent)
    : QObject(parent), m_wallpaper(wallpaper), m_view(view), m_stack(new QUndoStack(this))
{ }

TPhotoListState TListHistory::state() const
{
    return { m_wallpaper->photos(), m_view->selectedIndicesInOrder() };
}

void TListHistory::restore(const TPhotoListState &state)
{
    m_wallpaper->setPhotos(state.photos);
    m_view->selectInOrder(state.selection);
}

bool TListHistory::record(const QString &text, const std::function<void()> &change)
{
    // A change made of smaller recorded changes is one step.
    if (m_recording) {
        change();
        return true;
    }
    m_recording = true;
    TPhotoListState before = state();
    change();
    m_recording = false;
    TPhotoListState after = state();
    if (before.photos == after.photos)
        return false;
    m_stack->push(new ListChange(this, text, std::move(before), std::move(after)));
    return true;
}

bool TListHistory::isClean() const
{
    return m_stack->isClean();
}

void TListHistory::setClean()
{
    m_stack->setClean();
}

void TListHistory::clear()
{
    m_stack->clear();
}
