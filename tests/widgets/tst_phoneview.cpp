#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testregistry.h"
#include "widgets/phoneview.h"

#include <QImage>
#include <QTest>

Q_DECLARE_METATYPE(WallpaperSoftness)

// The phone view's words about sharpness: whether the photo is soft, and
// whether the photo itself or the wallpaper's pixel cap makes it so. A photo
// larger than the screen is never called smaller than it.
class TestPhoneView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void saysWhyAPhotoIsSoft_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<WallpaperSoftness>("softness");
        QTest::addColumn<QString>("enlargement"); // as the soft line says it; empty when sharp
        QTest::newRow("24 MP portrait on a phone: sharp")
            << QSize(4000, 6000) << QSize(1080, 2400) << WallpaperSoftness::Sharp << QString();
        QTest::newRow("full HD landscape: the photo itself")
            << QSize(1920, 1080) << QSize(1080, 2400) << WallpaperSoftness::SmallPhoto << QStringLiteral("2.2");
        // 3464 × 2309 in the wallpaper; 2400 / 2309 = 1.039: said with two decimals.
        QTest::newRow("4272x2848 on 1080x2400: the cap")
            << QSize(4272, 2848) << QSize(1080, 2400) << WallpaperSoftness::PixelCap << QStringLiteral("1.04");
        QTest::newRow("24 MP on a 1600x2560 tablet: the cap")
            << QSize(6000, 4000) << QSize(1600, 2560) << WallpaperSoftness::PixelCap << QStringLiteral("1.1");
    }
    void saysWhyAPhotoIsSoft()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, screen);
        QFETCH(WallpaperSoftness, softness);
        QFETCH(QString, enlargement);

        TPhoneView view;
        view.setScreenSize(screen);
        QCOMPARE(view.screenSize(), screen);
        QImage picture(photo / 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        view.setPhoto(picture, photo);
        QCOMPARE(view.wallpaperGeometry().softness, softness);

        const QString info = view.infoText();
        const QString badge = TPhoneView::softBadgeText(view.wallpaperGeometry());
        const QString sharpLine = Msg(MessageId::PhoneViewSharp, { screen.width(), screen.height() });
        if (softness == WallpaperSoftness::Sharp) {
            QVERIFY2(info.contains(sharpLine), qPrintable(info));
            QVERIFY(badge.isEmpty());
            return;
        }
        QVERIFY2(!info.contains(sharpLine), qPrintable(info));
        QVERIFY2(info.contains(Msg(MessageId::PhoneViewSoft, { screen.width(), screen.height(), enlargement })),
            qPrintable(info));
        const QString smallBadge = Msg(MessageId::PhoneViewSoftBadge, { screen.width(), screen.height() });
        if (softness == WallpaperSoftness::SmallPhoto) {
            QCOMPARE(badge, smallBadge);
            QVERIFY2(info.contains(QLatin1String("photo itself is narrower or lower")), qPrintable(info));
        } else {
            QVERIFY2(badge != smallBadge && !badge.contains(QLatin1String("Smaller than")), qPrintable(badge));
            QVERIFY2(badge.contains(QLatin1String("8,000,000")), qPrintable(badge));
            QVERIFY2(
                badge.contains(QStringLiteral("%1 × %2").arg(screen.width()).arg(screen.height())), qPrintable(badge));
            QVERIFY2(info.contains(QLatin1String("photo itself covers the screen")), qPrintable(info));
        }
    }
};

QUILLORA_TEST_CLASS(TestPhoneView)
#include "tst_phoneview.moc"
