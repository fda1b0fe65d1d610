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

/**
 * False for a JPEG file that ends before its picture data does (cut off by
 * a failed copy or download) or whose structure is broken before the
 * picture data begins; the decoder shows such a photo with a grey lower
 * part and reports no error. True for a complete JPEG, also one with data
 * appended after its end, and for files that are no JPEG at all.
 */
bool IsCompleteJpeg(const QString &path);
