/*
 * Turns drags of local files into photo paths and shows where they would land. localFilesOf keeps
 * only a drag's local file URLs, and photosOfDroppedPaths expands those paths into photos, adding
 * up the backups each folder leaves out. PhotoDropFilter, installed on a window, accepts any drag
 * that carries local files and emits filesDropped. DropHighlight only watches its zone: it lays a
 * DropFrame over it while outside files are dragged there, hides it on leave or drop, and always
 * passes the event on.
 */
#include "shell/photodrop.h"

#include "project/imagesource.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QWidget>

namespace {

// The frame over a drop zone: a tint, a border and the insertion line.
class DropFrame : public QWidget
{
public:
    explicit DropFrame(QWidget *zone) : QWidget(zone)
    {
        setObjectName(QStringLiteral("dropHighlight"));
        // Drags and clicks pass through to the zone beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    // The insertion line's y in the frame's coordinates; -1 draws no line. show sets it before
    // each repaint.
    int lineY = -1;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QColor accent = palette().color(QPalette::Highlight);
        QColor tint = accent;
        // An alpha of 40 out of 255 tints the zone without hiding it.
        tint.setAlpha(40);
        painter.fillRect(rect(), tint);
        painter.setPen(QPen(accent, 3));
        // The rect is inset so the 3-pixel border is not clipped at the frame's edges.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
        if (lineY >= 0) {
            painter.setPen(QPen(accent, 4));
            painter.drawLine(8, lineY, width() - 8, lineY);
        }
    }
};

} // namespace

QStringList localFilesOf(const QMimeData *data)
{
    QStringList paths;
    // Null data or a drag without URLs gives an empty list, which every caller treats as nothing
    // to take.
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    return paths;
}

QStringList photosOfDroppedPaths(const QStringList &paths, int *backupsLeftOut)
{
    QStringList photos;
    if (backupsLeftOut)
        *backupsLeftOut = 0;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // Reset for each path, so only that folder's count is added to the total.
        int backups = 0;
        // A link to a folder is neither walked nor taken as a file, and a path that is neither
        // file nor folder adds nothing.
        if (info.isDir() && !info.isSymLink())
            photos << androidImagesOfFolder(info.absoluteFilePath(), &backups);
        else if (info.isFile())
            photos << imageFilesOnly({ info.absoluteFilePath() });
        if (backupsLeftOut)
            *backupsLeftOut += backups;
    }
    return photos;
}

PhotoDropFilter::PhotoDropFilter(QWidget *window) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool PhotoDropFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both event types.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (localFilesOf(drag->mimeData()).isEmpty())
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList files = localFilesOf(drop->mimeData());
        if (files.isEmpty())
            return false;
        drop->acceptProposedAction();
        Q_EMIT filesDropped(files);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

DropHighlight::DropHighlight(QWidget *zone, std::function<int(const QPoint &)> lineAt)
    : QObject(zone), m_zone(zone), m_lineAt(std::move(lineAt))
{
    zone->installEventFilter(this);
}

bool DropHighlight::isShown() const
{
    return m_frame && m_frame->isVisible();
}

void DropHighlight::show(const QPoint &pos)
{
    // The frame is made on the first drag and owned by the zone; if the zone deletes it, the
    // QPointer turns null and a new one is made.
    if (!m_frame)
        m_frame = new DropFrame(m_zone);
    auto *frame = static_cast<DropFrame *>(m_frame.data());
    // Set on every move, so the frame follows the zone's current size.
    frame->setGeometry(m_zone->rect());
    frame->lineY = m_lineAt ? m_lineAt(pos) : -1;
    // Raised each time so it stays above any children the zone gained.
    frame->raise();
    frame->show();
    frame->update();
}

bool DropHighlight::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        // Thumbnails dragged inside the program are moved, not added.
        if (!drag->source() && !localFilesOf(drag->mimeData()).isEmpty())
            show(drag->position().toPoint());
        break;
    }
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (m_frame)
            m_frame->hide();
        break;
    default:
        break;
    }
    // Events always go on to the zone, which alone decides on the drop.
    return QObject::eventFilter(watched, event);
}
