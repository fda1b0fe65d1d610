#pragma once

#include "project/imageinfo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QStringList>

#include <functional>

class QWidget;
class ListHistory;
class ThumbnailList;
class Wallpaper;

/**
 * The commands on the wallpaper's photo list: adding photos (files, a
 * folder, drops), removing, clearing, moving and selecting them, and
 * putting a photo the editor saved into a new file in its old one's place.
 * Each change goes to the wallpaper model as one step of the list's
 * history; the thumbnail list shows it and the selection follows the
 * photos. Questions and notices are owned by window.
 */
class ListCommands : public QObject
{
    Q_OBJECT
public:
    ListCommands(QWidget *window, Wallpaper *wallpaper, ThumbnailList *list);

    ListHistory *history() const { return m_history; }
    /** True while the photos being added are checked. */
    bool isAdding() const { return m_adding; }

    /** Adds photos at the end, as insertImages does. */
    void appendImages(const QStringList &paths) { insertImages(paths, -1); }
    /**
     * Adds photos the user chose before row (-1: at the end). Photos already
     * in the wallpaper, or given twice, are left out; photos that cannot be
     * read are reported once and left out. What was left out, with the
     * editor's backups the caller left out (backupsLeftOut), is counted in
     * the status bar; when nothing new came, a notice says so.
     */
    void insertImages(const QStringList &paths, int row, int backupsLeftOut = 0);
    /** The photos of a wallpaper being loaded, as its file lists them, repeats included, with their framing. */
    void loadImages(const ImageInfoList &photos);
    void addFiles();
    void addFolder();
    /** After asking, removes the selected photos; the photo that takes the first one's place is selected. */
    void removeSelected();
    /** After asking, removes every photo. */
    void clear();
    /** Each selected photo one place up (down), as far as the photos above (below) let it. */
    void moveUp();
    void moveDown();
    /** The selected photos together at the top (bottom), in the order they were selected. */
    void moveFirst();
    void moveLast();
    /** The selected photos, in list order, together before the photo now at row. */
    void moveSelectionTo(int row);
    void selectAll();
    /** Every entry of the photo at oldPath now names newPath: one step of the history. */
    void replacePhoto(const QString &oldPath, const QString &newPath);
    /** The photo at index is framed so: one step of the history; the selection stays. */
    void setFraming(int index, const PhotoFraming &framing);
    /**
     * Every entry of each photo foci names (by path) gets that focus as the
     * program's proposal, whoever placed its focus before: one step of the
     * history; the selection stays.
     */
    void frameAutomatically(const QHash<QString, QPointF> &foci);

    bool hasSelection() const;
    bool canMoveUp() const;
    bool canMoveDown() const;

Q_SIGNALS:
    /** The photos or the selection changed: commands and views follow. */
    void changed();
    /** Photos are checked (true) or no more (false): a moment, their thumbnails follow. */
    void addingChanged(bool adding);
    void statusText(const QString &text);
    /** Photos were added and the first of them selected: the preview shows it. */
    void photosAdded();

private:
    /** Puts the photos that look like photos before row; returns how many. */
    int addPhotos(const ImageInfoList &entries, int row);
    /** Reorders the photos as order (old rows) says and selects the same photos as before. */
    void reorder(const QList<int> &order);
    void record(const QString &text, const std::function<void()> &change);

    QWidget *m_window;
    Wallpaper *m_wallpaper;
    ThumbnailList *m_list;
    ListHistory *m_history;
    bool m_adding = false;
};
