#include "project/subjectdetector.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/imageio.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/saliency.hpp>

#include <QDir>

#include <vector>

namespace {

// The smallest face looked for, in pixels of the picture looked at: the
// cascade's own window.
const cv::Size kSmallestFace(20, 20);

// How many times its mean the saliency map's peak must be for a part of the
// picture to stand out: 1 for a picture of one colour, about 10 for a
// boat on a calm sea or a face on a plain wall.
const double kSalientContrast = 3;

// The cascade a thread has read: OpenCV's classifier keeps state while it
// detects, so no two threads share one.
struct ThreadCascade
{
    ThreadCascade()
    {
        try {
            loaded = classifier.load(QUILLORA_FACE_CASCADE);
        } catch (const cv::Exception &) {
            loaded = false;
        }
    }
    cv::CascadeClassifier classifier;
    bool loaded = false;
};

ThreadCascade &threadCascade()
{
    thread_local ThreadCascade cascade;
    return cascade;
}

QRectF fraction(const cv::Rect &area, const cv::Size &size)
{
    return QRectF(double(area.x) / size.width, double(area.y) / size.height, double(area.width) / size.width,
        double(area.height) / size.height);
}

QList<QRectF> faces(const cv::Mat &grey)
{
    // Contrast evened out locally: equalised over the whole picture, a
    // large plain sky or wall would flatten the face beside it.
    cv::Mat equalised;
    cv::createCLAHE(2.0, cv::Size(8, 8))->apply(grey, equalised);
    std::vector<cv::Rect> found;
    // Scales a tenth apart and five neighbours: a face is found at several
    // nearby places and scales, a pattern in bark or rock seldom at as many.
    // Coarser steps (bench/framing) save half the time but miss faces of
    // 30 pixels, as a group's are in a wide photo.
    threadCascade().classifier.detectMultiScale(equalised, found, 1.1, 5, 0, kSmallestFace);
    QList<QRectF> out;
    for (const cv::Rect &area : found)
        out << fraction(area, grey.size());
    return out;
}

// The region that stands out: the spectral residual's map, smoothed, and of
// its parts brighter than half its peak the one with the most of the map.
QRectF salientRegion(const cv::Mat &grey)
{
    cv::saliency::StaticSaliencySpectralResidual residual;
    cv::Mat map;
    if (!residual.computeSaliency(grey, map) || map.empty())
        return {};
    cv::GaussianBlur(map, map, cv::Size(0, 0), std::max(1.0, grey.cols / 64.0));
    double peak = 0;
    cv::minMaxLoc(map, nullptr, &peak);
    // A picture of one colour or of even texture stands out nowhere: its
    // map's peak is hardly above its mean. A subject's peak is many times it.
    if (!(peak > kSalientContrast * cv::mean(map)[0]))
        return {};
    cv::Mat bright;
    cv::threshold(map, bright, peak / 2, 255, cv::THRESH_BINARY);
    bright.convertTo(bright, CV_8U);
    std::vector<std::vector<cv::Point>> parts;
    cv::findContours(bright, parts, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::Rect best;
    double bestWeight = -1;
    for (const std::vector<cv::Point> &part : parts) {
        const cv::Rect area = cv::boundingRect(part);
        const double weight = cv::sum(map(area))[0];
        if (weight > bestWeight) {
            bestWeight = weight;
            best = area;
        }
    }
    return best.empty() ? QRectF() : fraction(best, grey.size());
}

} // namespace

PhotoSubjects detectSubjects(const QImage &picture, QString *error)
{
    if (picture.isNull())
        return {};
    // A larger picture is made small first: the time detection takes is
    // bounded whatever a caller hands in.
    QImage grey = picture.width() > kSubjectDetectionSide || picture.height() > kSubjectDetectionSide
        ? picture.scaled(kSubjectDetectionSide, kSubjectDetectionSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : picture;
    grey = grey.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return {};
    // The picture is this function's own: OpenCV reads its rows in place.
    const cv::Mat mat(grey.height(), grey.width(), CV_8UC1, grey.bits(), size_t(grey.bytesPerLine()));
    PhotoSubjects subjects;
    try {
        if (threadCascade().loaded)
            subjects.faces = faces(mat);
        else if (error)
            *error =
                msg(MessageId::FaceDataNotRead, { QDir::toNativeSeparators(QStringLiteral(QUILLORA_FACE_CASCADE)) });
        subjects.salient = salientRegion(mat);
    } catch (const cv::Exception &exception) {
        // Only memory runs out here on a picture this small; the photo keeps
        // its middle.
        if (error)
            *error = QString::fromStdString(exception.what());
        return {};
    }
    return subjects;
}

PhotoSubjects findPhotoSubjects(const QString &path, QString *error)
{
    const QImage picture = readThumbnail(path, QSize(kSubjectDetectionSide, kSubjectDetectionSide), error);
    return picture.isNull() ? PhotoSubjects() : detectSubjects(picture, error);
}
