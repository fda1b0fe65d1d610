#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;

/** The local files and folders a drag carries, as paths; empty for anything else. */
QStringList LocalFilesOf(const QMimeData *data);

/**
 * The photos that dropped files and folders stand for, in the order given:
 * a file counts when the program reads its kind of image, a folder gives
 * its photos as "Add images from folder" takes them. Links to folders are
 * not followed into.
 */
QStringList PhotosOfDroppedPaths(const QStringList &paths);

/**
 * Lets photos and folders be dropped anywhere on a window: installed on the
 * window, it accepts drags that carry local files and reports the drop.
 */
class TPhotoDropFilter : public QObject
{
    Q_OBJECT
public:
    /** Installs itself on window and makes the window accept drops. */
    explicit TPhotoDropFilter(QWidget *window);

Q_SIGNALS:
    /** Local files or folders were dropped, as their paths. */
    void filesDropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
