/*
 * Carries out the edits of the wallpaper's photo list that the window offers: adding from files or
 * a folder, removing, clearing, moving, framing and swapping a photo's file. Each edit builds the
 * new ImageInfoList and passes record a label and a change that sets it on the wallpaper and
 * selects rows in the thumbnail list. record gives both to the ListHistory and emits changed.
 * ListHistory's restored signal and the list's userSelected and moveRequested signals also lead
 * here. The m_adding flag, announced by addingChanged, spans one addPhotos so that photos handed
 * in meanwhile are dropped.
 */
#include "shell/listcommands.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpaper.h"
#include "shell/imagesources.h"
#include "shell/listhistory.h"
#include "shell/thumbnaillist.h"
#include "util/imageio.h"
#include "widgets/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>

#include <algorithm>

namespace {

QString photoKey(const QString &path)
{
    // The same file reached another way (a link, "..") is the same photo.
    const QFileInfo info(path);
    // canonicalFilePath is empty for a file that is not there; then the cleaned absolute path
    // stands in, so "/p/../p/a.jpg" still matches "/p/a.jpg".
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// The rows of the selection in list order.
QList<int> sortedRows(QList<int> rows)
{
    // The list gives rows in the order they were selected, while several moves need them top down.
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

ListCommands::ListCommands(QWidget *window, Wallpaper *wallpaper, ThumbnailList *list)
    : QObject(window)
    , m_window(window)
    , m_wallpaper(wallpaper)
    , m_list(list)
    , m_history(new ListHistory(wallpaper, list, this))
{
    connect(m_history, &ListHistory::restored, this, &ListCommands::changed);
    connect(m_list, &ThumbnailList::userSelected, this, &ListCommands::changed);
    connect(m_list, &ThumbnailList::moveRequested, this, &ListCommands::moveSelectionTo);
}

void ListCommands::record(const QString &text, const std::function<void()> &change)
{
    m_history->record(text, change);
    Q_EMIT changed();
}

void ListCommands::insertImages(const QStringList &paths, int row, int backupsLeftOut)
{
    if (m_adding)
        return;
    QSet<QString> present;
    for (const QString &path : m_wallpaper->photos().imagePaths())
        present.insert(photoKey(path));
    QStringList fresh;
    int repeats = 0;
    // present grows as paths are taken, so when a path appears twice in paths its second copy
    // counts as a repeat.
    for (const QString &path : paths) {
        const QString key = photoKey(path);
        if (present.contains(key)) {
            ++repeats;
            continue;
        }
        present.insert(key);
        fresh << path;
    }
    ImageInfoList entries;
    for (const QString &path : fresh)
        entries.addImage(path);
    // added counts only the fresh paths that also pass looksLikePhoto.
    const int added = addPhotos(entries, row);

    QStringList leftOut;
    if (repeats > 0)
        leftOut << msg(MessageId::LeftOutAlreadyInWallpaper, { repeats });
    if (backupsLeftOut > 0)
        leftOut << msg(MessageId::LeftOutEditorBackups, { backupsLeftOut });
    // With nothing left out there is no summary, since addPhotos has already cleared the status
    // line.
    if (leftOut.isEmpty())
        return;
    Q_EMIT statusText(msg(MessageId::PhotosAddedLeftOut, { added, leftOut.join(QStringLiteral(", ")) }));
    // A message box appears only when every path given was already in the wallpaper.
    if (fresh.isEmpty() && repeats > 0)
        MessageBox::information(m_window, msg(MessageId::PhotosAlreadyInWallpaper, { repeats }));
}

void ListCommands::loadImages(const ImageInfoList &photos)
{
    if (!m_adding)
        addPhotos(photos, -1);
}

int ListCommands::addPhotos(const ImageInfoList &entries, int row)
{
    if (entries.imageCount() == 0 || m_adding)
        return 0;
    m_adding = true;
    Q_EMIT addingChanged(true);

    // Only the first bytes of each photo are read here; the thumbnails are
    // read afterwards on threads of their own while the window is used.
    QStringList skipped;
    ImageInfoList readable;
    for (int i = 0; i < entries.imageCount(); ++i) {
        QString error;
        if (looksLikePhoto(entries.getImage(i).resourceImage(), &error))
            readable.addImage(entries.getImage(i));
        else
            skipped << error;
    }
    const int added = readable.imageCount();
    const ImageInfoList &before = m_wallpaper->photos();
    // A negative or too large row appends. Example: with 5 photos, row 2 and 3 readable, the new
    // rows 0-1 are old, 2-4 are new and 5-7 are old, and row 4 is selected.
    const int at = row < 0 ? before.imageCount() : qMin(row, before.imageCount());
    ImageInfoList photos;
    for (int i = 0; i < at; ++i)
        photos.addImage(before.getImage(i));
    for (int i = 0; i < readable.imageCount(); ++i)
        photos.addImage(readable.getImage(i));
    for (int i = at; i < before.imageCount(); ++i)
        photos.addImage(before.getImage(i));
    if (added > 0) {
        // Nothing is recorded when no photo was readable, so the history gets no empty step.
        record(msg(MessageId::UndoAddPhotos, { added }), [this, &photos, at, added] {
            m_wallpaper->setPhotos(photos);
            // The last photo added is the one selected and shown.
            m_list->selectOnly(at + added - 1);
        });
    }
    Q_EMIT statusText(QString());
    // The flag is cleared before the report below runs its own event loop.
    m_adding = false;
    Q_EMIT addingChanged(false);

    if (added > 0)
        Q_EMIT photosAdded();
    Q_EMIT changed();
    if (!skipped.isEmpty()) {
        QMessageBox report(QMessageBox::Warning, QApplication::applicationName(),
            msg(MessageId::PhotosNotAdded, { int(skipped.size()) }), QMessageBox::Ok, m_window);
        report.setInformativeText(msg(MessageId::PhotoFormatsRead));
        report.setDetailedText(skipped.join(QLatin1Char('\n')));
        report.exec();
    }
    return added;
}

void ListCommands::addFiles()
{
    ImageFromFile source;
    appendImages(source.loadImages(m_window));
}

void ListCommands::addFolder()
{
    ImageFromFolder source;
    const QStringList photos = source.loadImages(m_window);
    insertImages(photos, -1, source.backupsLeftOut());
}

void ListCommands::removeSelected()
{
    const QList<int> selected = m_list->selectedIndicesInOrder();
    if (selected.isEmpty())
        return;
    // No question first: Undo puts the photos back as they were.
    // The photo that takes the place of the first removed one is selected
    // and shown, so the preview never keeps a photo that left the list.
    const QList<int> rows = sortedRows(selected);
    record(msg(MessageId::UndoRemovePhotos, { int(rows.size()) }), [this, &rows] {
        ImageInfoList photos = m_wallpaper->photos();
        // Rows go from the back, so each removal leaves the lower rows where they were. Example:
        // rows 1 and 3 of 5 go as 3, then 1; 3 photos remain and row 1 is selected. Removing rows
        // 3 and 4 selects row 2.
        for (auto row = rows.crbegin(); row != rows.crend(); ++row)
            photos.removeImage(*row);
        m_wallpaper->setPhotos(photos);
        m_list->selectOnly(qMin(rows.first(), m_list->count() - 1));
    });
}

void ListCommands::clear()
{
    if (m_wallpaper->photoCount() == 0)
        return;
    // No question first: Undo puts the photos back as they were.
    record(msg(MessageId::UndoClearPhotos), [this] { m_wallpaper->setPhotos({}); });
}

void ListCommands::reorder(const QList<int> &order)
{
    // order[i] is the old row that goes to row i, and newRow is its inverse, so the selection
    // follows its photos. Example: order 2,0,1 gives newRow 1,2,0, and a selected old row 2
    // becomes row 0.
    const ImageInfoList &before = m_wallpaper->photos();
    ImageInfoList photos;
    QList<int> newRow(order.size());
    for (int i = 0; i < order.size(); ++i) {
        photos.addImage(before.getImage(order.at(i)));
        newRow[order.at(i)] = i;
    }
    QList<int> selection;
    for (int row : m_list->selectedIndicesInOrder())
        selection << newRow.value(row);
    record(msg(MessageId::UndoMovePhotos), [this, &photos, &selection] {
        m_wallpaper->setPhotos(photos);
        m_list->selectInOrder(selection);
    });
}

void ListCommands::moveUp()
{
    const QList<int> selected = m_list->selectedIndicesInOrder();
    QList<int> order;
    for (int i = 0; i < m_list->count(); ++i)
        order << i;
    // Top down: a photo moves past the one above unless that one is selected
    // and could not move itself.
    int blocked = -1;
    for (int row : sortedRows(selected)) {
        // Example: with rows 0, 1 and 3 selected, 0 and 1 cannot move and block each other, while
        // row 3 swaps with 2.
        if (row - 1 > blocked)
            order.swapItemsAt(row, row - 1);
        else
            blocked = row;
    }
    reorder(order);
}

void ListCommands::moveDown()
{
    const QList<int> selected = m_list->selectedIndicesInOrder();
    QList<int> order;
    for (int i = 0; i < m_list->count(); ++i)
        order << i;
    int blocked = m_list->count();
    const QList<int> rows = sortedRows(selected);
    // This mirrors moveUp: it goes bottom up, with blocked starting past the last row.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        if (*row + 1 < blocked)
            order.swapItemsAt(*row, *row + 1);
        else
            blocked = *row;
    }
    reorder(order);
}

void ListCommands::moveFirst()
{
    const QList<int> selected = m_list->selectedIndicesInOrder();
    // The selected photos lead in the order they were selected, followed by the rest in list
    // order.
    QList<int> order = selected;
    for (int i = 0; i < m_list->count(); ++i) {
        if (!selected.contains(i))
            order << i;
    }
    reorder(order);
}

void ListCommands::moveLast()
{
    const QList<int> selected = m_list->selectedIndicesInOrder();
    QList<int> order;
    for (int i = 0; i < m_list->count(); ++i) {
        if (!selected.contains(i))
            order << i;
    }
    // The rest come in list order, followed by the selection in the order it was selected.
    reorder(order + selected);
}

void ListCommands::moveSelectionTo(int row)
{
    const QList<int> selected = sortedRows(m_list->selectedIndicesInOrder());
    if (selected.isEmpty())
        return;
    // row may equal count, which is past the end. Example: with 5 photos, rows 1 and 2 selected
    // and row 4, before is 0,3 and after is 4, giving 0,3,1,2,4.
    row = qBound(0, row, m_list->count());
    QList<int> before, after;
    for (int i = 0; i < m_list->count(); ++i) {
        if (selected.contains(i))
            continue;
        (i < row ? before : after) << i;
    }
    reorder(before + selected + after);
}

void ListCommands::selectAll()
{
    m_list->selectAllInOrder();
    Q_EMIT changed();
}

void ListCommands::setFraming(int index, const PhotoFraming &framing)
{
    // An index out of range, or a framing that is already set, records nothing.
    if (index < 0 || index >= m_wallpaper->photoCount() || m_wallpaper->photos().getImage(index).framing() == framing)
        return;
    record(msg(MessageId::UndoFramePhoto), [this, index, &framing] {
        // The selection is read inside the change and put back after setPhotos, so the same rows
        // stay selected.
        const QList<int> selection = m_list->selectedIndicesInOrder();
        ImageInfoList photos = m_wallpaper->photos();
        photos.getImage(index).setFraming(framing);
        m_wallpaper->setPhotos(photos);
        m_list->selectInOrder(selection);
    });
}

void ListCommands::frameAutomatically(const QHash<QString, QPointF> &foci)
{
    ImageInfoList photos = m_wallpaper->photos();
    int framed = 0;
    for (int i = 0; i < photos.imageCount(); ++i) {
        ImageInfo &entry = photos.getImage(i);
        // foci are keyed by the photo's file path as stored, and a photo without an entry keeps
        // its framing.
        const auto focus = foci.constFind(entry.resourceImage());
        if (focus == foci.constEnd())
            continue;
        const PhotoFraming proposed = entry.framing().withProposedFocus(*focus);
        if (proposed != entry.framing()) {
            entry.setFraming(proposed);
            ++framed;
        }
    }
    // No step is recorded when no framing changed.
    if (framed == 0)
        return;
    record(msg(MessageId::UndoFrameAutomatically, { framed }), [this, &photos] {
        const QList<int> selection = m_list->selectedIndicesInOrder();
        m_wallpaper->setPhotos(photos);
        m_list->selectInOrder(selection);
    });
}

void ListCommands::replacePhoto(const QString &oldPath, const QString &newPath)
{
    // One step of the list's history, so undo and redo keep the new file.
    record(msg(MessageId::UndoPhotoSavedAsNew), [this, &oldPath, &newPath] {
        const QList<int> selection = m_list->selectedIndicesInOrder();
        ImageInfoList photos = m_wallpaper->photos();
        // Every entry whose path equals oldPath exactly takes newPath.
        for (int i = 0; i < photos.imageCount(); ++i) {
            if (photos.getImage(i).resourceImage() == oldPath)
                photos.getImage(i).setResourceImage(newPath);
        }
        m_wallpaper->setPhotos(photos);
        m_list->selectInOrder(selection);
    });
}

bool ListCommands::hasSelection() const
{
    return !m_list->selectedIndicesInOrder().isEmpty();
}

bool ListCommands::canMoveUp() const
{
    const QList<int> selected = m_list->selectedIndicesInOrder();
    // This is false whenever the topmost selected photo is already first, even if other selected
    // photos could move.
    return !selected.isEmpty() && *std::min_element(selected.begin(), selected.end()) != 0;
}

bool ListCommands::canMoveDown() const
{
    const QList<int> selected = m_list->selectedIndicesInOrder();
    // Likewise, this is false whenever the lowest selected photo is already last.
    return !selected.isEmpty() && *std::max_element(selected.begin(), selected.end()) != m_list->count() - 1;
}
