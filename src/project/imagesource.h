#pragma once

#include <QStringList>

/**
 * The photos of one folder that an Android wallpaper can hold (JPEG, PNG,
 * GIF by extension), hidden files included, subfolders not entered, in the
 * order the file system lists them. Only regular files (and links to them)
 * count: a FIFO or device is never listed. An empty folder text gives no
 * photos.
 */
QStringList AndroidImagesOfFolder(const QString &folder);

/** The paths among files that name image files the program reads, in order. */
QStringList ImageFilesOnly(const QStringList &files);
