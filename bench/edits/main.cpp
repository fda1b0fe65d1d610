// Times each editor edit on one real photo: (edit + writing the step file as
// JPEG at quality 100, as the editor writes it) against libjpeg-turbo's own
// cjpeg -quality 100 encoding the same pixels, both measured in the same
// run, median of several runs. Prints one ratio per edit: every edit of the
// editor's catalogue (the edits with a live preview at their starting
// value), then the edits of the drawing tools on boxes and lines a user
// might draw.
//
// Usage: bench_edits PHOTO [--runs N] [--megapixels MP] [--only TEXT]

#include "editing/editcatalogue.h"
#include "editing/imageops.h"
#include "util/jpegcodec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct Edit
{
    QString name;
    double goal;
    std::function<QImage(const QImage &)> apply;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The editor's step writer for JPEG photos: libjpeg-turbo at quality 100.
void writeStep(const QImage &image, const QString &path)
{
    QFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly) || !JpegCodec::encode(image, &file, 100, false, &reason)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(reason));
        std::exit(2);
    }
}

// The floor: cjpeg -quality 100 on the same pixels in the same channels,
// given as a PPM file written beforehand. A step in colour pixels is a
// colour JPEG even when every pixel is grey; only a grey image (8 bits a
// pixel) is a grey JPEG, from a PGM file.
double cjpegMs(const QImage &image, const QString &folder)
{
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const QString input = folder + (grey ? QStringLiteral("/floor.pgm") : QStringLiteral("/floor.ppm"));
    image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888).save(input, grey ? "PGM" : "PPM");
    QElapsedTimer timer;
    timer.start();
    const int code = QProcess::execute(QStringLiteral("cjpeg"),
        { QStringLiteral("-quality"), QStringLiteral("100"), QStringLiteral("-outfile"),
            folder + QStringLiteral("/floor.jpg"), input });
    const double ms = timer.nsecsElapsed() / 1e6;
    if (code != 0) {
        std::fprintf(stderr, "cjpeg failed (install libjpeg-turbo-progs)\n");
        std::exit(2);
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int runs = 5;
    double megapixels = 12;
    QString photo;
    QString only;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == QLatin1String("--megapixels") && i + 1 < args.size())
            megapixels = args[++i].toDouble();
        else
            photo = args[i];
    }
    if (photo.isEmpty()) {
        std::fprintf(stderr, "usage: bench_edits PHOTO [--runs N] [--megapixels MP] [--only TEXT]\n");
        return 2;
    }

    QImageReader::setAllocationLimit(1024);
    QImageReader reader(photo);
    QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s: %s\n", qPrintable(photo), qPrintable(reader.errorString()));
        return 2;
    }
    // Scale to the wanted size unless the photo is already within 5 % of it.
    const double have = double(image.width()) * image.height() / 1e6;
    if (megapixels > 0 && std::abs(have / megapixels - 1) > 0.05) {
        const double scale = std::sqrt(megapixels / have);
        image = image.scaled(int(std::lround(image.width() * scale)), int(std::lround(image.height() * scale)),
            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    image = ImageOps::toWorkingFormat(image);

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "cannot make a scratch folder\n");
        return 2;
    }
    const QString stepPath = folder.filePath(QStringLiteral("step.jpg"));

    std::vector<Edit> edits;
    for (const OneClickEdit &edit : oneClickEdits())
        edits.push_back({ QString::fromLatin1(edit.id), 1.5, edit.apply });
    for (const ParamEdit &edit : paramEdits()) {
        edits.push_back({ QStringLiteral("%1 %2").arg(QLatin1String(edit.id)).arg(edit.initial), 1.5,
            [&edit](const QImage &i) { return edit.apply(i, edit.initial); } });
    }
    // Black and white at the level it chooses itself (a typed -2).
    if (const ParamEdit *blackWhite = findParamEdit(QStringLiteral("Blackwhite"))) {
        edits.push_back({ QStringLiteral("Blackwhite auto"), 1.5,
            [blackWhite](const QImage &i) { return blackWhite->apply(i, ImageOps::AutoThresholdLevel); } });
    }
    const int w = image.width(), h = image.height();
    edits.push_back({ QStringLiteral("crop"), 1.5,
        [w, h](const QImage &i) { return ImageOps::crop(i, w / 10, h / 10, w - w / 10, h - h / 10); } });
    edits.push_back({ QStringLiteral("clear area"), 1.5, [w, h](const QImage &i) {
                         return ImageOps::clearArea(i, QRect(w / 4, h / 4, w / 2, h / 2), QColor(255, 255, 255));
                     } });
    edits.push_back({ QStringLiteral("rotate 7.5"), 3, [](const QImage &i) { return ImageOps::rotate(i, 7.5); } });
    edits.push_back({ QStringLiteral("rotate -33"), 3, [](const QImage &i) { return ImageOps::rotate(i, -33); } });

    std::printf("photo %s, %d x %d (%.1f MP), %d threads, median of %d runs\n", qPrintable(photo), w, h,
        w * double(h) / 1e6, QThreadPool::globalInstance()->maxThreadCount(), runs);
    std::printf("%-18s %10s %10s %10s %7s %5s\n", "edit", "edit ms", "cjpeg ms", "edit+write", "ratio", "goal");
    QStringList over;
    QElapsedTimer timer;
    for (const Edit &edit : edits) {
        if (!only.isEmpty() && !edit.name.contains(only, Qt::CaseInsensitive))
            continue;
        std::vector<double> editOnly, editAndWrite, writeOnly;
        for (int run = 0; run < runs; ++run) {
            timer.start();
            const QImage result = edit.apply(image);
            const double editTime = timer.nsecsElapsed() / 1e6;
            writeStep(result, stepPath);
            editAndWrite.push_back(timer.nsecsElapsed() / 1e6);
            editOnly.push_back(editTime);
            writeOnly.push_back(cjpegMs(result, folder.path()));
        }
        const double ratio = median(editAndWrite) / median(writeOnly);
        std::printf("%-18s %10.1f %10.1f %10.1f %7.2f %5.1f%s\n", qPrintable(edit.name), median(editOnly),
            median(writeOnly), median(editAndWrite), ratio, edit.goal, ratio < edit.goal ? "" : "  OVER");
        std::fflush(stdout);
        if (ratio >= edit.goal)
            over << edit.name;
    }
    if (over.isEmpty()) {
        std::printf("every edit under its goal\n");
        return 0;
    }
    std::printf("over goal: %s\n", qPrintable(over.join(QStringLiteral(", "))));
    return 1;
}
