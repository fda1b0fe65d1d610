// Opens a wallpaper of 1,000 photos in the main window, as a user would:
// the first time with an empty thumbnail cache, alone; again with an empty
// cache while photos are clicked and looked at; then in a new window with
// the cache as that opening left it. Measures the time until every
// thumbnail is shown, the longest a click on the list waited for its
// answer while the thumbnails were read, how soon the photo clicked was on
// the preview, and the peak memory of the process. Prints one line of figures for bench/thumbnails/run.sh, which
// compares them with a floor measured in the same run.
//
// usage: bench_thumbnails PHOTO_LIST_FILE (one path a line; XDG_CACHE_HOME
// points to an empty folder of the run)
#include "project/appcontext.h"
#include "project/projectfile.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/mainwindow.h"
#include "shell/thumbnaillist.h"
#include "shell/thumbnailloader.h"
#include "util/jpegcodec.h"
#include "util/memory.h"
#include "widgets/imageview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <sys/resource.h>
#include <unistd.h>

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

// The processor time of the whole process so far, every thread's, user and system.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The time the hypervisor has taken from all of this machine's cores so far
// ("steal" in /proc/stat): time in which nothing here ran, counted neither
// as this process's processor time nor as idle.
double stealSeconds()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    return fields.size() > 8 ? double(fields.at(8).toLongLong()) / double(sysconf(_SC_CLK_TCK)) : 0;
}

struct Opening
{
    double seconds = 0;
    double cpuSeconds = 0;
    double stealSeconds = 0;
    double openCallSeconds = 0;
    qint64 longestClickMs = 0;
    qint64 longestAnswerMs = 0;
    qint64 longestPreviewMs = 0;
    int clicks = 0;
    bool complete = false;
};

// Opens project in a new window and waits until every thumbnail is shown.
// With clicks, a click on a row of the list is posted every 50 ms, as the
// window system would deliver it, while the photo clicked before is on the
// preview: a user who clicks and looks. Its wait is the time until the list
// answers by making the row current; the window's whole answer to it, and
// the time until the preview shows the photo clicked (read on a thread of
// its own), are measured too.
Opening openInNewWindow(AppContext &context, const QString &project, int photoCount, bool clicks)
{
    Opening result;
    MainWindow window(context);
    window.show();
    QApplication::processEvents();
    ThumbnailList *list = window.thumbnails();
    QEventLoop loop;
    QObject::connect(list->loader(), &ThumbnailLoader::finished, &loop, &QEventLoop::quit);

    QElapsedTimer clickTimer;
    bool clickPending = false;
    int row = 0;
    bool answerPending = false;
    QString clickedPath;
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, [&] {
        if (clickPending) {
            result.longestClickMs = qMax(result.longestClickMs, clickTimer.elapsed());
            clickPending = false;
            answerPending = true;
            ++result.clicks;
        }
    });
    QObject::connect(list, &ThumbnailList::userSelected, [&] {
        if (answerPending) {
            result.longestAnswerMs = qMax(result.longestAnswerMs, clickTimer.elapsed());
            answerPending = false;
        }
    });
    QObject::connect(window.preview(), &ImageView::imageChanged, [&] {
        if (!clickedPath.isEmpty() && window.preview()->fileName() == clickedPath) {
            result.longestPreviewMs = qMax(result.longestPreviewMs, clickTimer.elapsed());
            clickedPath.clear();
        }
    });
    QTimer clicker;
    clicker.setInterval(50);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (clickPending || answerPending || !clickedPath.isEmpty() || list->count() == 0)
            return;
        row = (row + 7) % list->count();
        QListWidgetItem *item = list->item(row);
        list->scrollToItem(item);
        const QPointF at = list->visualItemRect(item).center();
        const QPointF global = list->viewport()->mapToGlobal(at);
        clickPending = true;
        clickTimer.start();
        if (window.preview()->fileName() != list->pathAt(row))
            clickedPath = list->pathAt(row);
        QApplication::postEvent(list->viewport(),
            new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QApplication::postEvent(list->viewport(),
            new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });

    QElapsedTimer timer;
    timer.start();
    const double cpuAtStart = cpuSeconds();
    const double stealAtStart = stealSeconds();
    if (clicks)
        clicker.start();
    const bool read = window.readProject(project);
    result.openCallSeconds = timer.nsecsElapsed() / 1e9;
    if (read && list->loader()->isLoading())
        loop.exec();
    result.seconds = timer.nsecsElapsed() / 1e9;
    result.cpuSeconds = cpuSeconds() - cpuAtStart;
    result.stealSeconds = stealSeconds() - stealAtStart;
    clicker.stop();
    int shown = 0;
    for (const QString &path : list->paths())
        shown += list->hasPicture(path) ? 1 : 0;
    result.complete = read && list->count() == photoCount && shown == photoCount;
    window.wallpaper()->setModified(false);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // As the program starts.
    returnLargeBuffersAtOnce();
    QImageReader::setAllocationLimit(1024);
    JpegCodec::limitScanBuffers(qint64(1024) << 20);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_thumbnails PHOTO_LIST_FILE\n");
        return 2;
    }
    QFile listFile(QString::fromLocal8Bit(argv[1]));
    if (!listFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    ImageInfoList photos;
    for (const QByteArray &line : listFile.readAll().split('\n')) {
        if (!line.isEmpty())
            photos.addImage(QString::fromLocal8Bit(line));
    }

    QTemporaryDir home;
    AppContext context(QCoreApplication::applicationDirPath());
    context.setSettings(std::make_unique<User>(home.filePath(QStringLiteral("UserConfig"))));
    const QString project = home.filePath(QStringLiteral("many.xml"));
    // QUILLORA_BENCH_PROPOSE=1: the wallpaper proposes framings, so each
    // photo's subjects are found on the thumbnail threads as well.
    WallpaperIdentity identity = context.settings()->newWallpaperIdentity(QStringLiteral("Bench"));
    identity.proposeFraming = qEnvironmentVariableIntValue("QUILLORA_BENCH_PROPOSE");
    writeProjectFile(project, identity, photos);

    // The first opening is measured alone against the floor; a second one,
    // with the thumbnail cache emptied again, is used by a user who clicks
    // and looks; then the wallpaper is opened once more with the cache warm.
    const QString thumbnails =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails");
    // QUILLORA_BENCH_REOPEN_ONLY=1: only the reopening, as a new run of the
    // program that finds the caches an earlier run left.
    const bool reopenOnly = qEnvironmentVariableIntValue("QUILLORA_BENCH_REOPEN_ONLY");
    Opening first, used;
    if (!reopenOnly) {
        first = openInNewWindow(context, project, photos.imageCount(), false);
        QDir(thumbnails).removeRecursively();
        used = openInNewWindow(context, project, photos.imageCount(), true);
    }
    const Opening again = openInNewWindow(context, project, photos.imageCount(), true);
    std::printf("photos=%d first=%.3f first_cpu=%.3f first_steal=%.3f first_open_call=%.3f used=%.3f "
                "first_click_ms=%lld first_answer_ms=%lld "
                "first_clicks=%d first_preview_ms=%lld reopen=%.3f reopen_click_ms=%lld reopen_answer_ms=%lld "
                "peak_mb=%.0f complete=%d\n",
        photos.imageCount(), first.seconds, first.cpuSeconds, first.stealSeconds, first.openCallSeconds, used.seconds,
        static_cast<long long>(used.longestClickMs), static_cast<long long>(used.longestAnswerMs), used.clicks,
        static_cast<long long>(used.longestPreviewMs), again.seconds, static_cast<long long>(again.longestClickMs),
        static_cast<long long>(again.longestAnswerMs), peakMemoryKb() / 1024.0,
        (reopenOnly || (first.complete && used.complete)) && again.complete ? 1 : 0);
    std::fflush(stdout);
    return 0;
}
