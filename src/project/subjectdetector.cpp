#include "project/subjectdetector.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpapergeometry.h"
#include "util/imageio.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/saliency.hpp>

#include <QDir>

#include <algorithm>
#include <vector>

namespace {

// The picture looked at: its shorter side this long, so that a face a
// twelfth of a photo's height (a child at the side of a group, a face in a
// 3:1 panorama) still fills the cascade's window of 24 pixels; a camera's
// photo of 2400 pixels or more is decoded so at an eighth of its JPEG's
// scale, as its thumbnail is.
constexpr int kDetectionShorterSide = 300;
// ... and its longer side at most this long, so that the time a panorama
// takes stays bounded (a 6:1 one is looked at 1024 x 171).
constexpr int kDetectionLongerSide = 1024;

// The smallest face looked for, in pixels of the picture looked at (the
// cascade's window is 24).
const cv::Size kSmallestFace(20, 20);

// Scales 1.3 apart, a face kept where two nearby windows found it: on the
// photos of bench/framing, finer steps (1.1, 1.2) found no more faces and
// more patterns in bark and walls, and took up to twice as long.
constexpr double kScaleStep = 1.3;
constexpr int kNeighbours = 2;

// A face's middle (its eyes, nose and mouth) is mostly skin-coloured
// (Chai and Ngan's ranges of YCrCb's red and blue differences, whatever
// its brightness) ...
const cv::Scalar kSkinLow(0, 133, 77);
const cv::Scalar kSkinHigh(255, 173, 127);
constexpr double kLeastSkinShare = 0.6;
// ... or, in a photo without colour, grey among grey: a grey photo's, or a
// grey photo's pasted into a colour one, but not a grey wall or rock in a
// colour photo. Grey: red and blue differences together at most this far
// from neutral.
constexpr int kGreyChroma = 12;
constexpr double kLeastGreyShare = 0.9;
// And its eyes and mouth are darker than its skin: its grey levels vary by
// at least this much (the faintest faces of bench/framing's small group
// photos vary by 15; an enlarged plain wall with its JPEG's noise, which
// the cascade's evened-out windows can take for a face, by less than 12).
constexpr double kLeastContrast = 12;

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

struct ColourMasks
{
    cv::Mat skin;
    cv::Mat grey;
};

ColourMasks colourMasks(const cv::Mat &ycrcb)
{
    ColourMasks masks;
    cv::inRange(ycrcb, kSkinLow, kSkinHigh, masks.skin);
    std::vector<cv::Mat> planes;
    cv::split(ycrcb, planes);
    cv::Mat red, blue;
    cv::absdiff(planes[1], cv::Scalar(128), red);
    cv::absdiff(planes[2], cv::Scalar(128), blue);
    cv::Mat chroma;
    cv::add(red, blue, chroma, cv::noArray(), CV_16U);
    masks.grey = chroma <= kGreyChroma;
    return masks;
}

double share(const cv::Mat &mask, const cv::Rect &area)
{
    return area.empty() ? 0 : cv::countNonZero(mask(area)) / double(area.area());
}

// A face the cascade found that looks like one in colour and contrast: the
// cascade evens out each window's contrast, so a plain wall, a piece of
// bark or a shuttle on a wall can pass it.
bool looksLikeFace(const cv::Rect &face, const cv::Mat &grey, const ColourMasks &masks)
{
    const cv::Rect picture(0, 0, grey.cols, grey.rows);
    const cv::Rect middle = cv::Rect(face.x + face.width / 5, face.y + face.height / 5, std::max(1, face.width * 3 / 5),
                                std::max(1, face.height * 3 / 5))
        & picture;
    const cv::Rect around =
        cv::Rect(face.x - face.width, face.y - face.height, face.width * 3, face.height * 3) & picture;
    if (middle.empty())
        return false;
    const bool skin = share(masks.skin, middle) >= kLeastSkinShare;
    const bool greyAmongGrey =
        share(masks.grey, middle) >= kLeastGreyShare && share(masks.grey, around) >= kLeastGreyShare;
    if (!skin && !greyAmongGrey)
        return false;
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey(middle), mean, deviation);
    return deviation[0] >= kLeastContrast;
}

QList<QRectF> faces(const cv::Mat &grey, const cv::Mat &ycrcb)
{
    std::vector<cv::Rect> found;
    threadCascade().classifier.detectMultiScale(grey, found, kScaleStep, kNeighbours, 0, kSmallestFace);
    QList<QRectF> out;
    if (found.empty())
        return out;
    const ColourMasks masks = colourMasks(ycrcb);
    for (const cv::Rect &face : found)
        if (looksLikeFace(face, grey, masks))
            out << fraction(face, grey.size());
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

QSize subjectDetectionSize(const QSize &photo)
{
    if (photo.isEmpty())
        return {};
    QSize size = photo.scaled(kDetectionShorterSide, kDetectionShorterSide, Qt::KeepAspectRatioByExpanding);
    if (size.width() > kDetectionLongerSide || size.height() > kDetectionLongerSide)
        size = photo.scaled(kDetectionLongerSide, kDetectionLongerSide, Qt::KeepAspectRatio);
    // Never enlarged: a small photo is looked at as it is.
    return size.width() >= photo.width() ? photo : size.expandedTo(QSize(1, 1));
}

PhotoSubjects detectSubjects(const QImage &picture, QString *error)
{
    if (picture.isNull())
        return {};
    // A larger picture is made small first: the time detection takes is
    // bounded whatever a caller hands in.
    const QSize size = subjectDetectionSize(picture.size());
    QImage colour =
        size != picture.size() ? picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : picture;
    colour = colour.convertToFormat(QImage::Format_RGB888);
    if (colour.isNull())
        return {};
    // The picture is this function's own: OpenCV reads its rows in place.
    const cv::Mat rgb(colour.height(), colour.width(), CV_8UC3, colour.bits(), size_t(colour.bytesPerLine()));
    PhotoSubjects subjects;
    try {
        cv::Mat ycrcb;
        cv::cvtColor(rgb, ycrcb, cv::COLOR_RGB2YCrCb);
        cv::Mat grey;
        cv::extractChannel(ycrcb, grey, 0);
        if (threadCascade().loaded)
            subjects.faces = faces(grey, ycrcb);
        else if (error)
            *error =
                msg(MessageId::FaceDataNotRead, { QDir::toNativeSeparators(QStringLiteral(QUILLORA_FACE_CASCADE)) });
        subjects.salient = salientRegion(grey);
    } catch (const cv::Exception &exception) {
        // Only memory runs out here on a picture this small; the photo keeps
        // its middle.
        if (error)
            *error = QString::fromStdString(exception.what());
        return {};
    }
    return subjects;
}

QSize subjectDetectionBox(const QString &path)
{
    const QSize size = wallpaperSourceSize(path);
    return size.isEmpty() ? QSize(kDetectionLongerSide, kDetectionLongerSide) : subjectDetectionSize(size);
}

PhotoSubjects findPhotoSubjects(const QString &path, QString *error)
{
    const QImage picture = readThumbnail(path, subjectDetectionBox(path), error);
    return picture.isNull() ? PhotoSubjects() : detectSubjects(picture, error);
}
