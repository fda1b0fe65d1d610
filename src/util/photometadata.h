#pragma once

#include <QString>

/**
 * Copies the metadata of the photo at from (EXIF, IPTC and XMP) into the
 * edited photo at to, which holds the same picture edited: the orientation
 * becomes 1 (upright), since the edited pixels are stored upright, the
 * pixel dimensions follow the edited picture and the embedded EXIF
 * thumbnail (of the old pixels) is dropped. The colour profile of to stays
 * as it was written. Only JPEG and PNG files are changed; the files are read
 * and written by Exiv2. False, with the reason in error, when to could not
 * be given the metadata (to is then as it was, or without the metadata).
 */
bool copyPhotoMetadata(const QString &from, const QString &to, QString *error = nullptr);
