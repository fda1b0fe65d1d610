#include "apk/subjectcache.h"

#include "project/subjectdetector.h"

#include <QList>

#include <cmath>

namespace {

const QByteArray kFirstLine = QByteArrayLiteral("quillora subjects 1");
const QByteArray kFace = QByteArrayLiteral("face");
const QByteArray kSalient = QByteArrayLiteral("salient");
// An entry of kMaxFaces faces and a salient region (a line is at most
// about 110 bytes), with room to spare: a longer one is not read at all.
constexpr qint64 kMaxEntryBytes = qint64(SubjectCache::kMaxFaces + 2) * 128;

QByteArray line(const QByteArray &kind, const QRectF &area)
{
    QByteArray text = kind;
    for (const double value : { area.x(), area.y(), area.width(), area.height() })
        // Seventeen digits read back as the very same double.
        text += ' ' + QByteArray::number(value, 'g', 17);
    return text + '\n';
}

bool isFraction(double value)
{
    return std::isfinite(value) && value >= 0 && value <= 1;
}

} // namespace

namespace SubjectCache {

QByteArray rule()
{
    // Version 2: OpenCV's frontal-face cascade on the photo decoded with its
    // shorter side 300 and its longer at most 1024, scales 1.3 apart, two
    // neighbours, each face checked by its colour and contrast; the
    // spectral residual's brightest part. (Version 1 looked at the photo
    // with its longer side 512, its contrast evened out locally.)
    return QByteArrayLiteral("photo subjects 2; shorter side 300, longer at most 1024; frontal face cascade, "
                             "scale 1.3, 2 neighbours, skin or grey and contrast checked; spectral residual");
}

QByteArray entryText(const PhotoSubjects &subjects)
{
    QByteArray text = kFirstLine + '\n';
    for (const QRectF &face : subjects.faces.mid(0, kMaxFaces))
        text += line(kFace, face);
    if (!subjects.salient.isEmpty())
        text += line(kSalient, subjects.salient);
    return text;
}

bool readEntryText(const QByteArray &text, PhotoSubjects *subjects)
{
    if (text.size() > kMaxEntryBytes || !text.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = text.chopped(1).split('\n');
    if (lines.isEmpty() || lines.first() != kFirstLine)
        return false;
    PhotoSubjects read;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split(' ');
        if (parts.size() != 5)
            return false;
        double values[4];
        for (int k = 0; k < 4; ++k) {
            bool ok = false;
            values[k] = parts[k + 1].toDouble(&ok);
            if (!ok || !isFraction(values[k]))
                return false;
        }
        const QRectF area(values[0], values[1], values[2], values[3]);
        if (parts[0] == kFace && read.faces.size() < kMaxFaces)
            read.faces << area;
        else if (parts[0] == kSalient && read.salient.isNull())
            read.salient = area;
        else
            return false;
    }
    *subjects = read;
    return true;
}

namespace {

// The subjects cache keeps for the photo's content, else those find gives,
// kept there when they were looked for whole.
PhotoSubjects keptOrFound(const ConversionCache &cache, const QString &path,
    const std::function<PhotoSubjects(QString *problem)> &find, QString *error)
{
    const QByteArray key = cache.isValid() ? cache.keyOf(path, rule()) : QByteArray();
    QByteArray text;
    PhotoSubjects kept;
    if (!key.isEmpty() && cache.fetchBytes(key, &text) && readEntryText(text, &kept))
        return kept;
    QString problem;
    const PhotoSubjects found = find(&problem);
    if (error)
        *error = problem;
    // Only what was looked for whole is kept: a photo that could not be read,
    // or faces not looked for, are looked at again next time.
    if (problem.isEmpty() && !key.isEmpty())
        cache.storeBytes(key, entryText(found));
    return found;
}

} // namespace

PhotoSubjects photoSubjects(const ConversionCache &cache, const QString &path, QString *error)
{
    return keptOrFound(
        cache, path, [&path](QString *problem) { return findPhotoSubjects(path, problem); }, error);
}

PhotoSubjects photoSubjects(const ConversionCache &cache, const QString &path, const Decoder &decode, QString *error)
{
    return keptOrFound(
        cache, path,
        [&decode, &path](QString *problem) {
            // The box findPhotoSubjects decodes to.
            const QImage picture = decode(subjectDetectionBox(path), problem);
            return picture.isNull() ? PhotoSubjects() : detectSubjects(picture, problem);
        },
        error);
}

} // namespace SubjectCache
