#pragma once

#include <QStringList>

/**
 * True for the one-time backup the photo editor keeps beside a photo it
 * saved ("name_bak.ext" beside "name.ext"). A file of that name with no
 * photo beside it is the user's own and does not count.
 */
bool isEditorBackup(const QString &path);

/**
 * Sorts paths by file name as a person reads them: case aside, numbers by
 * their value ("img2" before "img10"); equal names keep their folder order.
 */
void sortByNameNaturally(QStringList &paths);

/**
 * The photos of one folder: files of every type the image readers here
 * read (by extension; a build converts them), hidden files included, subfolders not entered, sorted
 * by name in natural order. The photo editor's backups are left out and
 * counted in backupsLeftOut when given. Only regular files (and links to
 * them) count: a FIFO or device is never listed. An empty folder text gives
 * no photos.
 */
QStringList androidImagesOfFolder(const QString &folder, int *backupsLeftOut = nullptr);

/** The paths among files that name image files the program reads, in order. */
QStringList imageFilesOnly(const QStringList &files);
