#pragma once

#include "project/framingproposal.h"

#include <QImage>
#include <QString>

/**
 * The longest side of the picture a photo's subjects are looked for in: a
 * face a twentieth of a photo's width is still some 25 pixels there, and a
 * camera's photo is decoded at the same scale of its JPEG as its thumbnail.
 */
inline constexpr int kSubjectDetectionSide = 512;

/**
 * Finds the faces turned towards the camera (OpenCV's frontal-face cascade
 * from Debian's opencv-data) and the most salient region (the spectral
 * residual of the picture) in picture, looked at as it is: give it the
 * photo decoded small (findPhotoSubjects does). Safe to call from several
 * threads at once; each thread reads the cascade once. When the cascade
 * cannot be read, no face is found and error says why.
 */
PhotoSubjects detectSubjects(const QImage &picture, QString *error = nullptr);

/**
 * The subjects of the photo at path, decoded with its longer side at most
 * kSubjectDetectionSide (turned by its orientation, as readThumbnail reads
 * it), as fractions of its sides. Empty, with the reason naming the file in
 * error, when it cannot be read.
 */
PhotoSubjects findPhotoSubjects(const QString &path, QString *error = nullptr);
