#include "mainwindowfixture.h"
#include "project/projectfile.h"
#include "project/wallpaper.h"
#include "shell/framingproposals.h"
#include "shell/mainwindow.h"
#include "shell/thumbnaillist.h"
#include "shell/thumbnailloader.h"
#include "testfiles.h"
#include "testregistry.h"
#include "widgets/phoneview.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

// Framing proposed in the window: where the wallpaper proposes framings, a
// photo nobody framed is framed around the face at its side as soon as its
// subjects are found on the thumbnail threads, without an edit of the
// user's; the user's framing is never replaced but by Frame automatically,
// which undo takes back exactly. The detection is the real one, on the
// fixture's portrait drawn at the side of a wide photo.
class TestFramingInWindow : public QObject, protected MainWindowFixture
{
    Q_OBJECT

    // Subjects of a few real photos take a while on a loaded machine.
    static constexpr int kDetectionWait = 60000;

    // The portrait drawn 1024 pixels high at the left end of a 3072 x 1024
    // photo: its face at about x 0.11 to 0.17 of the photo's width, so a
    // 1080 x 2400 screen shows it only with the focus well left of the middle.
    QString writeWidePhoto(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        return writeFaceAtTheSide(path, QSize(3072, 1024)) ? path : QString();
    }

    Wallpaper *wallpaper() const { return m_window->wallpaper(); }
    PhotoFraming framingAt(int row) const { return wallpaper()->photos().getImage(row).framing(); }
    QUndoStack *history() const { return m_window->findChild<QUndoStack *>(); }
    static bool framesTheFace(const PhotoFraming &framing)
    {
        return framing.focusSource == FocusSource::Proposed && framing.focusX > 0.08 && framing.focusX < 0.2;
    }
    static PhotoFraming usersFraming(double x, double y)
    {
        PhotoFraming framing;
        framing.focusX = x;
        framing.focusY = y;
        framing.focusSource = FocusSource::User;
        framing.seconds = 20;
        return framing;
    }

    /**
     * Opens a wallpaper of these photos and framings, as loading a project
     * does, with proposals on or off.
     */
    void open(const QList<QPair<QString, PhotoFraming>> &photos, bool propose)
    {
        ImageInfoList entries;
        for (const auto &photo : photos)
            entries.addImage(ImageInfo(photo.first, photo.second));
        WallpaperIdentity identity = wallpaper()->identity();
        identity.proposeFraming = propose ? 1 : 0;
        wallpaper()->reset(identity, entries, QString());
        QCOMPARE(list()->count(), int(photos.size()));
    }

    void setProposals(bool on)
    {
        WallpaperIdentity identity = wallpaper()->identity();
        identity.proposeFraming = on ? 1 : 0;
        wallpaper()->setIdentity(identity);
        wallpaper()->setModified(false);
    }

private Q_SLOTS:
    void init()
    {
        openMainWindow();
        newWallpaper(QStringLiteral("Framing"));
    }
    void cleanup() { closeMainWindow(); }

    void arrivingSubjectsFrameOnlyWhatNobodyFramed_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<double>("focusX");
        QTest::addColumn<bool>("proposed");
        QTest::newRow("nobody framed it") << int(FocusSource::Unset) << 0.5 << true;
        QTest::newRow("proposed before: proposed again") << int(FocusSource::Proposed) << 0.8 << true;
        QTest::newRow("the user's focus stays") << int(FocusSource::User) << 0.9 << false;
        QTest::newRow("the user's middle stays") << int(FocusSource::User) << 0.5 << false;
        QTest::newRow("a focus nobody claims away from the middle is the user's")
            << int(FocusSource::Unset) << 0.7 << false;
    }
    void arrivingSubjectsFrameOnlyWhatNobodyFramed()
    {
        QFETCH(int, source);
        QFETCH(double, focusX);
        QFETCH(bool, proposed);
        // Beside the photo of the row, one nobody framed: once it is
        // framed, the row's photo has had its chance.
        const QString photo = writeWidePhoto(QStringLiteral("row.jpg"));
        const QString control = writeWidePhoto(QStringLiteral("control.jpg"));
        PhotoFraming framing;
        framing.focusX = focusX;
        framing.focusSource = FocusSource(source);
        framing.seconds = 15;
        open({ { photo, framing }, { control, PhotoFraming() } }, true);
        const int steps = history()->count();

        QTRY_VERIFY_WITH_TIMEOUT(framesTheFace(framingAt(1)), kDetectionWait);
        if (proposed) {
            QTRY_VERIFY_WITH_TIMEOUT(framesTheFace(framingAt(0)), kDetectionWait);
            // Only the focus is the program's.
            QCOMPARE(framingAt(0).seconds, 15);
        } else {
            QCOMPARE(framingAt(0), framing);
        }
        // No edit of the user's: nothing to undo, nothing to save.
        QCOMPARE(history()->count(), steps);
        QVERIFY(!wallpaper()->isModified());
        QVERIFY(!m_window->isWindowModified());
    }

    // Proposals off: nothing is looked for, a proposal read from the file
    // goes back to the middle, the commands are off; turned on, the photos
    // are framed, and off again, they go back to the middle.
    void proposalsOffGiveTheMiddleAndLookForNothing()
    {
        const QString first = writeWidePhoto(QStringLiteral("first.jpg"));
        const QString second = writeWidePhoto(QStringLiteral("second.jpg"));
        const PhotoFraming earlier = PhotoFraming().withProposedFocus(QPointF(0.2, 0.4));
        const PhotoFraming users = usersFraming(0.9, 0.5);
        QSignalSpy found(list()->loader(), &ThumbnailLoader::subjectsFound);
        QSignalSpy finished(list()->loader(), &ThumbnailLoader::finished);
        open({ { first, earlier }, { second, users } }, false);
        QTRY_VERIFY(!list()->loader()->isLoading());
        QVERIFY(list()->hasPicture(first));
        QTRY_COMPARE(framingAt(0), PhotoFraming());
        QCOMPARE(framingAt(1), users);
        QCOMPARE(found.count(), 0);
        QVERIFY(list()->loader()->subjectsWaiting().isEmpty());
        userSelects({ 0 });
        m_window->updateActions();
        QVERIFY(!action("actFrameAutomatically")->isEnabled());
        QVERIFY(!action("actFrameAllAutomatically")->isEnabled());

        setProposals(true);
        QTRY_VERIFY_WITH_TIMEOUT(framesTheFace(framingAt(0)), kDetectionWait);
        QCOMPARE(framingAt(1), users);
        QVERIFY(action("actFrameAutomatically")->isEnabled());
        QVERIFY(action("actFrameAllAutomatically")->isEnabled());
        setProposals(false);
        QTRY_COMPARE(framingAt(0), PhotoFraming());
        QCOMPARE(framingAt(1), users);
        QVERIFY(!action("actFrameAutomatically")->isEnabled());
    }

    // Frame automatically is the user's wish: it replaces their framing of
    // the photos it is given (the selected ones, or all), as one step that
    // undo takes back exactly, foci and sources; the others stay.
    void frameAutomaticallyIsOneStepUndoRestores_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("both");
        QTest::newRow("the selected photo") << QStringLiteral("actFrameAutomatically") << false;
        QTest::newRow("all photos") << QStringLiteral("actFrameAllAutomatically") << true;
    }
    void frameAutomaticallyIsOneStepUndoRestores()
    {
        QFETCH(QString, command);
        QFETCH(bool, both);
        const PhotoFraming mine = usersFraming(0.8, 0.3);
        const PhotoFraming alsoMine = usersFraming(0.6, 0.5);
        open({ { writeWidePhoto(QStringLiteral("mine.jpg")), mine },
                 { writeWidePhoto(QStringLiteral("also.jpg")), alsoMine } },
            true);
        userSelects({ 0 });
        m_window->updateActions();
        QVERIFY(m_window->findChild<QMenu *>(QStringLiteral("pmImageList"))
                    ->actions()
                    .contains(action("actFrameAutomatically")));
        const int steps = history()->count();
        QAction *frame = m_window->findChild<QAction *>(command);
        QVERIFY(frame && frame->isEnabled());
        frame->trigger();
        // Its subjects are found on the thumbnail threads meanwhile.
        QTRY_VERIFY_WITH_TIMEOUT(framesTheFace(framingAt(0)), kDetectionWait);
        QCOMPARE(framingAt(0).seconds, mine.seconds);
        if (both)
            QVERIFY(framesTheFace(framingAt(1)));
        else
            QCOMPARE(framingAt(1), alsoMine);
        QCOMPARE(history()->count(), steps + 1);
        QVERIFY(wallpaper()->isModified());
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ 0 });
        QVERIFY(!m_window->framingProposals()->isWaiting());

        action("actUndo")->trigger();
        QCOMPARE(framingAt(0), mine);
        QCOMPARE(framingAt(1), alsoMine);
        action("actRedo")->trigger();
        QVERIFY(framesTheFace(framingAt(0)));
        wallpaper()->setModified(false);
    }

    // A proposal arriving while the user drags the shown photo's focus
    // neither ends the drag nor takes its place: the whole drag becomes the
    // user's framing, and a proposal for another photo lands after it.
    void aProposalLeavesTheDragUnderWay_data()
    {
        QTest::addColumn<bool>("forTheDraggedPhoto");
        QTest::newRow("for the photo dragged") << true;
        QTest::newRow("for another photo") << false;
    }
    void aProposalLeavesTheDragUnderWay()
    {
        QFETCH(bool, forTheDraggedPhoto);
        QSemaphore arrive;
        list()->loader()->setSubjectFinder([&arrive](const QString &, const SubjectCache::Decoder &, QString *) {
            arrive.acquire();
            return PhotoSubjects{ { QRectF(0.1, 0.4, 0.05, 0.1) }, {} };
        });
        const QString dragged = writeWidePhoto(QStringLiteral("dragged.jpg"));
        if (forTheDraggedPhoto)
            open({ { dragged, PhotoFraming() } }, true);
        else
            open({ { dragged, usersFraming(0.5, 0.5) }, { writeWidePhoto(QStringLiteral("other.jpg")), {} } }, true);
        QSignalSpy found(list()->loader(), &ThumbnailLoader::subjectsFound);
        list()->selectOnly(0);
        m_window->previewSelected();
        QTRY_VERIFY(!m_window->isOpeningPhoto());
        action("actPhoneView")->trigger();
        PhoneView *view = m_window->findChild<PhoneView *>();
        QTRY_VERIFY(view->wallpaperGeometry().isValid());
        QTRY_VERIFY(!view->photoArea().isEmpty());
        const QRectF photo = view->photoArea();
        const QPoint from = photo.center().toPoint();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(view, from + QPoint(20, 0));
        arrive.release();
        QVERIFY(found.wait());
        // What the arrival sets off (due at once) runs before the drag goes on.
        QCoreApplication::processEvents();
        QTest::mouseMove(view, from + QPoint(40, 0));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + QPoint(40, 0));
        // The whole drag, to a pixel: not its first half, nor nothing.
        const double moved = 0.5 + 40 / photo.width();
        QVERIFY2(qAbs(framingAt(0).focusX - moved) < 2 / photo.width(),
            qPrintable(QStringLiteral("%1, not %2").arg(framingAt(0).focusX).arg(moved)));
        QCOMPARE(framingAt(0).focusSource, FocusSource::User);
        if (!forTheDraggedPhoto)
            QTRY_VERIFY(framesTheFace(framingAt(1)));
        wallpaper()->setModified(false);
    }

    // Saved and opened again, a proposal is read as proposed, where it was:
    // the user's framing it is not.
    void aProposalSurvivesSaveAndReopen()
    {
        const QString photo = writeWidePhoto(QStringLiteral("saved.jpg"));
        setProposals(true);
        m_window->appendImages({ photo });
        QTRY_VERIFY_WITH_TIMEOUT(framesTheFace(framingAt(0)), kDetectionWait);
        const PhotoFraming proposed = framingAt(0);
        const QString project = m_dir.filePath(QStringLiteral("framed.xml"));
        QVERIFY(m_window->writeProject(project));

        // The file keeps a focus to five digits.
        const auto near = [&proposed](const PhotoFraming &framing) {
            return framing.focusSource == FocusSource::Proposed && qAbs(framing.focusX - proposed.focusX) < 1e-4
                && qAbs(framing.focusY - proposed.focusY) < 1e-4;
        };
        WallpaperIdentity identity;
        const ImageInfoList read = readProjectFile(project, identity);
        QCOMPARE(identity.proposeFraming, 1);
        QVERIFY(near(read.getImage(0).framing()));

        wallpaper()->setModified(false);
        newWallpaper(QStringLiteral("Another"));
        QCOMPARE(wallpaper()->photoCount(), 0);
        QVERIFY(m_window->readProject(project));
        QVERIFY(near(framingAt(0)));
        QVERIFY(!wallpaper()->isModified());
    }
};

QUILLORA_TEST_CLASS(TestFramingInWindow)
#include "tst_framing.moc"
