#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QMimeData;

/** The local files and folders a drag carries, as paths; empty for anything else. */
QStringList localFilesOf(const QMimeData *data);

/**
 * The photos that dropped files and folders stand for, in the order given:
 * a file counts when the program reads its kind of image, a folder gives
 * its photos as "Add photos from folder" takes them (by name, without the
 * editor's backups, which are counted in backupsLeftOut when given). Links
 * to folders are not followed into.
 */
QStringList photosOfDroppedPaths(const QStringList &paths, int *backupsLeftOut = nullptr);

/**
 * Lets photos and folders be dropped anywhere on a window: installed on the
 * window, it accepts drags that carry local files and reports the drop.
 */
class PhotoDropFilter : public QObject
{
    Q_OBJECT
public:
    /** Installs itself on window and makes the window accept drops. */
    explicit PhotoDropFilter(QWidget *window);

Q_SIGNALS:
    /** Local files or folders were dropped, as their paths. */
    void filesDropped(const QStringList &paths);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

/**
 * Shows that a widget takes the photos dragged over it: while files from
 * outside the program are dragged over zone, a coloured frame covers it,
 * with an insertion line where lineAt (given the drag's position in zone)
 * says the photos would go. It only watches: the zone still decides on the
 * drop.
 */
class DropHighlight : public QObject
{
    Q_OBJECT
public:
    /** lineAt gives the y of the insertion line, or -1 for none; unset draws no line. */
    explicit DropHighlight(QWidget *zone, std::function<int(const QPoint &)> lineAt = {});

    /** True while a drag of files is over the zone. */
    bool isShown() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QPoint &pos);

    QWidget *m_zone;
    std::function<int(const QPoint &)> m_lineAt;
    QPointer<QWidget> m_frame;
};
