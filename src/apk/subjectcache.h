#pragma once

#include "apk/conversioncache.h"
#include "project/framingproposal.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

/**
 * A photo's subjects (faces and salient region) as found before, kept in
 * the conversion cache beside its converted photos: keyed by the photo's
 * content and the detection's rule, checked by the cache's MAC, so a
 * reopened project or a rebuild does not look for faces again.
 *
 * An entry is a few lines of text: "quillora subjects 1", then a line a
 * rectangle ("face" or "salient" and four fractions of the photo's sides).
 * One that says anything else (more than kMaxFaces faces, a number that is
 * not a fraction, a line of another kind) is not used: the photo is looked
 * at again and its entry replaced.
 */
namespace SubjectCache {

/** The most faces an entry may hold: more than any photo shows clearly. */
inline constexpr int kMaxFaces = 256;

/** The detection's rule in words: it changes whenever what is found would. */
QByteArray rule();

/** The entry's text for subjects. */
QByteArray entryText(const PhotoSubjects &subjects);

/** The subjects an entry's text holds; false when it is not an entry as entryText writes them. */
bool readEntryText(const QByteArray &text, PhotoSubjects *subjects);

/**
 * The subjects of the photo at path: from cache when it holds them for this
 * content, else found (findPhotoSubjects) and kept there. error says why a
 * photo could not be read.
 */
PhotoSubjects photoSubjects(const ConversionCache &cache, const QString &path, QString *error = nullptr);

/**
 * Decodes the photo to fit box (as readThumbnail does): a null picture and
 * the reason in error when it cannot be read.
 */
using Decoder = std::function<QImage(const QSize &box, QString *error)>;

/**
 * As photoSubjects, for a caller that decodes the photo anyway (the list's
 * thumbnail): when cache holds nothing for this content, decode is called
 * once with the box detection looks in, the subjects are found in its
 * picture and kept, and the caller may make its own picture from the same
 * decode. decode is not called when cache holds the subjects.
 */
PhotoSubjects photoSubjects(
    const ConversionCache &cache, const QString &path, const Decoder &decode, QString *error = nullptr);

} // namespace SubjectCache
