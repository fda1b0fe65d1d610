#include "lang/messagetable.h"
#include "mainwindowfixture.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "project/wallpapergeometry.h"
#include "shell/frmmain.h"
#include "shell/phonepreview.h"
#include "shell/thumbnaillist.h"
#include "testregistry.h"
#include "util/paths.h"
#include "widgets/dialoghelper.h"
#include "widgets/imageview.h"
#include "widgets/phoneview.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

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
    TPhonePreview *phone() const { return m_window->findChild<TPhonePreview *>(QStringLiteral("phonePreview")); }

private Q_SLOTS:
    void initTestCase() { OverrideProgramFolder(QStringLiteral(QUILLORA_PROGRAM_DIR)); }

    void init()
    {
        SetPreferredPhoneScreen(QSize(1080, 2400));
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
        TPhoneView *view = phone()->phoneView();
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
        QCOMPARE(PreferredPhoneScreen(), QSize(720, 1600));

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
        TPhoneView *view = phone()->phoneView();
        const QSize screen = view->wallpaperGeometry().screen;
        QCOMPARE(view->wallpaperGeometry().drawnRect(0.5),
            ComputeWallpaperGeometry(QSize(3000, 2000), screen).drawnRect(0.5));

        TImageInfoList photos = m_window->wallpaper()->photos();
        TPhotoFraming framing;
        framing.focusX = 0.25;
        framing.focusY = 0.5;
        photos.getImage(0).setFraming(framing);
        m_window->wallpaper()->setPhotos(photos);
        m_window->findChild<TThumbnailList *>()->selectOnly(0);
        m_window->previewSelected();
        const QRectF framed = ComputeWallpaperGeometry(QSize(3000, 2000), screen, QPointF(0.25, 0.5)).drawnRect(0.5);
        QTRY_COMPARE(view->wallpaperGeometry().drawnRect(0.5), framed);
        QVERIFY(framed != ComputeWallpaperGeometry(QSize(3000, 2000), screen).drawnRect(0.5));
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
