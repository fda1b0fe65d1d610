#pragma once

#include <QHash>
#include <QImage>
#include <QListWidget>

/** One thumbnail as data: the photo's path, its caption and picture. */
struct TThumbnailEntry
{
    QString path;
    QString caption;
    QImage picture;
    bool operator==(const TThumbnailEntry &other) const
    {
        return path == other.path && caption == other.caption && picture.cacheKey() == other.picture.cacheKey();
    }
};

/** The whole list as data: its thumbnails in order and the selection in the order it was made. */
struct TThumbnailListState
{
    QList<TThumbnailEntry> entries;
    QList<int> selection;
};

/**
 * The wallpaper's photos as thumbnails in one column, captions under the
 * pictures. Each thumbnail carries the full path of its photo. Several can
 * be selected; the selection is kept in the order the user made it, and
 * moving thumbnails keeps it on the same photos.
 */
class TThumbnailList : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kCellWidth = 150;
    static constexpr int kCellHeight = 180;
    /** The picture area of a cell: thumbnails are decoded at this size. */
    static QSize pictureSize();

    explicit TThumbnailList(QWidget *parent = nullptr);

    /** Appends a thumbnail; it becomes the only selected one, without a userSelected signal. */
    void appendThumbnail(const QString &path, const QString &caption, const QImage &picture);
    /**
     * Replaces the picture of every thumbnail of that photo (after an edit),
     * also in every state restore() brings back later.
     */
    void updatePicture(const QString &path, const QImage &picture);
    /** Every thumbnail of the photo at oldPath now stands for the file at newPath, captioned after it. */
    void replacePath(const QString &oldPath, const QString &newPath);

    QString pathAt(int index) const;
    QStringList paths() const;
    /** Indices of the selected thumbnails, first selected first. */
    QList<int> selectedIndicesInOrder() const;
    /** The thumbnail the user selected last, or -1. */
    int currentSelectedIndex() const;
    /** Moves one thumbnail; a target below 0 is ignored, one past the end appends. */
    void moveThumbnail(int from, int to);
    /** Removes the selected thumbnails. */
    void removeSelected();
    /** Removes every thumbnail. */
    void clearThumbnails();
    /** Clears the selection and selects every thumbnail in list order. */
    void selectAllInOrder();
    /** Makes index the only selected thumbnail (no userSelected signal); -1 selects nothing. */
    void selectOnly(int index);

    /** The thumbnails and the selection as data. */
    TThumbnailListState state() const;
    /** Puts back a state taken with state(); no userSelected signal. */
    void restore(const TThumbnailListState &state);
    /**
     * Moves the selected thumbnails, in their list order, so that they stand
     * together before the thumbnail now at target (count() puts them at the
     * end). The selection stays on them.
     */
    void moveSelectionTo(int target);

Q_SIGNALS:
    /** The user (not the program) changed the selection. */
    void userSelected();
    /** The Delete key was released in the list. */
    void deleteRequested();
    /** The user dragged the selected thumbnails to stand before row. */
    void moveRequested(int row);
    /** Files or folders were dropped on the list from outside. */
    void filesDropped(const QStringList &paths);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    /** The row a drop at pos puts thumbnails before. */
    int dropRow(const QPoint &pos) const;

    QList<QListWidgetItem *> m_selectionOrder;
    bool m_programSelecting = false;
    // The newest picture of each photo edited in this session.
    QHash<QString, QImage> m_editedPictures;
};
