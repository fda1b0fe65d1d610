// Adds real photos to the main window's list and compares the time with
// what QImageReader alone needs to decode the same photos at thumbnail size
// (one after the other, in the same run). Prints the ratio and the peak
// memory of the process. Then a wallpaper of 1,000 photos is loaded with its
// thumbnails and saved: the time, the longest the window did not answer,
// and the peak memory.
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/frmmain.h"
#include "shell/thumbnaillist.h"
#include "util/paths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTimer>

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
    window.wallpaper()->reset(UserConfig->newWallpaperIdentity(QStringLiteral("Bench")), {}, QString());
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

    // A wallpaper of 1,000 photos (the same photos over and over) is loaded,
    // its thumbnails shown and saved again. The window must keep answering:
    // a timer that should tick every 10 ms records the longest gap between
    // two ticks while the work runs.
    QStringList many;
    while (many.size() < 1000)
        many << photos.at(many.size() % photos.size());
    TImageInfoList list;
    for (const QString &path : many)
        list.addImage(path);
    const QString project = home.filePath(QStringLiteral("many.xml"));
    WriteProjectFile(project, window.wallpaper()->identity(), list);

    qint64 longestGapMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGapMs = qMax(longestGapMs, sinceTick.restart()); });
    auto watchWindow = [&] {
        longestGapMs = 0;
        sinceTick.start();
        ticker.start();
    };
    auto longestGap = [&] {
        app.processEvents();
        ticker.stop();
        return qMax(longestGapMs, sinceTick.elapsed());
    };

    watchWindow();
    timer.restart();
    const bool loaded = window.readProject(project);
    const double loading = timer.nsecsElapsed() / 1e9;
    const qint64 loadGap = longestGap();
    watchWindow();
    timer.restart();
    const bool saved = window.writeProject(home.filePath(QStringLiteral("many-saved.xml")));
    const double saving = timer.nsecsElapsed() / 1e9;
    const qint64 saveGap = longestGap();
    std::printf("\n1,000 photos: loaded with thumbnails in %.2f s%s, saved in %.2f s%s\n", loading,
        loaded && window.thumbnails()->count() == 1000 ? "" : " (FAILED)", saving, saved ? "" : " (FAILED)");
    std::printf("longest the window did not answer (goal < 250 ms): loading %lld ms, saving %lld ms\n",
        static_cast<long long>(loadGap), static_cast<long long>(saveGap));
    std::printf("peak memory with 1,000 photos (goal < 1 GB): %.0f MB\n", peakMemoryKb() / 1024.0);
    std::fflush(stdout);
    delete UserConfig;
    return 0;
}
