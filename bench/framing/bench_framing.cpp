// Runs each face detector on photos whose faces are known, proposes a focus
// from what it found and checks that every known face lies inside what a
// 1080 x 2400 screen shows; times detection against the thumbnail decode.
//
// Input: a list, one photo a line: path, then its known faces as
// x,y,w,h in the file's pixels (as turned by its orientation), separated by
// blanks, with ",aside" after a face turned aside; a photo without faces (a
// landscape) has none, and any face found there counts as a false one.
#include "project/framingproposal.h"
#include "project/subjectdetector.h"
#include "project/wallpapergeometry.h"
#include "util/imageio.h"

#include <dlib/image_processing/frontal_face_detector.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/saliency.hpp>

#include <opencv2/core/utility.hpp>

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include <time.h>

namespace {

struct Photo
{
    QString path;
    QSize size;
    QList<QRectF> faces; // fractions
    // A face turned aside (in profile): a detector of faces turned towards
    // the camera is not expected to find it, so the photo is counted apart.
    bool aside = false;
};

// A detector, handed the picture as decoded.
using Detect = std::function<QList<QRectF>(const QImage &picture)>;

// The processor time of this thread: the thumbnail threads keep every core
// busy, so what detection costs is its processor time, which the other
// programs on a shared machine disturb less than the clock.
double threadMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Candidate
{
    QString name;
    // The picture looked at: its longer side at most box, or (negative)
    // its shorter side at most -box and its longer one at most 1024.
    int box = 256;
    Detect detect;
};

QSize detectionBox(int box, const QSize &photo)
{
    if (box == 0)
        return subjectDetectionSize(photo);
    if (box > 0)
        return QSize(box, box);
    const QSize shortSide = photo.scaled(-box, -box, Qt::KeepAspectRatioByExpanding);
    return shortSide.boundedTo(QSize(1024, 1024));
}

QString boxName(int box)
{
    if (box == 0)
        return QStringLiteral("own");
    return box > 0 ? QString::number(box) : QStringLiteral("s%1").arg(-box);
}

// The picture's rows in place: the picture is the caller's own copy.
cv::Mat greyMat(QImage &grey)
{
    return cv::Mat(grey.height(), grey.width(), CV_8UC1, grey.bits(), size_t(grey.bytesPerLine()));
}

QList<QRectF> fractions(const std::vector<cv::Rect> &found, const QImage &grey)
{
    QList<QRectF> out;
    for (const cv::Rect &r : found)
        out << QRectF(double(r.x) / grey.width(), double(r.y) / grey.height(), double(r.width) / grey.width(),
            double(r.height) / grey.height());
    return out;
}

Detect cascade(const QString &file, double scaleFactor, int minNeighbours)
{
    auto classifier = std::make_shared<cv::CascadeClassifier>(file.toStdString());
    if (classifier->empty())
        qFatal("cannot read %s", qPrintable(file));
    return [classifier, scaleFactor, minNeighbours](const QImage &picture) {
        QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        // Contrast evened out locally, as the program's first detector did:
        // a global equalisation lets a large plain area flatten the face.
        cv::Mat m;
        cv::createCLAHE(2.0, cv::Size(8, 8))->apply(greyMat(grey), m);
        std::vector<cv::Rect> found;
        classifier->detectMultiScale(m, found, scaleFactor, minNeighbours, 0, cv::Size(20, 20));
        return fractions(found, grey);
    };
}

Detect hog(int upsample)
{
    auto detector = std::make_shared<dlib::frontal_face_detector>(dlib::get_frontal_face_detector());
    return [detector, upsample](const QImage &picture) {
        const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
        dlib::array2d<unsigned char> image(grey.height(), grey.width());
        for (int y = 0; y < grey.height(); ++y)
            std::copy_n(grey.constScanLine(y), grey.width(), &image[y][0]);
        double factor = 1;
        for (int i = 0; i < upsample; ++i) {
            dlib::pyramid_up(image);
            factor *= 2;
        }
        QList<QRectF> out;
        for (const dlib::rectangle &r : (*detector)(image))
            out << QRectF(r.left() / factor / grey.width(), r.top() / factor / grey.height(),
                r.width() / factor / grey.width(), r.height() / factor / grey.height());
        return out;
    };
}

QList<Photo> readList(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file));
    QList<Photo> photos;
    QTextStream text(&in);
    while (!text.atEnd()) {
        const QStringList parts = text.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        Photo photo;
        photo.path = parts[0];
        photo.size = wallpaperSourceSize(photo.path);
        if (photo.size.isEmpty())
            qFatal("cannot read %s", qPrintable(photo.path));
        for (int i = 1; i < parts.size(); ++i) {
            const QStringList n = parts[i].split(QLatin1Char(','));
            photo.aside = photo.aside || n.value(4) == QStringLiteral("aside");
            photo.faces << QRectF(n[0].toDouble() / photo.size.width(), n[1].toDouble() / photo.size.height(),
                n[2].toDouble() / photo.size.width(), n[3].toDouble() / photo.size.height());
        }
        photos << photo;
    }
    return photos;
}

// The faces are marked by hand to within about a tenth of their size, and
// a detector's box differs as much: a face counts as shown when the screen
// shows it but for a tenth of its width or height at each side (its eyes,
// nose and mouth), with half a pixel of rounding.
QRectF core(const QRectF &face)
{
    return face.adjusted(face.width() / 10, face.height() / 10, -face.width() / 10, -face.height() / 10);
}

bool inside(const QRectF &face, const QRectF &shown)
{
    return shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(core(face));
}

QRectF inPixels(const QRectF &fraction, const QSize &size)
{
    return QRectF(fraction.x() * size.width(), fraction.y() * size.height(), fraction.width() * size.width(),
        fraction.height() * size.height());
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QImageReader::setAllocationLimit(1024);
    // One thread, as on each of the list's threads, which keep every core
    // busy: OpenCV's own threads would only compete with them.
    cv::setNumThreads(1);
    QStringList args = app.arguments().mid(1);
    const bool show = args.removeAll(QStringLiteral("--show")) > 0;
    // --only NAME: the candidates whose name starts so; --title TEXT: the
    // set's name, printed first.
    QString only, title;
    for (qsizetype i = 0; i + 1 < args.size();) {
        if (args[i] == QStringLiteral("--only") || args[i] == QStringLiteral("--title")) {
            (args[i] == QStringLiteral("--only") ? only : title) = args[i + 1];
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: bench_framing [--show] [--only NAME] [--title TEXT] LIST\n");
        return 2;
    }
    const QList<Photo> photos = readList(args[0]);
    const QSize screen(1080, 2400);
    const QString cascades = QStringLiteral("/usr/share/opencv4/");
    QList<Candidate> candidates;
    // The program's own detector, on the picture it decodes, and on smaller
    // ones (it never enlarges a picture): what accuracy less time costs.
    for (int box : { 0, -240, -200 })
        candidates << Candidate{ QStringLiteral("quillora"), box,
            [](const QImage &picture) { return detectSubjects(picture).faces; } };
    const QList<int> boxes{ 256, 512, -300 };
    for (int box : boxes) {
        const QString haar = cascades + QStringLiteral("haarcascades/haarcascade_frontalface_default.xml");
        const QString lbp = cascades + QStringLiteral("lbpcascades/lbpcascade_frontalface_improved.xml");
        candidates << Candidate{ QStringLiteral("opencv-haar"), box, cascade(haar, 1.1, 5) };
        candidates << Candidate{ QStringLiteral("opencv-haar-1.2"), box, cascade(haar, 1.2, 3) };
        candidates << Candidate{ QStringLiteral("opencv-haar-1.3"), box, cascade(haar, 1.3, 2) };
        candidates << Candidate{ QStringLiteral("opencv-lbp"), box, cascade(lbp, 1.1, 3) };
        candidates << Candidate{ QStringLiteral("opencv-lbp-1.2"), box, cascade(lbp, 1.2, 2) };
        candidates << Candidate{ QStringLiteral("dlib-hog"), box, hog(0) };
        candidates << Candidate{ QStringLiteral("dlib-hog-up"), box, hog(1) };
    }
    if (!only.isEmpty())
        candidates.removeIf([&](const Candidate &candidate) { return !candidate.name.startsWith(only); });
    QList<int> sizes;
    for (const Candidate &candidate : candidates)
        if (!sizes.contains(candidate.box))
            sizes << candidate.box;
    if (!sizes.contains(256))
        sizes << 256;

    // The floor: the thumbnail decode itself, 256-pixel box, as the list's
    // threads read it; each photo's best of three.
    QHash<QString, double> decodeMs;
    QHash<QPair<QString, int>, QImage> decoded;
    QHash<QPair<QString, int>, double> decodedMs;
    for (const Photo &photo : photos) {
        for (int box : sizes) {
            double best = 1e9;
            QImage image;
            for (int round = 0; round < 3; ++round) {
                const double start = threadMs();
                image = readThumbnail(photo.path, detectionBox(box, photo.size));
                best = std::min(best, threadMs() - start);
            }
            if (image.isNull())
                qFatal("cannot decode %s", qPrintable(photo.path));
            decoded.insert({ photo.path, box }, image);
            decodedMs.insert({ photo.path, box }, best);
        }
        decodeMs.insert(photo.path, decodedMs.value({ photo.path, 256 }));
    }

    if (!title.isEmpty())
        std::printf("%s\n", qPrintable(title));
    // Saliency for photos without faces: the spectral residual on a 64-pixel
    // copy of the thumbnail, its brightest part's bounding box.
    {
        QList<double> ms;
        for (const Photo &photo : photos) {
            const double start = threadMs();
            QImage grey = decoded.value({ photo.path, 256 }).convertToFormat(QImage::Format_Grayscale8);
            cv::saliency::StaticSaliencySpectralResidual residual;
            cv::Mat map;
            residual.computeSaliency(greyMat(grey), map);
            ms << threadMs() - start;
        }
        std::printf("saliency (spectral residual on the 256-pixel thumbnail): median %.2f ms a photo\n", median(ms));
    }

    std::printf("box: the longer side of the picture looked at; s300: its shorter side (longer at most 1024);\n"
                "own: the program's own size for the photo (subjectDetectionSize)\n");
    std::printf("all faces: shown where they fit together; largest: shown (or the screen on it) where not;\n"
                "aside: photos with a face turned aside (in profile) framed so, counted apart;\n"
                "false: landscapes where a face was found; added/decode: detection and its larger decode\n"
                "against the 256-pixel thumbnail's decode, processor time of one thread, the median of the\n"
                "photos' ratios and the ratio of the sums\n");
    std::printf("%-18s %5s %11s %11s %7s %9s %10s %14s %6s\n", "candidate", "box", "all faces", "largest", "aside",
        "false", "detect ms", "added: median", "sum");
    for (const Candidate &candidate : candidates) {
        int fitting = 0, fittingKept = 0, notFitting = 0, largestKept = 0, noFace = 0, falseFound = 0, aside = 0,
            asideKept = 0;
        QList<double> ratios, detectMs;
        double addedSum = 0, decodeSum = 0;
        for (const Photo &photo : photos) {
            const QImage image = decoded.value({ photo.path, candidate.box });
            const double start = threadMs();
            const QList<QRectF> found = candidate.detect(image);
            const double ms = threadMs() - start;
            // What detection adds to the list's read: the larger decode
            // (the thumbnail is then made from it) and the detection.
            const double added = ms + decodedMs.value({ photo.path, candidate.box }) - decodeMs.value(photo.path);
            ratios << added / decodeMs.value(photo.path);
            addedSum += added;
            decodeSum += decodeMs.value(photo.path);
            detectMs << ms;
            if (show) {
                std::printf("%s %s %s:", qPrintable(candidate.name), qPrintable(boxName(candidate.box)),
                    qPrintable(photo.path));
                for (const QRectF &f : found) {
                    const QRectF p = inPixels(f, photo.size);
                    std::printf(" %.0f,%.0f,%.0f,%.0f", p.x(), p.y(), p.width(), p.height());
                }
                std::printf("\n");
            }
            if (photo.faces.isEmpty()) {
                ++noFace;
                falseFound += found.isEmpty() ? 0 : 1;
                continue;
            }
            const QPointF focus = proposedFocus(photo.size, PhotoSubjects{ found, {} }, screen);
            const WallpaperGeometry geometry = computeWallpaperGeometry(photo.size, screen, focus);
            const QRectF shown = geometry.visibleRect(0.5);
            QRectF all;
            for (const QRectF &face : photo.faces)
                all = all.united(core(inPixels(face, geometry.converted)));
            const bool allFit = all.width() <= shown.width() && all.height() <= shown.height();
            const bool allShown = std::all_of(photo.faces.cbegin(), photo.faces.cend(),
                [&](const QRectF &face) { return inside(inPixels(face, geometry.converted), shown); });
            if (photo.aside) {
                ++aside;
                asideKept += allShown;
            } else if (allFit) {
                ++fitting;
                fittingKept += allShown;
            } else {
                // The largest face shown whole, or where even that is larger
                // than the screen, the screen centred on it.
                ++notFitting;
                const QRectF largest = core(inPixels(*std::max_element(photo.faces.cbegin(), photo.faces.cend(),
                                                         [](const QRectF &a, const QRectF &b) {
                                                             return a.width() * a.height() < b.width() * b.height();
                                                         }),
                    geometry.converted));
                largestKept += largest.width() <= shown.width() && largest.height() <= shown.height()
                    ? shown.adjusted(-0.5, -0.5, 0.5, 0.5).contains(largest)
                    : largest.contains(shown.center());
            }
        }
        std::printf("%-18s %5s %5d/%-5d %5d/%-5d %3d/%-3d %4d/%-4d %10.2f %13.0f%% %5.0f%%\n",
            qPrintable(candidate.name), qPrintable(boxName(candidate.box)), fittingKept, fitting, largestKept,
            notFitting, asideKept, aside, falseFound, noFace, median(detectMs), 100 * median(ratios),
            100 * addedSum / decodeSum);
    }
    std::printf("decode of the 256-pixel thumbnail: median %.2f ms a photo, %lld photos\n", median(decodeMs.values()),
        qlonglong(photos.size()));
    return 0;
}
