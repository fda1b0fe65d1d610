#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "mainwindowfixture.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "project/wallpapergeometry.h"
#include "shell/mainwindow.h"
#include "shell/phonepreview.h"
#include "shell/thumbnaillist.h"
#include "testregistry.h"
#include "util/paths.h"
#include "widgets/dialoghelper.h"
#include "widgets/imageview.h"
#include "widgets/phoneview.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

// The main window's phone view: it shows the photo that the preview shows,
// with the wallpaper's own numbers, and marks thumbnails that will look soft.
class TestPhonePreview : public QObject, protected MainWindowFixture
{
    Q_OBJECT

    QString makePhoto(const QString &name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(QColor(90, 140, 200));
        const QString path = m_dir.filePath(name);
        image.save(path);
        return path;
    }
    PhonePreview *phone() const { return m_window->findChild<PhonePreview *>(QStringLiteral("phonePreview")); }
    PhotoFraming framingAt(int row) const { return m_window->wallpaper()->photos().getImage(row).framing(); }

    // Two photos, the second selected and shown in the phone view, the wallpaper saved.
    void showFramingPhotos()
    {
        m_window->appendImages({ makePhoto(QStringLiteral("first.png"), QSize(3000, 2000)),
            makePhoto(QStringLiteral("second.png"), QSize(3000, 2000)) });
        m_window->thumbnails()->selectOnly(1);
        m_window->previewSelected();
        QTRY_VERIFY(!m_window->isOpeningPhoto());
        action("actPhoneView")->trigger();
        PhoneView *view = phone()->phoneView();
        QTRY_VERIFY(view->wallpaperGeometry().isValid());
        QTRY_VERIFY(!view->photoArea().isEmpty());
        m_window->wallpaper()->setModified(false);
    }

private Q_SLOTS:

    void init()
    {
        openMainWindow();
        whenDialogOpens([](QWidget *dialog) {
            if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("edtString")))
                edit->setText(QStringLiteral("Phones"));
            if (auto *input = qobject_cast<QDialog *>(dialog))
                input->accept();
        });
        action("actNewWallpaper")->trigger();
    }

    void cleanup() { closeMainWindow(); }

    void toggleShowsTheSelectedPhotoWithTheWallpapersNumbers()
    {
        QVERIFY(phone());
        QAction *toggle = action("actPhoneView");
        QVERIFY(toggle && toggle->isCheckable());
        QVERIFY(m_window->findChild<QMenu *>(QStringLiteral("mniView"))->actions().contains(toggle));

        m_window->appendImages({ makePhoto(QStringLiteral("wide.png"), QSize(1920, 1080)) });
        QTRY_VERIFY(!m_window->isOpeningPhoto());
        PhoneView *view = phone()->phoneView();
        toggle->trigger();
        QVERIFY(view->isVisible());
        QVERIFY(!m_window->preview()->isVisible());
        const WallpaperGeometry &g = view->wallpaperGeometry();
        QCOMPARE(g.photo, QSize(1920, 1080));
        QCOMPARE(g.screen, QSize(1080, 2400));
        QVERIFY(g.soft);
        QVERIFY2(view->infoText().contains(QStringLiteral("1920 × 1080")), qPrintable(view->infoText()));

        // Another screen from the list: the numbers follow, and so does the editor's crop shape.
        auto *screens = view->findChild<QComboBox *>(QStringLiteral("cmbPhoneScreen"));
        const int index = screens->findData(QSize(720, 1600));
        QVERIFY(index > 0);
        screens->setCurrentIndex(index);
        Q_EMIT screens->activated(index);
        QCOMPARE(view->wallpaperGeometry().screen, QSize(720, 1600));
        QCOMPARE(view->screenSize(), QSize(720, 1600));

        // A photo that appears in the preview appears in the phone view.
        m_window->appendImages({ makePhoto(QStringLiteral("tall.png"), QSize(900, 2000)) });
        m_window->previewSelected();
        QTRY_COMPARE(view->wallpaperGeometry().photo, QSize(900, 2000));

        toggle->trigger();
        QVERIFY(!view->isVisible());
        QVERIFY(m_window->preview()->isVisible());

        // A zoom command shows the photo again.
        toggle->trigger();
        action("actFitWidth")->trigger();
        QVERIFY(!toggle->isChecked());
        QVERIFY(m_window->preview()->isVisible());
    }

    // A framed photo is shown framed: the phone view's frame is the one the
    // wallpaper draws for that focus, and follows a change of the framing.
    void framedPhotoIsShownFramed()
    {
        const QString wide = makePhoto(QStringLiteral("framed.png"), QSize(3000, 2000));
        m_window->appendImages({ wide });
        QTRY_VERIFY(!m_window->isOpeningPhoto());
        action("actPhoneView")->trigger();
        PhoneView *view = phone()->phoneView();
        // The photo is read in the background.
        QTRY_VERIFY(view->wallpaperGeometry().isValid());
        const QSize screen = view->wallpaperGeometry().screen;
        QCOMPARE(view->wallpaperGeometry().drawnRect(0.5),
            computeWallpaperGeometry(QSize(3000, 2000), screen).drawnRect(0.5));

        ImageInfoList photos = m_window->wallpaper()->photos();
        PhotoFraming framing;
        framing.focusX = 0.25;
        framing.focusY = 0.5;
        photos.getImage(0).setFraming(framing);
        m_window->wallpaper()->setPhotos(photos);
        m_window->findChild<ThumbnailList *>()->selectOnly(0);
        m_window->previewSelected();
        const QRectF framed = computeWallpaperGeometry(QSize(3000, 2000), screen, QPointF(0.25, 0.5)).drawnRect(0.5);
        QTRY_COMPARE(view->wallpaperGeometry().drawnRect(0.5), framed);
        QVERIFY(framed != computeWallpaperGeometry(QSize(3000, 2000), screen).drawnRect(0.5));
        m_window->wallpaper()->setModified(false);
    }

    // The view draws by the wallpaper's own phone settings and follows them
    // as they change: with panning off, every page shows the middle one's.
    void followsTheWallpapersPhoneSettings()
    {
        showFramingPhotos();
        if (QTest::currentTestFailed())
            return;
        PhoneView *view = phone()->phoneView();
        view->setPageOffset(0);
        QCOMPARE(view->drawnOffset(), 0.0);
        WallpaperIdentity identity = m_window->wallpaper()->identity();
        identity.phone.setValue(QStringLiteral("pan"), 0);
        m_window->wallpaper()->setIdentity(identity);
        QCOMPARE(view->drawnOffset(), 0.5);
        identity.phone.setValue(QStringLiteral("pan"), 1);
        m_window->wallpaper()->setIdentity(identity);
        QCOMPARE(view->drawnOffset(), 0.0);
        m_window->wallpaper()->setModified(false);
    }

    // A drag of the frame is one step of the history, whatever the mouse
    // did on the way; it marks the wallpaper modified, and undo and redo
    // put the framing back and forth, in the model and on the screen.
    void dragIsOneUndoStep()
    {
        showFramingPhotos();
        if (QTest::currentTestFailed())
            return;
        PhoneView *view = phone()->phoneView();
        QUndoStack *history = m_window->findChild<QUndoStack *>();
        const int steps = history->count();
        const QRectF photo = view->photoArea();
        const QPoint from = photo.center().toPoint();
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        for (int x = 10; x <= 60; x += 10)
            QTest::mouseMove(view, from + QPoint(x, 0));
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));

        QCOMPARE(history->count(), steps + 1);
        const double moved = 0.5 + 60 / photo.width();
        QVERIFY2(qAbs(framingAt(1).focusX - moved) < 1e-3, qPrintable(QString::number(framingAt(1).focusX)));
        QVERIFY(framingAt(0).isDefault());
        QVERIFY(m_window->wallpaper()->isModified());
        QCOMPARE(m_window->thumbnails()->selectedIndicesInOrder(), QList<int>{ 1 });
        QVERIFY(action("actCentreFraming")->isEnabled());

        action("actUndo")->trigger();
        QVERIFY(framingAt(1).isDefault());
        QTRY_COMPARE(view->framing().focusX, 0.5);
        action("actRedo")->trigger();
        QVERIFY(qAbs(framingAt(1).focusX - moved) < 1e-3);
        QTRY_COMPARE(view->framing().focusX, framingAt(1).focusX);
        m_window->wallpaper()->setModified(false);
    }

    // Centre, in the View menu and in the phone view, puts the focus back and
    // keeps the rest of the framing; one undo step brings the focus back.
    void centreResetsTheFocus()
    {
        showFramingPhotos();
        if (QTest::currentTestFailed())
            return;
        PhoneView *view = phone()->phoneView();
        QAction *centre = action("actCentreFraming");
        QVERIFY(m_window->findChild<QMenu *>(QStringLiteral("mniView"))->actions().contains(centre));
        auto *button = view->findChild<QToolButton *>(QStringLiteral("btnCentreFraming"));
        QVERIFY(button && button->defaultAction() == centre);
        QVERIFY(!centre->isEnabled());

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(qAbs(framingAt(1).focusX - 0.4) < 1e-3);
        PhotoFraming timed = framingAt(1);
        QTRY_VERIFY(centre->isEnabled());
        auto *time = view->findChild<QSpinBox *>(QStringLiteral("spnPhotoTime"));
        time->setValue(30);
        QCOMPARE(framingAt(1).seconds, 30);

        button->click();
        QCOMPARE(framingAt(1).focusX, 0.5);
        QCOMPARE(framingAt(1).seconds, 30);
        QVERIFY(!centre->isEnabled());
        QCOMPARE(view->framing().focusX, 0.5);
        action("actUndo")->trigger();
        timed.seconds = 30;
        QCOMPARE(framingAt(1), timed);
        m_window->wallpaper()->setModified(false);
    }

    // Fit or fill, the bars' colour and the photo's own time are stored on
    // the photo shown, each change one step that undo takes back.
    void fitBarsAndTimeAreStoredAndUndone()
    {
        showFramingPhotos();
        if (QTest::currentTestFailed())
            return;
        PhoneView *view = phone()->phoneView();
        QUndoStack *history = m_window->findChild<QUndoStack *>();
        auto *fit = view->findChild<QComboBox *>(QStringLiteral("cmbFit"));
        auto *bars = view->findChild<QComboBox *>(QStringLiteral("cmbBars"));
        auto *time = view->findChild<QSpinBox *>(QStringLiteral("spnPhotoTime"));
        QVERIFY(fit && bars && time);
        QVERIFY(!bars->isEnabled());

        fit->setCurrentIndex(1);
        Q_EMIT fit->activated(1);
        QCOMPARE(framingAt(1).fit, FramingFit::Fit);
        QVERIFY(!framingAt(1).barColour.isValid());
        QCOMPARE(view->wallpaperGeometry().fit, FramingFit::Fit);
        QVERIFY(bars->isEnabled());
        QVERIFY(m_window->wallpaper()->isModified());

        // Bars of a colour: chosen in the colour dialog.
        bars->setCurrentIndex(1);
        Q_EMIT bars->activated(1);
        QColorDialog *colours = nullptr;
        QTRY_VERIFY((colours = view->findChild<QColorDialog *>()) && colours->isVisible());
        colours->setCurrentColor(QColor(200, 30, 60));
        colours->accept();
        QCOMPARE(framingAt(1).barColour, QColor(200, 30, 60));

        time->setValue(45);
        QCOMPARE(framingAt(1).seconds, 45);
        QVERIFY(framingAt(0).isDefault());

        const int steps = history->count();
        action("actUndo")->trigger();
        QCOMPARE(framingAt(1).seconds, 0);
        QCOMPARE(time->value(), 0);
        action("actUndo")->trigger();
        QVERIFY(!framingAt(1).barColour.isValid());
        QCOMPARE(bars->currentIndex(), 0);
        action("actUndo")->trigger();
        QVERIFY(framingAt(1).isDefault());
        QCOMPARE(fit->currentIndex(), 0);
        QCOMPARE(history->count(), steps);
        // A colour dialog cancelled leaves the bars as they were.
        fit->setCurrentIndex(1);
        Q_EMIT fit->activated(1);
        bars->setCurrentIndex(1);
        Q_EMIT bars->activated(1);
        QTRY_VERIFY(colours->isVisible());
        colours->reject();
        QVERIFY(!framingAt(1).barColour.isValid());
        QCOMPARE(bars->currentIndex(), 0);
        m_window->wallpaper()->setModified(false);
    }

    // The thumbnail's mark and the phone view judge a photo alike, framed
    // as its entry says: a wide photo enlarged four times to fill the
    // screen is marked, and fitted whole (shown at its size) it is not.
    void markAgreesWithThePhoneView()
    {
        m_window->appendImages({ makePhoto(QStringLiteral("wide.png"), QSize(1080, 600)),
            makePhoto(QStringLiteral("slight.png"), QSize(1000, 2200)) });
        m_window->thumbnails()->selectOnly(0);
        m_window->previewSelected();
        QTRY_VERIFY(!m_window->isOpeningPhoto());
        action("actPhoneView")->trigger();
        PhoneView *view = phone()->phoneView();
        QTRY_COMPARE(view->wallpaperGeometry().photo, QSize(1080, 600));
        QVERIFY(view->wallpaperGeometry().soft);
        QVERIFY(phone()->looksSoft(0));
        // Enlarged 1.09 times: nobody sees it, so neither says it.
        QVERIFY(!phone()->looksSoft(1));

        auto *fit = view->findChild<QComboBox *>(QStringLiteral("cmbFit"));
        QVERIFY(fit);
        fit->setCurrentIndex(1);
        Q_EMIT fit->activated(1);
        QCOMPARE(framingAt(0).fit, FramingFit::Fit);
        QVERIFY(!view->wallpaperGeometry().soft);
        QVERIFY2(
            view->infoText().contains(msg(MessageId::PhoneViewSharp, { 1080, 2400 })), qPrintable(view->infoText()));
        QVERIFY(!phone()->looksSoft(0));
        action("actUndo")->trigger();
        QVERIFY(phone()->looksSoft(0));
        m_window->wallpaper()->setModified(false);
    }

    void softPhotosAreMarked()
    {
        const QString small = makePhoto(QStringLiteral("small.png"), QSize(800, 600));
        const QString large = makePhoto(QStringLiteral("large.png"), QSize(3000, 3000));
        QVERIFY(phone()->looksSoft(small));
        QVERIFY(!phone()->looksSoft(large));
        QVERIFY(!phone()->looksSoft(m_dir.filePath(QStringLiteral("missing.png"))));
        // The same file, made larger (as after an edit), is read again.
        QImage(QSize(2400, 3000), QImage::Format_RGB32).save(small);
        QFile touched(small);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        touched.close();
        QVERIFY(!phone()->looksSoft(small));
    }
};

QUILLORA_TEST_CLASS(TestPhonePreview)
#include "tst_phonepreview.moc"
