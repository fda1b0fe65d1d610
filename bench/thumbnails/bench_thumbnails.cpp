// Opens a wallpaper of 1,000 photos in the main window, as a user would:
// the first time with an empty thumbnail cache, then again in a new window
// with the cache as the first opening left it. Measures the time until
// every thumbnail is shown, the longest a click on the list waited for its
// answer while the thumbnails were read, and the peak memory of the
// process. Prints one line of figures for bench/thumbnails/run.sh, which
// compares them with a floor measured in the same run.
//
// usage: bench_thumbnails PHOTO_LIST_FILE (one path a line; XDG_CACHE_HOME
// points to an empty folder of the run)
#include "project/projectfile.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/frmmain.h"
#include "shell/thumbnaillist.h"
#include "shell/thumbnailloader.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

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

struct Opening
{
    double seconds = 0;
    double openCallSeconds = 0;
    qint64 longestClickMs = 0;
    qint64 longestAnswerMs = 0;
    int clicks = 0;
    bool complete = false;
};

// Opens project in a new window and waits until every thumbnail is shown.
// Meanwhile a click on a row of the list is posted every 50 ms, as the
// window system would deliver it; its wait is the time until the list
// answers by making the row current; the window's whole answer (the
// preview of the photo clicked, decoded by the window) is measured too.
Opening openInNewWindow(const QString &project, int photoCount)
{
    Opening result;
    TfrmMain window;
    window.show();
    QApplication::processEvents();
    TThumbnailList *list = window.thumbnails();
    QEventLoop loop;
    QObject::connect(list->loader(), &TThumbnailLoader::finished, &loop, &QEventLoop::quit);

    QElapsedTimer clickTimer;
    bool clickPending = false;
    int row = 0;
    bool answerPending = false;
    QObject::connect(list->selectionModel(), &QItemSelectionModel::currentChanged, [&] {
        if (clickPending) {
            result.longestClickMs = qMax(result.longestClickMs, clickTimer.elapsed());
            clickPending = false;
            answerPending = true;
            ++result.clicks;
        }
    });
    QObject::connect(list, &TThumbnailList::userSelected, [&] {
        if (answerPending) {
            result.longestAnswerMs = qMax(result.longestAnswerMs, clickTimer.elapsed());
            answerPending = false;
        }
    });
    QTimer clicker;
    clicker.setInterval(50);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (clickPending || answerPending || list->count() == 0)
            return;
        row = (row + 7) % list->count();
        QListWidgetItem *item = list->item(row);
        list->scrollToItem(item);
        const QPointF at = list->visualItemRect(item).center();
        const QPointF global = list->viewport()->mapToGlobal(at);
        clickPending = true;
        clickTimer.start();
        QApplication::postEvent(list->viewport(),
            new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QApplication::postEvent(list->viewport(),
            new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    });

    QElapsedTimer timer;
    timer.start();
    clicker.start();
    const bool read = window.readProject(project);
    result.openCallSeconds = timer.nsecsElapsed() / 1e9;
    if (read && list->loader()->isLoading())
        loop.exec();
    result.seconds = timer.nsecsElapsed() / 1e9;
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
    QImageReader::setAllocationLimit(1024);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_thumbnails PHOTO_LIST_FILE\n");
        return 2;
    }
    QFile listFile(QString::fromLocal8Bit(argv[1]));
    if (!listFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 2;
    }
    TImageInfoList photos;
    for (const QByteArray &line : listFile.readAll().split('\n')) {
        if (!line.isEmpty())
            photos.addImage(QString::fromLocal8Bit(line));
    }

    QTemporaryDir home;
    UserConfig = new TUser(home.filePath(QStringLiteral("UserConfig")));
    const QString project = home.filePath(QStringLiteral("many.xml"));
    WriteProjectFile(project, UserConfig->newWallpaperIdentity(QStringLiteral("Bench")), photos);

    const Opening first = openInNewWindow(project, photos.imageCount());
    const Opening again = openInNewWindow(project, photos.imageCount());
    std::printf("photos=%d first=%.3f first_open_call=%.3f first_click_ms=%lld first_answer_ms=%lld first_clicks=%d "
                "reopen=%.3f reopen_click_ms=%lld reopen_answer_ms=%lld peak_mb=%.0f complete=%d\n",
        photos.imageCount(), first.seconds, first.openCallSeconds, static_cast<long long>(first.longestClickMs),
        static_cast<long long>(first.longestAnswerMs), first.clicks, again.seconds,
        static_cast<long long>(again.longestClickMs), static_cast<long long>(again.longestAnswerMs),
        peakMemoryKb() / 1024.0, first.complete && again.complete ? 1 : 0);
    std::fflush(stdout);
    delete UserConfig;
    return 0;
}
