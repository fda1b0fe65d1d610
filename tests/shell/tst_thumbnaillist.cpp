#include "apk/publish.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "mainwindowfixture.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/mainwindow.h"
#include "shell/previewloader.h"
#include "shell/thumbnaillist.h"
#include "shell/thumbnailloader.h"
#include "shell/welcomepanel.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"
#include "widgets/imageview.h"

#include <QAbstractButton>
#include <QMutex>
#include <QMutexLocker>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTest>
#include <QWaitCondition>

namespace {

// Reads thumbnails only as the test lets it, and records which photos were
// asked for in what order.
class GatedReader
{
public:
    QImage read(const QString &path)
    {
        QMutexLocker lock(&m_mutex);
        m_asked << path;
        ++m_waiting;
        m_changed.wakeAll();
        while (!m_open && m_permits == 0)
            m_changed.wait(&m_mutex);
        if (!m_open)
            --m_permits;
        --m_waiting;
        if (path.endsWith(QLatin1String("broken.png")))
            return {};
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        return picture;
    }
    void let(int count)
    {
        QMutexLocker lock(&m_mutex);
        m_permits += count;
        m_changed.wakeAll();
    }
    void openFully()
    {
        QMutexLocker lock(&m_mutex);
        m_open = true;
        m_changed.wakeAll();
    }
    int waiting() const
    {
        QMutexLocker lock(&m_mutex);
        return m_waiting;
    }
    QStringList asked() const
    {
        QMutexLocker lock(&m_mutex);
        return m_asked;
    }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QStringList m_asked;
    int m_waiting = 0;
    int m_permits = 0;
    bool m_open = false;
};

} // namespace

class TestThumbnailList : public QObject, protected MainWindowFixture
{
    Q_OBJECT

    QStringList photos(int count)
    {
        QStringList paths;
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        for (int i = 0; i < count; ++i) {
            paths << m_dir.filePath(QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0')));
            if (!QFileInfo::exists(paths.last()))
                image.save(paths.last());
        }
        return paths;
    }

    ThumbnailLoader *loader() const { return list()->loader(); }

    /** A wallpaper whose thumbnails are read by reader, with photos in it as the user adds them. */
    void openWallpaperWith(GatedReader *reader, const QStringList &paths)
    {
        m_window->wallpaper()->reset(settings()->newWallpaperIdentity(QStringLiteral("W")), {}, QString());
        loader()->setReader([reader](const QString &path, QString *error) {
            *error = QStringLiteral("%1: cannot be read").arg(path);
            return reader->read(path);
        });
        m_window->appendImages(paths);
    }

    // Makes the list as wide as columns thumbnails side by side need.
    void setListColumns(int columns)
    {
        auto *splitter = m_window->findChild<QSplitter *>(QStringLiteral("pnlMain"));
        const int frame = list()->width() - list()->contentsRect().width();
        const int scrollBar = list()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list());
        const int width = columns * ThumbnailList::kCellWidth + frame + scrollBar + 10;
        splitter->setSizes({ width, splitter->width() - width });
        QTRY_COMPARE(list()->width(), width);
    }

    void clickRow(int row)
    {
        const QRect rect = list()->visualItemRect(list()->item(row));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

private Q_SLOTS:
    void init() { openMainWindow(); }
    void cleanup()
    {
        // Whatever a test left waiting is read, so the window can go.
        if (m_reader)
            m_reader->openFully();
        closeMainWindow();
        m_reader.reset();
    }

    // The photos are in the list at once; while their pictures are read,
    // the user selects and the commands follow, the bar shows the count, and
    // Stop ends the reading: nothing waiting is read afterwards.
    void usableAndStoppedWhileFilling()
    {
        m_reader = std::make_unique<GatedReader>();
        const QStringList paths = photos(30);
        openWallpaperWith(m_reader.get(), paths);
        QCOMPARE(list()->count(), 30);
        QVERIFY(loader()->isLoading());
        const int threads = loader()->threadCount();
        QTRY_COMPARE(m_reader->waiting(), threads);

        auto *panel = list()->findChild<QWidget *>(QStringLiteral("pnlThumbnails"));
        auto *stop = list()->findChild<QAbstractButton *>(QStringLiteral("btnStopThumbnails"));
        QVERIFY(panel && stop);
        QTRY_VERIFY(panel->isVisible());
        QVERIFY(list()->isEnabled() && stop->isEnabled());

        clickRow(3);
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ 3 });
        for (const char *name : { "actRemove", "actEditImage", "actMoveup", "actMovedown", "actBuild" })
            QVERIFY2(action(name)->isEnabled(), name);

        m_reader->let(2);
        QTRY_COMPARE(loader()->done(), 2);
        QCOMPARE(loader()->total(), 30);
        QTRY_COMPARE(m_reader->waiting(), threads); // the next ones have started
        const int asked = int(m_reader->asked().size());
        int shown = 0;
        for (const QString &path : paths)
            shown += list()->hasPicture(path) ? 1 : 0;
        QCOMPARE(shown, 2);

        QSignalSpy finished(loader(), &ThumbnailLoader::finished);
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(loader()->total(), 2 + threads);
        m_reader->openFully();
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().toBool(), true);
        QVERIFY(!panel->isVisible());
        loader()->waitForIdle();
        QCOMPARE(m_reader->asked().size(), asked); // nothing waiting was read after Stop
        for (const QString &path : paths)
            QCOMPARE(list()->hasPicture(path), m_reader->asked().contains(path));
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ 3 });
    }

    // Scrolled while it fills, the list reads the photos on screen next, in
    // a column as in a grid.
    void photosOnScreenComeFirst_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("a column") << 1;
        QTest::newRow("a grid") << 3;
    }

    void photosOnScreenComeFirst()
    {
        QFETCH(int, columns);
        setListColumns(columns);
        m_reader = std::make_unique<GatedReader>();
        const QStringList paths = photos(200);
        openWallpaperWith(m_reader.get(), paths);
        const int threads = loader()->threadCount();
        QTRY_COMPARE(m_reader->waiting(), threads);
        // The view keeps its current row in sight when it lays its rows out:
        // the row scrolled to is made the current one, the selection stays.
        list()->setCurrentRow(100, QItemSelectionModel::NoUpdate);
        list()->scrollToItem(list()->item(100), QAbstractItemView::PositionAtCenter);
        // The list lays its rows out again on an event of its own; what is on
        // screen is judged once that has run.
        QCoreApplication::processEvents();

        QStringList onScreen;
        for (int row = 0; row < list()->count(); ++row) {
            if (list()->visualItemRect(list()->item(row)).intersects(list()->viewport()->rect()))
                onScreen << paths.at(row);
        }
        QVERIFY(!onScreen.isEmpty() && !onScreen.contains(paths.first()) && !onScreen.contains(paths.last()));
        // While the first reads are held, the rows on screen wait first.
        QStringList next = loader()->waiting().mid(0, onScreen.size());
        next.sort();
        QCOMPARE(next, onScreen);
        QSignalSpy finished(loader(), &ThumbnailLoader::finished);
        m_reader->openFully();
        QVERIFY(finished.wait());
        QCOMPARE(m_reader->asked().size(), 200);
        QVERIFY(list()->hasPicture(paths.last()) && list()->hasPicture(paths.at(100)));
    }

    // A column wide enough for two thumbnails or more becomes a grid, read
    // row by row, and a drop there goes beside the thumbnail it lands on.
    void gridWhenWide_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("one") << 1;
        QTest::newRow("two") << 2;
        QTest::newRow("four") << 4;
    }

    void gridWhenWide()
    {
        QFETCH(int, columns);
        m_reader = std::make_unique<GatedReader>();
        m_reader->openFully();
        setListColumns(columns);
        const QStringList paths = photos(9);
        openWallpaperWith(m_reader.get(), paths);
        QCOMPARE(list()->isGrid(), columns > 1);
        QCOMPARE(list()->paths(), paths);
        // Thumbnails side by side in the first row, then the next row.
        QTRY_VERIFY(list()->visualItemRect(list()->item(0)).isValid());
        for (int row = 1; row < paths.size(); ++row) {
            const QRect before = list()->visualItemRect(list()->item(row - 1));
            const QRect rect = list()->visualItemRect(list()->item(row));
            if (row % columns == 0) {
                QVERIFY2(rect.top() > before.top(), qPrintable(QString::number(row)));
                QCOMPARE(rect.left(), list()->visualItemRect(list()->item(0)).left());
            } else {
                QCOMPARE(rect.top(), before.top());
                QVERIFY2(rect.left() > before.left(), qPrintable(QString::number(row)));
            }
        }
        // A drop on the second half of the first thumbnail puts photos after it.
        const QRect first = list()->visualItemRect(list()->item(0));
        const QPoint secondHalf = columns > 1 ? QPoint(first.right() - 5, first.center().y())
                                              : QPoint(first.center().x(), first.bottom() - 5);
        QCOMPARE(list()->dropRow(secondHalf), 1);
        QCOMPARE(list()->dropRow(first.topLeft() + QPoint(5, 5)), 0);
        if (columns > 1 && paths.size() % columns != 0) {
            // Beside the last thumbnail, where its row has room: after it.
            const QRect last = list()->visualItemRect(list()->item(int(paths.size()) - 1));
            QCOMPARE(list()->dropRow(QPoint(last.right() + 20, last.center().y())), int(paths.size()));
        }
        // Narrow again: a column.
        setListColumns(1);
        QVERIFY(!list()->isGrid());
        QCOMPARE(list()->visualItemRect(list()->item(1)).left(), list()->visualItemRect(list()->item(0)).left());
    }

    // Photos that leave the list are no longer waited for: a wallpaper
    // opened while the last one's pictures are read reads only its own.
    void anotherWallpaperDropsWhatWaits()
    {
        m_reader = std::make_unique<GatedReader>();
        const QStringList paths = photos(40);
        openWallpaperWith(m_reader.get(), paths.mid(0, 30));
        const int threads = loader()->threadCount();
        QTRY_COMPARE(m_reader->waiting(), threads);
        QSignalSpy finished(loader(), &ThumbnailLoader::finished);
        openWallpaperWith(m_reader.get(), paths.mid(30));
        QCOMPARE(list()->count(), 10);
        m_reader->openFully();
        QVERIFY(finished.wait());
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(m_reader->asked().size(), threads + 10);
        for (const QString &path : paths.mid(30))
            QVERIFY(list()->hasPicture(path));
    }

    // A photo whose picture cannot be read says why in its row, and is not
    // read again when the list changes.
    void anUnreadablePictureIsNamedOnce()
    {
        m_reader = std::make_unique<GatedReader>();
        m_reader->openFully();
        QStringList paths = photos(3);
        const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
        QVERIFY(QFile::copy(paths.first(), broken));
        paths.insert(1, broken);
        QSignalSpy finished(loader(), &ThumbnailLoader::finished);
        openWallpaperWith(m_reader.get(), paths);
        QVERIFY(finished.wait());
        QCOMPARE(list()->count(), 4);
        QCOMPARE(list()->item(1)->toolTip(), broken + QStringLiteral(": cannot be read"));
        QCOMPARE(list()->item(2)->toolTip(), paths.at(2));
        const int asked = int(m_reader->asked().size());
        clickRow(0);
        action("actMovedown")->trigger();
        QCOMPARE(list()->pathAt(1), paths.first());
        QVERIFY(!loader()->isLoading());
        QCOMPARE(m_reader->asked().size(), asked);
        QCOMPARE(list()->item(0)->toolTip(), broken + QStringLiteral(": cannot be read"));
    }

    // A photo the build would refuse is marked in the list, with the reason
    // and what to do, as soon as its thumbnail is read (the loader judges
    // every photo by its header, also one whose picture the desktop's
    // cache holds).
    void aPhotoTheBuildWouldRefuseIsMarked()
    {
        QStringList paths = photos(2);
        const QString huge = m_dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(writePngBomb(huge, 100000, 100000, false, false, true));
        paths.insert(1, huge);
        m_window->wallpaper()->reset(settings()->newWallpaperIdentity(QStringLiteral("W")), {}, QString());
        QSignalSpy finished(loader(), &ThumbnailLoader::finished);
        m_window->appendImages(paths);
        QVERIFY(finished.wait(120000));
        const QString refusal = list()->refusal(huge);
        QCOMPARE(refusal, PhotoPublish::conversionProblem(huge));
        QVERIFY2(refusal.startsWith(msg(
                     MessageId::ReasonTooManyPixels, { 100000, 100000, int(PhotoPublish::kMaxPhotoPixels / 1000000) })),
            qPrintable(refusal));
        QVERIFY(refusal.contains(msg(MessageId::AdviceDamagedPhoto)));
        QVERIFY2(list()->item(1)->toolTip().startsWith(msg(MessageId::BuildWouldRefuse, { refusal })),
            qPrintable(list()->item(1)->toolTip()));
        QCOMPARE(list()->refusal(paths.at(0)), QString());
        QCOMPARE(list()->item(0)->toolTip(), paths.at(0));
        // The mark shows on the refused photo's thumbnail alone.
        list()->scrollToItem(list()->item(0));
        const QImage shot = list()->viewport()->grab().toImage();
        for (int row : { 0, 1 }) {
            const QRect mark = ThumbnailList::refusalMarkRect(list()->visualItemRect(list()->item(row)));
            const QColor seen = shot.pixelColor(mark.center().x(), mark.top() + 4);
            QCOMPARE(seen == ThumbnailList::refusalColour(), row == 1);
        }
    }

    // A photo whose faces are looked for with its thumbnail is shown in the
    // list as soon as it is decoded, not once they are found.
    void aThumbnailIsShownBeforeItsFacesAreFound()
    {
        const QString path = m_dir.filePath(QStringLiteral("shown first.jpg"));
        QImage photo(1200, 800, QImage::Format_RGB32);
        photo.fill(QColor(160, 120, 80));
        QVERIFY(photo.save(path, "JPEG", 90));
        ThumbnailLoader loader(QSize(64, 64));
        QSemaphore detecting;
        QSemaphore detected;
        loader.setSubjectFinder([&](const QString &, const SubjectCache::Decoder &decode, QString *error) {
            decode(QSize(512, 512), error);
            detecting.release();
            // Bounded, so that a fault ends the test rather than hangs it.
            detected.tryAcquire(1, 30000);
            return PhotoSubjects();
        });
        QSignalSpy loaded(&loader, &ThumbnailLoader::loaded);
        QSignalSpy found(&loader, &ThumbnailLoader::subjectsFound);
        QSignalSpy finished(&loader, &ThumbnailLoader::finished);
        loader.setSubjectQueue({ path });
        loader.setQueue({ path });
        QVERIFY(detecting.tryAcquire(1, 30000));
        QTRY_COMPARE(loaded.count(), 1);
        QCOMPARE(found.count(), 0);
        QCOMPARE(loaded.first().at(1).value<QImage>().width(), 64);
        detected.release();
        QVERIFY(finished.wait());
        QCOMPARE(found.count(), 1);
        QCOMPARE(loaded.count(), 1);
    }

    // Subjects are found for the photos asked for and no others: with their
    // thumbnail where it waits, else on their own, each handed over with
    // the photo's size; a thumbnail made from the detection's decode fits
    // the box like any other and is kept in the desktop's cache. Asked for
    // none (proposals off), nothing is looked at; cancel drops what waits.
    void subjectsOnlyOfThePhotosAskedFor()
    {
        QStringList paths;
        for (const char *name : { "a.jpg", "b.jpg", "c.jpg", "d.jpg" }) {
            QImage photo(1200, 800, QImage::Format_RGB32);
            photo.fill(QColor(80, 120, 160));
            paths << m_dir.filePath(QLatin1String(name));
            QVERIFY(photo.save(paths.last(), "JPEG", 90));
        }
        ThumbnailLoader loader(QSize(64, 64));
        QMutex mutex;
        QStringList looked;
        const PhotoSubjects face{ { QRectF(0.1, 0.2, 0.1, 0.15) }, {} };
        loader.setSubjectFinder([&](const QString &path, const SubjectCache::Decoder &decode, QString *error) {
            const QImage decoded = decode(QSize(512, 512), error);
            QMutexLocker lock(&mutex);
            looked << path + QLatin1Char(' ') + QString::number(decoded.width());
            return face;
        });
        QSignalSpy loaded(&loader, &ThumbnailLoader::loaded);
        QSignalSpy found(&loader, &ThumbnailLoader::subjectsFound);
        QSignalSpy finished(&loader, &ThumbnailLoader::finished);
        loader.setQueue(paths.mid(0, 2));
        loader.setSubjectQueue(paths.mid(1, 2));
        QVERIFY(finished.wait());
        looked.sort();
        QCOMPARE(looked, QStringList({ paths[1] + QStringLiteral(" 512"), paths[2] + QStringLiteral(" 512") }));
        QCOMPARE(loaded.count(), 2);
        // 3:2 in the box, give or take the rounding of the scales it went through.
        for (const QList<QVariant> &picture : loaded) {
            const QSize size = picture.at(1).value<QImage>().size();
            QVERIFY2(size.width() == 64 && qAbs(size.height() - 43) <= 1,
                qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
        }
        QCOMPARE(found.count(), 2);
        for (const QList<QVariant> &subjects : found) {
            QVERIFY(subjects.at(0) == paths[1] || subjects.at(0) == paths[2]);
            QVERIFY(subjects.at(1).value<PhotoSubjects>() == face);
            QCOMPARE(subjects.at(2).toSize(), QSize(1200, 800));
        }
        QVERIFY(!ThumbnailCache().find(paths[1], ThumbnailCache::flavourFor(QSize(64, 64))).isNull());

        looked.clear();
        loader.setQueue({ paths[3] });
        QVERIFY(finished.wait());
        QVERIFY(looked.isEmpty());
        QCOMPARE(found.count(), 2);

        GatedReader reader;
        loader.setReader([&reader](const QString &path, QString *) { return reader.read(path); });
        const int rounds = int(finished.count());
        loader.setQueue({ paths[0] });
        loader.setSubjectQueue(paths);
        loader.cancel();
        QVERIFY(loader.subjectsWaiting().isEmpty());
        reader.openFully();
        // At once, or once the photo being read is in.
        QTRY_COMPARE(finished.count(), rounds + 1);
        QVERIFY(finished.last().at(0).toBool());
    }

    // While the preview reads a photo the thumbnails leave it a core (never
    // stopping), and take it back afterwards.
    void thumbnailsYieldToThePreview()
    {
        GatedReader reader;
        ThumbnailLoader loader(QSize(64, 64));
        loader.setReader([&reader](const QString &path, QString *) { return reader.read(path); });
        const int threads = loader.threadCount();
        loader.setYielding(true);
        loader.setQueue(photos(8));
        QTRY_COMPARE(reader.waiting(), qMax(1, threads - 1));
        loader.setYielding(false);
        QTRY_COMPARE(reader.waiting(), threads);
        QSignalSpy finished(&loader, &ThumbnailLoader::finished);
        reader.openFully();
        QVERIFY(finished.wait());
        QCOMPARE(loader.done(), 8);
    }

    // One photo is read for the preview at a time, and only the photo wanted
    // last is handed over. A request ending in "*" says the file changed.
    void previewHandsOverOnlyTheNewestRequest_data()
    {
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("another photo") << QStringList{ "a", "b" } << QStringList{ "a", "b" } << QStringList{ "b" };
        QTest::newRow("back to the first") << QStringList{ "a", "b", "a" } << QStringList{ "a" } << QStringList{ "a" };
        QTest::newRow("changed meanwhile") << QStringList{ "a", "a*" } << QStringList{ "a", "a" } << QStringList{ "a" };
        QTest::newRow("same again") << QStringList{ "a", "a" } << QStringList{ "a" } << QStringList{ "a" };
        QTest::newRow("none wanted") << QStringList{ "a", "" } << QStringList{ "a" } << QStringList{};
    }
    void previewHandsOverOnlyTheNewestRequest()
    {
        QFETCH(QStringList, requests);
        QFETCH(QStringList, reads);
        QFETCH(QStringList, shown);
        GatedReader reader;
        PreviewLoader loader([&reader](const QString &path, QString *) { return reader.read(path); });
        QStringList handed;
        connect(&loader, &PreviewLoader::loaded, this,
            [&handed](const QString &path, const QImage &image) { handed << path + (image.isNull() ? "!" : ""); });
        // The first request is being read while the others come.
        loader.request(requests.first());
        QTRY_COMPARE(reader.waiting(), 1);
        for (const QString &request : requests.mid(1))
            loader.request(QString(request).remove(QLatin1Char('*')), request.endsWith(QLatin1Char('*')));
        reader.openFully();
        QTRY_VERIFY(!loader.isReading());
        QCOMPARE(reader.asked(), reads);
        QCOMPARE(handed, shown);
        QVERIFY(loader.wanted().isEmpty());
    }

    // A click on a photo that takes long to read leaves the window answering:
    // the thumbnail stands in, another photo can be chosen meanwhile, and
    // the photo read for the first click is never shown.
    void previewReadsWithoutHoldingTheWindow()
    {
        m_reader = std::make_unique<GatedReader>();
        const QStringList paths = photos(3);
        m_window->wallpaper()->reset(settings()->newWallpaperIdentity(QStringLiteral("W")), {}, QString());
        m_window->appendImages(paths);
        QTRY_COMPARE(m_window->preview()->fileName(), paths.last());
        GatedReader *reader = m_reader.get();
        m_window->previewLoader()->setReader([reader](const QString &path, QString *error) {
            QImage image = ImageView::readPhoto(path, error);
            reader->read(path);
            return image;
        });
        clickRow(0);
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ 0 });
        QTRY_COMPARE(reader->waiting(), 1);
        QTRY_VERIFY(!m_window->isShowingPhoto());
        QCOMPARE(m_window->welcomePanel()->mode(), WelcomePanel::PhotoOpening);
        QVERIFY(m_window->isOpeningPhoto());
        clickRow(1);
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ 1 });
        reader->openFully();
        QTRY_COMPARE(m_window->preview()->fileName(), paths.at(1));
        QVERIFY(m_window->isShowingPhoto());
        QCOMPARE(reader->asked(), (QStringList{ paths.at(0), paths.at(1) }));
    }

private:
    std::unique_ptr<GatedReader> m_reader;
};

QUILLORA_TEST_CLASS(TestThumbnailList)
#include "tst_thumbnaillist.moc"
