#pragma once

#include <QImage>
#include <QSize>
#include <QString>

/**
 * Decodes a photo at thumbnail scale: the decoder itself scales (a JPEG is
 * decoded at 1/2, 1/4 or 1/8 of its size), so no full-size copy is ever made.
 * The result fits into box, keeps the aspect ratio and honours the EXIF
 * orientation. A null image and the reason in error when it cannot be read.
 */
QImage ReadThumbnail(const QString &path, const QSize &box, QString *error = nullptr);
