#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QListWidget>
#include <QPointer>

class QProgressBar;
class QToolButton;
class ThumbnailLoader;
class Wallpaper;

/**
 * A view of the wallpaper's photos: thumbnails in one column, or in a grid
 * read row by row when the column is wide enough for two or more, captions
 * under the pictures, in the wallpaper's order. It follows the wallpaper model it
 * shows and never changes it: commands change the model and then say what
 * to select. Each thumbnail carries the full path of its photo; pictures
 * are kept by path, so a photo shows its newest picture wherever it stands.
 * Several can be selected; the selection is kept in the order the user made
 * it.
 *
 * The rows are there at once; their pictures are read on threads of their
 * own (ThumbnailLoader, through the desktop's thumbnail cache), those on
 * screen first, and fill in as they arrive, while the list can be used as
 * always. A bar under the list shows how far that is and stops it.
 */
class ThumbnailList : public QListWidget
{
    Q_OBJECT
public:
    static constexpr int kCellWidth = 150;
    static constexpr int kCellHeight = 180;
    /** The picture area of a cell: thumbnails are decoded at this size. */
    static QSize pictureSize();

    explicit ThumbnailList(QWidget *parent = nullptr);

    /** Shows this wallpaper's photos from now on. */
    void setWallpaper(Wallpaper *wallpaper);
    /** The picture shown for the photo at path (a thumbnail, possibly null). */
    QImage picture(const QString &path) const { return m_pictures.value(path); }
    /** Shows picture for every thumbnail of the photo at path, now and after any later change. */
    void setPicture(const QString &path, const QImage &picture);
    /** True when a picture is kept for the photo at path. */
    bool hasPicture(const QString &path) const { return m_pictures.contains(path); }
    /**
     * Why the build would refuse the photo at path (the reason and what to
     * do), known once its thumbnail was read; empty when it would not. Such
     * a photo's thumbnails carry a red mark (refusalMarkRect()) and say it
     * in their tooltip.
     */
    QString refusal(const QString &path) const { return m_refusals.value(path); }
    /** Where the refusal mark stands in a thumbnail's cell. */
    static QRect refusalMarkRect(const QRect &cellRect);
    /** The colour of the refusal mark. */
    static QColor refusalColour() { return { 200, 20, 30 }; }

    QString pathAt(int index) const;
    QStringList paths() const;
    /** Indices of the selected thumbnails, first selected first. */
    QList<int> selectedIndicesInOrder() const;
    /** The thumbnail the user selected last, or -1. */
    int currentSelectedIndex() const;
    /** Clears the selection and selects every thumbnail in list order. */
    void selectAllInOrder();
    /** Makes index the only selected thumbnail (no userSelected signal); -1 selects nothing. */
    void selectOnly(int index);

    /** Selects the rows given, in this order (the last one is current); no userSelected signal. */
    void selectInOrder(const QList<int> &rows);

    /** What reads the pictures. */
    ThumbnailLoader *loader() const { return m_loader; }
    /** Stops reading pictures; the rows without one stay without until the photos change. */
    void stopLoading();

Q_SIGNALS:
    /** The user (not the program) changed the selection. */
    void userSelected();
    /** The Delete key was released in the list. */
    void deleteRequested();
    /** The user dragged the selected thumbnails to stand before row. */
    void moveRequested(int row);
    /** Files or folders were dropped on the list from outside, to stand before row. */
    void filesDropped(const QStringList &paths, int row);

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;

public:
    /** The row a drop at pos (in the viewport) puts thumbnails before. */
    int dropRow(const QPoint &pos) const;
    /** True while the thumbnails stand in a grid. */
    bool isGrid() const { return viewMode() == QListView::IconMode; }

private:
    /** Makes the thumbnails those of the model's photos; nothing is selected then. */
    void showPhotos();
    /** The pictures missing on screen are read next. */
    void loadVisibleFirst();
    void showProgress(int done, int total);
    /** A column of thumbnails, or a grid when there is room for two side by side. */
    void chooseLayout();
    void placeProgress();
    /** Gives a thumbnail the tooltip and mark of its photo's state. */
    void showState(QListWidgetItem *entry, const QString &path);

    QPointer<Wallpaper> m_wallpaper;
    QList<QListWidgetItem *> m_selectionOrder;
    bool m_programSelecting = false;
    QHash<QString, QImage> m_pictures;
    /** The rows of each photo (a photo may stand more than once). */
    QHash<QString, QList<QListWidgetItem *>> m_items;
    /** Why the photos whose picture could not be read have none; they are not read again. */
    QHash<QString, QString> m_failures;
    /** Why the build would refuse the photos it would refuse. */
    QHash<QString, QString> m_refusals;
    ThumbnailLoader *m_loader;
    QWidget *m_progressPanel;
    QProgressBar *m_progressBar;
    QToolButton *m_stopButton;
};
