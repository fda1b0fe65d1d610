#pragma once

#include "project/framingproposal.h"

#include <QImage>
#include <QString>

/**
 * The size of the picture a photo of size photo (as turned by its
 * orientation) is looked at in for its subjects: its shorter side 300
 * pixels, its longer side at most 1024, never larger than the photo. A
 * camera's photo of 2400 pixels or more is decoded for it at an eighth of
 * its JPEG's scale, as for its thumbnail, so the thumbnail threads can
 * decode at this size once and make the thumbnail from the same picture.
 */
QSize subjectDetectionSize(const QSize &photo);

/**
 * The box the photo at path is decoded into for detection:
 * subjectDetectionSize of its size as shown, or a square of the largest
 * side detection looks at when its header does not tell its size.
 */
QSize subjectDetectionBox(const QString &path);

/**
 * Finds the faces turned towards the camera (OpenCV's frontal-face cascade
 * from Debian's opencv-data, each face kept only where its middle has the
 * colour of skin or none, as in a grey photo, and the contrast of eyes and
 * mouth) and the most salient region (the spectral residual of the picture)
 * in picture, made subjectDetectionSize first where it is larger: give it
 * the photo decoded small (findPhotoSubjects does). Safe to call from several
 * threads at once; each thread reads the cascade once. When the cascade
 * cannot be read, no face is found and error says why.
 */
PhotoSubjects detectSubjects(const QImage &picture, QString *error = nullptr);

/**
 * The subjects of the photo at path, decoded into subjectDetectionBox
 * (turned by its orientation, as readThumbnail reads it), as fractions of
 * its sides. Empty, with the reason naming the file in error, when it
 * cannot be read.
 */
PhotoSubjects findPhotoSubjects(const QString &path, QString *error = nullptr);
