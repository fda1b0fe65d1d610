// The time until the list has the thumbnail of a phone's HEIC photo, and,
// for comparison in the same run, the time its whole picture takes to
// decode. Prints one line a photo for bench/heic/run.sh.
//
// usage: bench_heic PHOTO... (each read RUNS times, 3 unless QUILLORA_BENCH_RUNS says)
#include "util/imageio.h"
#include "util/paths.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const int asked = qEnvironmentVariableIntValue("QUILLORA_BENCH_RUNS");
    const int runs = asked > 0 ? asked : 3;
    // The list's large thumbnails.
    const QSize box(256, 256);
    for (const QString &path : app.arguments().mid(1)) {
        // Asked as the list asks, which also brings in the HEIF reader.
        if (!isImageFile(path)) {
            std::fprintf(stderr, "%s: not a photo of a type the program reads\n", qPrintable(path));
            return 1;
        }
        std::vector<double> thumbnail;
        std::vector<double> whole;
        QString error;
        QSize size;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            const QImage picture = readThumbnail(path, box, &error);
            thumbnail.push_back(double(timer.nsecsElapsed()) / 1e6);
            size = picture.size();
            timer.restart();
            PhotoFile photo(path);
            const QImage full = photo.read(qint64(4) << 30);
            whole.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (full.isNull())
                std::fprintf(stderr, "%s\n", qPrintable(photo.errorString()));
        }
        std::printf("photo=%s thumbnail_ms=%.1f thumbnail=%dx%d whole_ms=%.1f error=%s\n", qPrintable(path),
            median(thumbnail), size.width(), size.height(), median(whole),
            error.isEmpty() ? "none" : qPrintable(QString(error).replace(QLatin1Char(' '), QLatin1Char('_'))));
    }
    return 0;
}
