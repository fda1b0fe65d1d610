// Adds real photos to the main window's list and compares the time with
// what QImageReader alone needs to decode the same photos at thumbnail size
// (one after the other, in the same run). Prints the ratio and the peak
// memory of the process.
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "shell/frmmain.h"
#include "shell/thumbnaillist.h"
#include "util/paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>

namespace {

qint64 peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

double decodeAloneSeconds(const QStringList &photos, QSize box)
{
    QElapsedTimer timer;
    timer.start();
    for (const QString &path : photos) {
        QImageReader reader(path);
        const QSize size = reader.size();
        if (size.width() > box.width() || size.height() > box.height())
            reader.setScaledSize(size.scaled(box, Qt::KeepAspectRatio));
        if (reader.read().isNull())
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    }
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QImageReader::setAllocationLimit(1024);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_thumbnails PHOTO_FOLDER\n");
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    QStringList photos;
    for (const QString &name : folder.entryList({ QStringLiteral("*.jpg") }, QDir::Files, QDir::Name))
        photos << folder.filePath(name);

    // Warm the file cache so both runs read from memory.
    for (const QString &path : photos) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            file.readAll();
    }

    QTemporaryDir home;
    UserConfig = new TUser(home.filePath(QStringLiteral("UserConfig")));
    TfrmMain window;
    window.show();
    UserConfig->setApplicationName(QStringLiteral("Bench"));
    window.updateActions();
    app.processEvents();

    const double alone = decodeAloneSeconds(photos, TThumbnailList::pictureSize());
    QElapsedTimer timer;
    timer.start();
    window.appendImages(photos);
    const double program = timer.nsecsElapsed() / 1e9;

    std::printf("photos: %lld\n", static_cast<long long>(photos.size()));
    std::printf("QImageReader alone at thumbnail size: %.3f s\n", alone);
    std::printf("adding them to the wallpaper:         %.3f s\n", program);
    std::printf("ratio (goal < 1.5): %.2f\n", program / alone);
    std::printf("peak memory (goal < 400 MB): %.0f MB\n", peakMemoryKb() / 1024.0);
    std::fflush(stdout);
    delete UserConfig;
    return 0;
}
