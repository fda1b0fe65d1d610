#include "shell/thumbnaillist.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpaper.h"
#include "shell/photodrop.h"
#include "shell/thumbnailloader.h"
#include "util/paths.h"

#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace {

constexpr int kPathRole = Qt::UserRole + 1;
// Why the build would refuse the photo; empty when it would not.
constexpr int kRefusalRole = Qt::UserRole + 2;
constexpr int kCaptionHeight = 24;
constexpr int kMargin = 6;

// Draws a thumbnail as a card: a soft shadow, a white cell with a black
// border, the picture filling the cell above its caption, and a red frame
// when selected.
class ThumbnailDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        return { ThumbnailList::kCellWidth, ThumbnailList::kCellHeight };
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRect cell = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        const bool selected = option.state & QStyle::State_Selected;

        // Soft shadow.
        for (int i = 3; i >= 1; --i) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0, 0, 0, 18 * (4 - i)));
            painter->drawRoundedRect(cell.translated(i, i), 3, 3);
        }
        painter->setBrush(Qt::white);
        painter->setPen(QPen(selected ? QColor(214, 38, 38) : Qt::black, selected ? 3 : 1));
        painter->drawRect(cell);

        const QRect pictureArea(cell.left() + 4, cell.top() + 4, cell.width() - 8, cell.height() - kCaptionHeight - 6);
        painter->setPen(QColor(200, 200, 200));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(pictureArea.adjusted(-1, -1, 0, 0)); // the inner border
        const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
        if (!picture.isNull()) {
            const QSize size = picture.size().scaled(pictureArea.size(), Qt::KeepAspectRatio);
            const QRect target(pictureArea.center().x() - size.width() / 2 + 1,
                pictureArea.center().y() - size.height() / 2 + 1, size.width(), size.height());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(target, picture);
        }

        // A photo the build would refuse carries a red "no entry" sign over
        // its top left corner: an error, apart from any hint of softness.
        if (!index.data(kRefusalRole).toString().isEmpty()) {
            const QRect mark = ThumbnailList::refusalMarkRect(option.rect);
            painter->setPen(QPen(Qt::white, 1.5));
            painter->setBrush(ThumbnailList::refusalColour());
            painter->drawEllipse(mark);
            painter->setPen(Qt::NoPen);
            painter->setBrush(Qt::white);
            const int bar = mark.height() / 5;
            painter->drawRect(QRect(mark.left() + 5, mark.center().y() - bar / 2, mark.width() - 10, bar));
        }

        const QRect captionArea(cell.left() + 4, pictureArea.bottom() + 2, cell.width() - 8, kCaptionHeight);
        painter->setPen(selected ? QColor(214, 38, 38) : QColor(30, 30, 30));
        QFont font = option.font;
        font.setBold(selected);
        painter->setFont(font);
        const QString caption =
            QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, captionArea.width());
        painter->drawText(captionArea, Qt::AlignCenter, caption);
        painter->restore();
    }
};

} // namespace

QRect ThumbnailList::refusalMarkRect(const QRect &cellRect)
{
    return { cellRect.left() + kMargin + 6, cellRect.top() + kMargin + 6, 22, 22 };
}

QSize ThumbnailList::pictureSize()
{
    return { kCellWidth - 2 * kMargin - 8, kCellHeight - 2 * kMargin - kCaptionHeight - 6 };
}

ThumbnailList::ThumbnailList(QWidget *parent)
    : QListWidget(parent)
    , m_loader(new ThumbnailLoader(pictureSize(), this))
    , m_progressPanel(new QWidget(this))
    , m_progressBar(new QProgressBar(m_progressPanel))
    , m_stopButton(new QToolButton(m_progressPanel))
{
    setObjectName(QStringLiteral("iemFiles"));
    setViewMode(QListView::ListMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemDelegate(new ThumbnailDelegate(this));
    setStyleSheet(QStringLiteral("QListWidget#iemFiles { background: white; }"));
    setMinimumWidth(kCellWidth + 24);
    // Thumbnails are put in order by dragging; photos and folders dropped
    // from outside are handed to the window.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);

    // Pictures fill in as they are read; the bar under the list says how
    // far that is and stops it.
    m_progressPanel->setObjectName(QStringLiteral("pnlThumbnails"));
    m_progressBar->setObjectName(QStringLiteral("prgThumbnails"));
    m_stopButton->setObjectName(QStringLiteral("btnStopThumbnails"));
    m_stopButton->setText(msg(MessageId::StopReadingThumbnails));
    m_stopButton->setToolTip(msg(MessageId::StopReadingThumbnails));
    m_stopButton->setIcon(QIcon::fromTheme(QStringLiteral("process-stop")));
    auto *layout = new QHBoxLayout(m_progressPanel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_progressBar, 1);
    layout->addWidget(m_stopButton);
    m_progressPanel->hide();
    connect(m_stopButton, &QToolButton::clicked, this, &ThumbnailList::stopLoading);
    connect(m_loader, &ThumbnailLoader::loaded, this,
        [this](const QString &path, const QImage &picture, const QString &error, const QString &refusal) {
            if (refusal.isEmpty())
                m_refusals.remove(path);
            else
                m_refusals.insert(path, refusal);
            if (!picture.isNull()) {
                setPicture(path, picture);
            } else {
                // The row says why it has no picture.
                m_failures.insert(path, error);
                for (QListWidgetItem *entry : m_items.value(path))
                    showState(entry, path);
            }
        });
    connect(m_loader, &ThumbnailLoader::progress, this, &ThumbnailList::showProgress);
    connect(m_loader, &ThumbnailLoader::finished, m_progressPanel, &QWidget::hide);
    connect(m_loader, &ThumbnailLoader::finished, this, [this] { setViewportMargins(0, 0, 0, 0); });
}

void ThumbnailList::showProgress(int done, int total)
{
    m_progressBar->setRange(0, qMax(1, total));
    m_progressBar->setValue(done);
    // Once the thumbnails are in, what is left is framing photos.
    m_progressBar->setFormat(
        msg(m_loader->isReadingPictures() ? MessageId::ReadingThumbnails : MessageId::FramingPhotosProgress,
            { done, total }));
    if (!m_progressPanel->isVisible() && m_loader->isLoading()) {
        setViewportMargins(0, 0, 0, m_progressPanel->sizeHint().height());
        placeProgress();
        m_progressPanel->show();
    }
}

void ThumbnailList::placeProgress()
{
    const int height = m_progressPanel->sizeHint().height();
    const QRect area = contentsRect();
    m_progressPanel->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
}

void ThumbnailList::chooseLayout()
{
    // The width judged keeps room for the scroll bar whether it shows or
    // not, so that its coming and going never switches the layout.
    const int room = contentsRect().width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const bool grid = room >= 2 * kCellWidth;
    if (grid == isGrid())
        return;
    // Switching the mode resets what it governs: everything is set again,
    // so the thumbnails keep their order, their reading order and their
    // own dragging in both.
    setViewMode(grid ? QListView::IconMode : QListView::ListMode);
    setFlow(grid ? QListView::LeftToRight : QListView::TopToBottom);
    setWrapping(grid);
    setGridSize(grid ? QSize(kCellWidth, kCellHeight) : QSize());
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setSelectionRectVisible(grid);
    setDragEnabled(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

void ThumbnailList::resizeEvent(QResizeEvent *event)
{
    chooseLayout();
    QListWidget::resizeEvent(event);
    placeProgress();
    loadVisibleFirst();
}

void ThumbnailList::scrollContentsBy(int dx, int dy)
{
    QListWidget::scrollContentsBy(dx, dy);
    loadVisibleFirst();
}

// The rows are laid out again later than a scroll or a resize at times:
// what shows is judged again once they have been.
void ThumbnailList::updateGeometries()
{
    QListWidget::updateGeometries();
    loadVisibleFirst();
}

void ThumbnailList::loadVisibleFirst()
{
    if (!m_loader->isLoading() || count() == 0)
        return;
    // Every thumbnail of which any part shows, the one cut by the top edge
    // too; they run from top to bottom (a grid's row by row), so the first
    // below the edge ends it.
    QStringList visible;
    const QRect shown = viewport()->rect();
    for (int row = 0; row < count(); ++row) {
        const QListWidgetItem *entry = item(row);
        const QRect rect = visualItemRect(entry);
        if (rect.top() > shown.bottom())
            break;
        if (!rect.intersects(shown))
            continue;
        const QString path = entry->data(kPathRole).toString();
        if (!m_pictures.contains(path))
            visible << path;
    }
    m_loader->prioritise(visible);
}

void ThumbnailList::stopLoading()
{
    m_loader->cancel();
}

void ThumbnailList::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->source() == this) {
        QListWidget::dragEnterEvent(event);
        event->acceptProposedAction();
    } else if (!localFilesOf(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ThumbnailList::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->source() == this) {
        QListWidget::dragMoveEvent(event); // places the drop indicator
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else if (!localFilesOf(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void ThumbnailList::dropEvent(QDropEvent *event)
{
    const bool inside = event->source() == this;
    const QStringList files = inside ? QStringList() : localFilesOf(event->mimeData());
    const int row = dropRow(event->position().toPoint());
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (inside) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
        Q_EMIT moveRequested(row);
    } else if (!files.isEmpty()) {
        event->acceptProposedAction();
        Q_EMIT filesDropped(files, row);
    } else {
        event->ignore();
    }
}

void ThumbnailList::startDrag(Qt::DropActions)
{
    const QModelIndexList indexes = selectedIndexes();
    if (indexes.isEmpty())
        return;
    // The thumbnails themselves only move when the drop asks the window to
    // move them, so a drop outside the list loses nothing.
    auto *drag = new QDrag(this);
    drag->setMimeData(model()->mimeData(indexes));
    const QImage picture = currentItem() ? currentItem()->data(Qt::DecorationRole).value<QImage>() : QImage();
    if (!picture.isNull())
        drag->setPixmap(QPixmap::fromImage(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

int ThumbnailList::dropRow(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (index.isValid()) {
        // A column is read downward, a grid across.
        const QRect rect = visualRect(index);
        const bool after = isGrid() ? pos.x() > rect.center().x() : pos.y() > rect.center().y();
        return after ? index.row() + 1 : index.row();
    }
    if (isGrid()) {
        // Beside the last thumbnail of a grid's row: after it.
        for (int row = count() - 1; row >= 0; --row) {
            const QRect rect = visualItemRect(item(row));
            if (pos.y() >= rect.top() && pos.y() <= rect.bottom() && pos.x() > rect.right())
                return row + 1;
        }
    }
    return count();
}

void ThumbnailList::selectOnly(int index)
{
    m_programSelecting = true;
    clearSelection();
    m_selectionOrder.clear();
    if (QListWidgetItem *entry = item(index)) {
        setCurrentItem(entry, QItemSelectionModel::ClearAndSelect);
        m_selectionOrder << entry;
        scrollToItem(entry);
    }
    m_programSelecting = false;
}

void ThumbnailList::setWallpaper(Wallpaper *wallpaper)
{
    if (m_wallpaper)
        disconnect(m_wallpaper, nullptr, this, nullptr);
    m_wallpaper = wallpaper;
    if (m_wallpaper)
        connect(m_wallpaper, &Wallpaper::photosChanged, this, &ThumbnailList::showPhotos);
    showPhotos();
}

void ThumbnailList::showPhotos()
{
    // Only the photos' framing changed: the thumbnails and the selection stay.
    if (m_wallpaper && m_wallpaper->photos().imageCount() == count()) {
        bool same = true;
        for (int i = 0; same && i < count(); ++i)
            same = m_wallpaper->photos().getImage(i).resourceImage() == pathAt(i);
        if (same) {
            viewport()->update();
            return;
        }
    }
    m_programSelecting = true;
    m_selectionOrder.clear();
    m_items.clear();
    clear();
    QStringList missing;
    if (m_wallpaper) {
        const ImageInfoList &photos = m_wallpaper->photos();
        for (int i = 0; i < photos.imageCount(); ++i) {
            const QString &path = photos.getImage(i).resourceImage();
            auto *thumbnail = new QListWidgetItem(fileNameWithoutExt(path));
            thumbnail->setData(kPathRole, path);
            const auto picture = m_pictures.constFind(path);
            const auto failure = m_failures.constFind(path);
            if (picture != m_pictures.constEnd())
                thumbnail->setData(Qt::DecorationRole, *picture);
            else if (failure == m_failures.constEnd())
                missing << path;
            addItem(thumbnail);
            showState(thumbnail, path);
            m_items[path] << thumbnail;
        }
    }
    m_programSelecting = false;
    // The pictures not read yet are read now, those on screen first; those
    // of photos that left the list are no longer waited for.
    m_loader->setQueue(missing);
    loadVisibleFirst();
}

void ThumbnailList::setPicture(const QString &path, const QImage &picture)
{
    m_pictures.insert(path, picture);
    m_failures.remove(path);
    for (QListWidgetItem *entry : m_items.value(path)) {
        entry->setData(Qt::DecorationRole, picture);
        showState(entry, path);
    }
}

void ThumbnailList::showState(QListWidgetItem *entry, const QString &path)
{
    // The tooltip names the photo, or says why it has no picture; a photo
    // the build would refuse says that first, with what to do.
    const QString refusal = m_refusals.value(path);
    const auto failure = m_failures.constFind(path);
    QString tip = failure != m_failures.constEnd() ? *failure : QDir::toNativeSeparators(path);
    if (!refusal.isEmpty()) {
        tip = msg(MessageId::BuildWouldRefuse, { refusal }) + QLatin1Char('\n')
            + (failure != m_failures.constEnd() ? *failure : QDir::toNativeSeparators(path));
    }
    entry->setToolTip(tip);
    entry->setData(kRefusalRole, refusal);
}

void ThumbnailList::selectInOrder(const QList<int> &rows)
{
    m_programSelecting = true;
    clearSelection();
    m_selectionOrder.clear();
    for (int row : rows) {
        QListWidgetItem *entry = item(row);
        if (entry && !m_selectionOrder.contains(entry)) {
            entry->setSelected(true);
            m_selectionOrder << entry;
        }
    }
    if (!m_selectionOrder.isEmpty()) {
        setCurrentItem(m_selectionOrder.last(), QItemSelectionModel::NoUpdate);
        scrollToItem(m_selectionOrder.last());
    }
    m_programSelecting = false;
}

QString ThumbnailList::pathAt(int index) const
{
    const QListWidgetItem *entry = item(index);
    return entry ? entry->data(kPathRole).toString() : QString();
}

QStringList ThumbnailList::paths() const
{
    QStringList result;
    for (int i = 0; i < count(); ++i)
        result << pathAt(i);
    return result;
}

QList<int> ThumbnailList::selectedIndicesInOrder() const
{
    QList<int> indices;
    for (QListWidgetItem *entry : m_selectionOrder)
        indices << row(entry);
    return indices;
}

int ThumbnailList::currentSelectedIndex() const
{
    return m_selectionOrder.isEmpty() ? -1 : row(m_selectionOrder.last());
}

void ThumbnailList::selectAllInOrder()
{
    m_programSelecting = true;
    clearSelection();
    m_selectionOrder.clear();
    for (int i = 0; i < count(); ++i) {
        item(i)->setSelected(true);
        m_selectionOrder << item(i);
    }
    m_programSelecting = false;
}

void ThumbnailList::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && !event->isAutoRepeat())
        Q_EMIT deleteRequested();
    QListWidget::keyReleaseEvent(event);
}

void ThumbnailList::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QListWidget::selectionChanged(selected, deselected);
    // Changes the program makes keep their own record of the order.
    if (m_programSelecting)
        return;
    for (const QModelIndex &index : deselected.indexes())
        m_selectionOrder.removeAll(item(index.row()));
    for (const QModelIndex &index : selected.indexes()) {
        QListWidgetItem *entry = item(index.row());
        if (entry && !m_selectionOrder.contains(entry))
            m_selectionOrder << entry;
    }
    Q_EMIT userSelected();
}
