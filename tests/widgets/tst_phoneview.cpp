#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "testregistry.h"
#include "widgets/phoneview.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QTest>

Q_DECLARE_METATYPE(WallpaperSoftness)
Q_DECLARE_METATYPE(PhotoFraming)

// The phone view's words about sharpness: whether the photo is soft, and
// whether the photo itself or the wallpaper's pixel cap makes it so. A photo
// larger than the screen is never called smaller than it.
//
// Framing by hand: a drag of the frame (or of the photo under the screen)
// and the arrow keys move the focus by what the mouse or key says, never
// beyond what the photo lets the screen show, and each finished change is
// reported once.
class TestPhoneView : public QObject
{
    Q_OBJECT

    static inline const QColor kPhotoColour{ 120, 160, 90 };

    // What the phone's screen shows, as drawn by the view.
    static QImage screenPixels(PhoneView &view)
    {
        return view.grab().toImage().copy(view.screenArea().toAlignedRect().adjusted(2, 2, -2, -2));
    }

    static QPointF focusOf(const PhotoFraming &framing) { return QPointF(framing.focusX, framing.focusY); }
    static bool near(const QPointF &a, const QPointF &b)
    {
        return qAbs(a.x() - b.x()) < 1e-3 && qAbs(a.y() - b.y()) < 1e-3;
    }

    // A view of this screen showing a plain photo of this size, on screen and laid out.
    static void showPhoto(PhoneView &view, const QSize &photo, const QSize &screen, const PhotoFraming &framing = {})
    {
        QImage picture(photo.scaled(600, 600, Qt::KeepAspectRatio), QImage::Format_RGB32);
        picture.fill(kPhotoColour);
        showPicture(view, picture, photo, screen, framing);
    }
    static void showPicture(PhoneView &view, const QImage &picture, const QSize &photo, const QSize &screen,
        const PhotoFraming &framing = {})
    {
        view.resize(1100, 760);
        view.setScreenSize(screen);
        view.setPhoto(picture, photo, framing);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.photoArea().isEmpty());
        QVERIFY(!view.screenArea().isEmpty());
    }

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<PhotoFraming>(); }

    void dragMovesTheFocus_data()
    {
        QTest::addColumn<QSize>("photo");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("onPhone"); // the photo under the screen, not the frame on the photo
        QTest::addColumn<QPointF>("move"); // fractions of the dragged area's sides
        QTest::addColumn<QPointF>("focus"); // where the focus ends

        // 3000 × 2000 on 1080 × 2400 is drawn 3600 × 2400: the focus may go
        // from 1080 / 7200 = 0.15 to 0.85 across, and has no say up and down.
        const QSize landscape(3000, 2000);
        const QSize phone(1080, 2400);
        QTest::newRow("landscape on a phone: frame right")
            << landscape << phone << false << QPointF(0.1, 0) << QPointF(0.6, 0.5);
        QTest::newRow("landscape on a phone: frame far left stops at the photo's edge")
            << landscape << phone << false << QPointF(-0.6, 0) << QPointF(0.15, 0.5);
        QTest::newRow("landscape on a phone: frame up and down changes nothing")
            << landscape << phone << false << QPointF(0, 0.3) << QPointF(0.5, 0.5);
        // A quarter of the screen is 270 screen pixels, 270 / 3600 of the photo.
        QTest::newRow("landscape on a phone: photo dragged right shows more of its left")
            << landscape << phone << true << QPointF(0.25, 0) << QPointF(0.425, 0.5);
        QTest::newRow("landscape on a phone: photo dragged far left stops at its right edge")
            << landscape << phone << true << QPointF(-3, 0) << QPointF(0.85, 0.5);
        // 2000 × 4000 on 1600 × 2560 is drawn 1600 × 3200: from 0.4 to 0.6 down, nothing across.
        const QSize portrait(2000, 4000);
        const QSize tablet(1600, 2560);
        QTest::newRow("portrait on a tablet: frame down")
            << portrait << tablet << false << QPointF(0, 0.05) << QPointF(0.5, 0.55);
        QTest::newRow("portrait on a tablet: frame across changes nothing")
            << portrait << tablet << false << QPointF(0.3, 0) << QPointF(0.5, 0.5);
        QTest::newRow("portrait on a tablet: photo dragged up stops at its bottom")
            << portrait << tablet << true << QPointF(0, -0.5) << QPointF(0.5, 0.6);
        // 3000 × 3000 is written 2828 × 2828 and drawn 1920 × 1920 on 1080 × 1920: 0.28125 to 0.71875.
        QTest::newRow("square on a 16:9 phone: frame right, diagonally")
            << QSize(3000, 3000) << QSize(1080, 1920) << false << QPointF(0.2, 0.2) << QPointF(0.7, 0.5);
        QTest::newRow("square on a 16:9 phone: frame beyond its right edge")
            << QSize(3000, 3000) << QSize(1080, 1920) << false << QPointF(0.9, 0) << QPointF(0.71875, 0.5);
    }
    void dragMovesTheFocus()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, screen);
        QFETCH(bool, onPhone);
        QFETCH(QPointF, move);
        QFETCH(QPointF, focus);

        PhoneView view;
        showPhoto(view, photo, screen);
        QSignalSpy chosen(&view, &PhoneView::framingChosen);
        const QRectF area = onPhone ? view.screenArea() : view.photoArea();
        // From the middle of the area (the frame is there for a centred photo), in steps.
        const QPoint from = area.center().toPoint();
        const QPointF way(move.x() * area.width(), move.y() * area.height());
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&view, from + (way * step / 4).toPoint());
        // Shown at once, reported only when the button comes up.
        const QPointF shown = focusOf(view.framing());
        QVERIFY2(near(shown, focus), qPrintable(QStringLiteral("%1, %2").arg(shown.x()).arg(shown.y())));
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(view.wallpaperGeometry().focus, shown);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, from + way.toPoint());

        if (focus == QPointF(0.5, 0.5)) {
            QCOMPARE(chosen.count(), 0);
            return;
        }
        QCOMPARE(chosen.count(), 1);
        const PhotoFraming reported = chosen.at(0).at(0).value<PhotoFraming>();
        QVERIFY(near(focusOf(reported), focus));
        // Placed by the user: no proposal replaces it.
        QCOMPARE(int(reported.focusSource), int(FocusSource::User));
        // What the view shows is the wallpaper's own frame for that focus.
        QCOMPARE(view.wallpaperGeometry().drawnRect(0.5),
            computeWallpaperGeometry(photo, screen, focusOf(reported)).drawnRect(0.5));
    }

    void arrowKeysMoveTheFocus_data()
    {
        QTest::addColumn<QList<int>>("keys"); // each pressed and released
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QPointF>("focus");
        QTest::addColumn<int>("reports");

        // 2000 × 4000 on 1600 × 2560: the focus goes from 0.4 to 0.6 down, not across.
        QTest::newRow("down, small steps")
            << QList<int>{ Qt::Key_Down, Qt::Key_Down } << Qt::KeyboardModifiers() << QPointF(0.5, 0.52) << 2;
        QTest::newRow("up with Shift: large step")
            << QList<int>{ Qt::Key_Up } << Qt::KeyboardModifiers(Qt::ShiftModifier) << QPointF(0.5, 0.4) << 1;
        QTest::newRow("down with Shift twice stops at the photo's end")
            << QList<int>{ Qt::Key_Down, Qt::Key_Down, Qt::Key_Down } << Qt::KeyboardModifiers(Qt::ShiftModifier)
            << QPointF(0.5, 0.6) << 1;
        QTest::newRow("left and right change nothing")
            << QList<int>{ Qt::Key_Left, Qt::Key_Right } << Qt::KeyboardModifiers() << QPointF(0.5, 0.5) << 0;
    }
    void arrowKeysMoveTheFocus()
    {
        QFETCH(QList<int>, keys);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QPointF, focus);
        QFETCH(int, reports);

        PhoneView view;
        showPhoto(view, QSize(2000, 4000), QSize(1600, 2560));
        QSignalSpy chosen(&view, &PhoneView::framingChosen);
        for (int key : keys)
            QTest::keyClick(&view, Qt::Key(key), modifiers);
        QVERIFY2(near(focusOf(view.framing()), focus),
            qPrintable(QStringLiteral("%1, %2").arg(view.framing().focusX).arg(view.framing().focusY)));
        // A report for each press that moved the frame.
        QCOMPARE(chosen.count(), reports);
    }

    // A key held down repeats: the frame moves with every repeat, and the
    // change is reported once, when the key comes up.
    void heldArrowKeyIsOneChange()
    {
        PhoneView view;
        showPhoto(view, QSize(3000, 2000), QSize(1080, 2400));
        QSignalSpy chosen(&view, &PhoneView::framingChosen);
        QKeyEvent first(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&view, &first);
        for (int i = 0; i < 4; ++i) {
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(&view, &up);
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
            QApplication::sendEvent(&view, &down);
        }
        QCOMPARE(chosen.count(), 0);
        QVERIFY(near(focusOf(view.framing()), QPointF(0.55, 0.5)));
        QKeyEvent last(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
        QApplication::sendEvent(&view, &last);
        QCOMPARE(chosen.count(), 1);
        QVERIFY(near(focusOf(chosen.at(0).at(0).value<PhotoFraming>()), QPointF(0.55, 0.5)));
    }

    // A framing set from outside (another photo, an undo) is not reported back,
    // and a focus stored beyond what this screen allows moves from what it shows.
    void setFramingIsNotReportedAndMovesFromWhatIsShown()
    {
        PhoneView view;
        PhotoFraming far;
        far.focusX = 0.0;
        showPhoto(view, QSize(3000, 2000), QSize(1080, 2400), far);
        QSignalSpy chosen(&view, &PhoneView::framingChosen);
        QCOMPARE(chosen.count(), 0);
        QTest::keyClick(&view, Qt::Key_Right);
        QCOMPARE(chosen.count(), 1);
        // Shown at 0.15 (the photo's left edge on the screen), one step to the right.
        QVERIFY(near(focusOf(view.framing()), QPointF(0.16, 0.5)));
    }

    // Fitted, the whole photo shows with bars, and neither a drag nor a key
    // moves it.
    void fittedPhotoDoesNotMove()
    {
        PhoneView view;
        PhotoFraming fit;
        fit.fit = FramingFit::Fit;
        showPhoto(view, QSize(3000, 2000), QSize(1080, 2400), fit);
        QCOMPARE(view.wallpaperGeometry().fit, FramingFit::Fit);
        // Not said to fill the screen.
        QVERIFY2(view.infoText().contains(msg(MessageId::PhoneViewFitted)), qPrintable(view.infoText()));
        QVERIFY(!view.infoText().contains(msg(MessageId::PhoneViewNoPan)));
        QSignalSpy chosen(&view, &PhoneView::framingChosen);
        const QPoint from = view.screenArea().center().toPoint();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(&view, from + QPoint(80, 0));
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, from + QPoint(80, 0));
        QTest::keyClick(&view, Qt::Key_Left);
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(focusOf(view.framing()), QPointF(0.5, 0.5));
    }

    // Panning on, the photo slides under the screen with the home screen's
    // pages; off, every page shows it where the middle page does, as the
    // wallpaper draws it.
    void panningOffKeepsThePhotoWhereTheMiddlePageShowsIt()
    {
        // Three screens wide, lighter to the right: where it stands shows in the pixels.
        QImage picture(900, 300, QImage::Format_RGB32);
        for (int x = 0; x < picture.width(); ++x) {
            for (int y = 0; y < picture.height(); ++y)
                picture.setPixelColor(x, y, QColor(x * 255 / picture.width(), 80, 80));
        }
        PhoneView view;
        showPicture(view, picture, QSize(5400, 1800), QSize(1080, 1920));
        view.setPageOffset(0.5);
        const QImage middle = screenPixels(view);
        view.setPageOffset(0);
        const QImage first = screenPixels(view);
        view.setPageOffset(1);
        QVERIFY(screenPixels(view) != first);
        QVERIFY(first != middle);

        PhoneSettingValues still;
        still.setValue(QStringLiteral("pan"), 0);
        view.setPhoneSettings(still);
        QCOMPARE(view.drawnOffset(), 0.5);
        for (const double page : { 0.0, 0.25, 1.0 }) {
            view.setPageOffset(page);
            QVERIFY2(screenPixels(view) == middle, qPrintable(QStringLiteral("page %1").arg(page)));
        }
        QVERIFY2(view.infoText().contains(msg(MessageId::PhoneViewNoPan)), qPrintable(view.infoText()));

        // On again, the pages move it again.
        view.setPhoneSettings({});
        view.setPageOffset(0);
        QVERIFY(screenPixels(view) == first);
        // How far it slides is said in screen widths: 5400 x 1800 drawn
        // 1920 high is 5760 wide, 4680 more than the 1080 of the screen.
        QVERIFY2(view.infoText().contains(msg(MessageId::PhoneViewPans, { QStringLiteral("4.3") })),
            qPrintable(view.infoText()));
    }

    // The phone darkens the whole screen, photo and bars alike, with black
    // at dim * 255 / 100 opacity over what it drew: each colour channel c
    // becomes c * (255 - alpha) / 255.
    void darkensTheScreenAsThePhoneDoes_data()
    {
        QTest::addColumn<int>("dim");
        QTest::addColumn<bool>("fitted");
        for (const int dim : { 0, 20, 40, 60 }) {
            QTest::addRow("filled, %d%%", dim) << dim << false;
            QTest::addRow("fitted with coloured bars, %d%%", dim) << dim << true;
        }
    }
    void darkensTheScreenAsThePhoneDoes()
    {
        QFETCH(int, dim);
        QFETCH(bool, fitted);
        const QColor bars(200, 40, 240);
        PhotoFraming framing;
        if (fitted) {
            framing.fit = FramingFit::Fit;
            framing.barColour = bars;
        }
        PhoneView view;
        PhoneSettingValues settings;
        settings.setValue(QStringLiteral("dim"), dim);
        view.setPhoneSettings(settings);
        // A wide photo: fitted on a tall screen, bars above and below it.
        showPhoto(view, QSize(3000, 2000), QSize(1080, 1920), framing);
        const QImage shown = screenPixels(view);
        const int alpha = dim * 255 / 100;
        const auto darkened = [alpha](const QColor &colour) {
            const auto channel = [alpha](int c) { return qRound(c * (255 - alpha) / 255.0); };
            return QColor(channel(colour.red()), channel(colour.green()), channel(colour.blue()));
        };
        const auto near = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) <= 1 && qAbs(a.green() - b.green()) <= 1 && qAbs(a.blue() - b.blue()) <= 1;
        };
        const QColor photo = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        QVERIFY2(near(photo, darkened(kPhotoColour)), qPrintable(photo.name()));
        if (fitted) {
            const QColor bar = shown.pixelColor(shown.width() / 2, 3);
            QVERIFY2(near(bar, darkened(bars)), qPrintable(bar.name()));
        }
    }

    // Who placed the focus is said beside the framing controls and shown by
    // the mark: a ring round the cross for a proposal, a filled disc for the
    // user's own, the bare cross while nobody has; a proposal the user moves
    // becomes theirs at once.
    void tellsProposedFromChosen_data()
    {
        QTest::addColumn<int>("source");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("text");
        QTest::addColumn<bool>("filled");
        QTest::newRow("nobody: the middle") << int(FocusSource::Unset) << false << -1 << false;
        QTest::newRow("proposed") << int(FocusSource::Proposed) << false << int(MessageId::FramedAutomatically)
                                  << false;
        QTest::newRow("the user's") << int(FocusSource::User) << false << int(MessageId::FramedByYou) << true;
        QTest::newRow("proposed, then moved by the user")
            << int(FocusSource::Proposed) << true << int(MessageId::FramedByYou) << true;
    }
    void tellsProposedFromChosen()
    {
        QFETCH(int, source);
        QFETCH(bool, moved);
        QFETCH(int, text);
        QFETCH(bool, filled);
        PhotoFraming framing;
        framing.focusX = 0.3;
        framing.focusSource = FocusSource(source);
        PhoneView view;
        showPhoto(view, QSize(3000, 2000), QSize(1080, 2400), framing);
        if (moved) {
            view.setFocus();
            QTest::keyClick(&view, Qt::Key_Right);
        }
        auto *label = view.findChild<QLabel *>(QStringLiteral("lblFramingSource"));
        QVERIFY(label);
        QCOMPARE(label->text(), text < 0 ? QString() : msg(text));
        QCOMPARE(view.framingSourceText(), label->text());
        // Inside the ring, off the cross's arms.
        const QRectF photo = view.photoArea();
        const QPointF focus = view.wallpaperGeometry().shownFocus();
        const QPointF mark(photo.left() + focus.x() * photo.width(), photo.top() + focus.y() * photo.height());
        const QColor inside = view.grab().toImage().pixelColor((mark + QPointF(3.5, 3.5)).toPoint());
        const bool yellow = inside.red() > 230 && qAbs(inside.green() - 204) < 25 && inside.blue() < 40;
        QVERIFY2(yellow == filled, qPrintable(inside.name()));
    }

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
        // 3464 × 2309 in the wallpaper; 2400 / 2309 = 1.04 is not seen.
        QTest::newRow("4272x2848 on 1080x2400: a little under the cap")
            << QSize(4272, 2848) << QSize(1080, 2400) << WallpaperSoftness::Sharp << QString();
        QTest::newRow("24 MP on a 1600x2560 tablet: a little under the cap")
            << QSize(6000, 4000) << QSize(1600, 2560) << WallpaperSoftness::Sharp << QString();
        // 8000 × 1000 in the wallpaper, 2400 / 1000: the photo's own 2500 rows would do.
        QTest::newRow("panorama: the cap")
            << QSize(20000, 2500) << QSize(1080, 2400) << WallpaperSoftness::PixelCap << QStringLiteral("2.4");
    }
    void saysWhyAPhotoIsSoft()
    {
        QFETCH(QSize, photo);
        QFETCH(QSize, screen);
        QFETCH(WallpaperSoftness, softness);
        QFETCH(QString, enlargement);

        PhoneView view;
        view.setScreenSize(screen);
        QCOMPARE(view.screenSize(), screen);
        QImage picture(photo / 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        view.setPhoto(picture, photo);
        QCOMPARE(view.wallpaperGeometry().softness, softness);

        const QString info = view.infoText();
        const QString badge = PhoneView::softBadgeText(view.wallpaperGeometry());
        const QString sharpLine = msg(MessageId::PhoneViewSharp, { screen.width(), screen.height() });
        if (softness == WallpaperSoftness::Sharp) {
            QVERIFY2(info.contains(sharpLine), qPrintable(info));
            QVERIFY(badge.isEmpty());
            return;
        }
        QVERIFY2(!info.contains(sharpLine), qPrintable(info));
        QVERIFY2(info.contains(msg(MessageId::PhoneViewSoft, { screen.width(), screen.height(), enlargement })),
            qPrintable(info));
        const QString smallBadge = msg(MessageId::PhoneViewSoftBadge, { screen.width(), screen.height() });
        if (softness == WallpaperSoftness::SmallPhoto) {
            QCOMPARE(badge, smallBadge);
            QVERIFY2(info.contains(QLatin1String("photo itself is much narrower or shorter")), qPrintable(info));
        } else {
            QVERIFY2(badge != smallBadge && !badge.contains(QLatin1String("smaller than")), qPrintable(badge));
            QVERIFY2(badge.contains(QLatin1String("8,000,000")), qPrintable(badge));
            QVERIFY2(
                badge.contains(QStringLiteral("%1 × %2").arg(screen.width()).arg(screen.height())), qPrintable(badge));
            QVERIFY2(info.contains(QLatin1String("photo itself is large enough")), qPrintable(info));
        }
    }

    // The photo's own time is typed with its unit and never below the
    // wallpaper's shortest interval; a time not taken leaves the box as it was.
    void timeBoxReadsTimes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("seconds"); // 30, what the box held, when refused
        QTest::addColumn<QString>("shown");
        QTest::newRow("seconds") << "90 s" << 90 << "90 s";
        QTest::newRow("seconds without a space") << "90s" << 90 << "90 s";
        QTest::newRow("a plain number") << "45" << 45 << "45 s";
        QTest::newRow("minutes") << "2 min" << 120 << "2 min";
        QTest::newRow("minutes in words") << "2 minutes" << 120 << "2 min";
        QTest::newRow("an hour") << "1 h" << 3600 << "1 h";
        QTest::newRow("hours and minutes") << "1 h 30 min" << 5400 << "90 min";
        QTest::newRow("a decimal comma") << "1,5 h" << 5400 << "90 min";
        QTest::newRow("upper case") << "2 MIN" << 120 << "2 min";
        QTest::newRow("the shortest") << "10" << 10 << "10 s";
        QTest::newRow("a day") << "24 h" << 86400 << "24 h";
        QTest::newRow("0: the wallpaper's interval") << "0" << 0 << "the wallpaper's interval";
        QTest::newRow("refused: below the shortest") << "9 s" << 30 << "30 s";
        QTest::newRow("refused: one second") << "1" << 30 << "30 s";
        QTest::newRow("refused: over a day") << "25 h" << 30 << "30 s";
        QTest::newRow("refused: no unit of time") << "2 km" << 30 << "30 s";
        QTest::newRow("refused: words") << "soon" << 30 << "30 s";
    }
    void timeBoxReadsTimes()
    {
        QFETCH(QString, typed);
        QFETCH(int, seconds);
        QFETCH(QString, shown);
        PhoneView view;
        showPhoto(view, QSize(3000, 2000), QSize(1080, 2400));
        QSignalSpy chosen(&view, &PhoneView::framingChosen);
        auto *time = view.findChild<QSpinBox *>(QStringLiteral("spnPhotoTime"));
        auto *edit = time ? time->findChild<QLineEdit *>() : nullptr;
        QVERIFY(time && edit);
        time->setValue(30);
        QCOMPARE(time->text(), QStringLiteral("30 s"));
        chosen.clear();
        time->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Enter);
        QCOMPARE(time->value(), seconds);
        QCOMPARE(view.framing().seconds, seconds);
        QCOMPARE(time->text(), shown);
        QCOMPARE(chosen.count(), seconds == 30 ? 0 : 1);
    }

    // The arrows step through round times from the wallpaper's interval,
    // never below its shortest, which the box's hint names.
    void timeBoxStepsFromTheWallpapersInterval()
    {
        QCOMPARE(shortestPhotoInterval(), 10);
        PhoneView view;
        showPhoto(view, QSize(3000, 2000), QSize(1080, 2400));
        auto *time = view.findChild<QSpinBox *>(QStringLiteral("spnPhotoTime"));
        QVERIFY(time);
        QVERIFY2(time->toolTip().contains(QLatin1String("10 s")), qPrintable(time->toolTip()));
        QCOMPARE(time->value(), 0);
        time->stepUp();
        QCOMPARE(time->value(), 10);
        time->stepUp();
        QCOMPARE(time->value(), 15);
        time->stepDown();
        time->stepDown();
        QCOMPARE(time->value(), 0);
        time->stepDown();
        QCOMPARE(time->value(), 0);

        PhoneSettingValues settings;
        settings.setValue(QStringLiteral("interval"), 300);
        view.setPhoneSettings(settings);
        time->stepUp();
        QCOMPARE(time->text(), QStringLiteral("5 min"));
        time->stepUp();
        QCOMPARE(time->value(), 600);
        time->stepBy(-4);
        QCOMPARE(time->value(), 90);
        // Typed between the steps, a time steps on to its round neighbours.
        time->setValue(100);
        time->stepUp();
        QCOMPARE(time->value(), 120);
        time->setValue(100);
        time->stepDown();
        QCOMPARE(time->value(), 90);
        // Only on double tap: the first step is the shortest.
        settings.setValue(QStringLiteral("interval"), 0);
        view.setPhoneSettings(settings);
        time->setValue(0);
        time->stepUp();
        QCOMPARE(time->value(), 10);
        time->setValue(PhotoFraming::MaxSeconds);
        time->stepUp();
        QCOMPARE(time->value(), PhotoFraming::MaxSeconds);
    }

    // The time box shows its texts whole, "the wallpaper's interval" above
    // all, however short of room its row is: what the box's line edit can
    // draw (its width less its margins, two pixels each side) holds the text
    // and the cursor after it, so that clicking into it scrolls nothing away.
    void timeBoxShowsItsWholeText_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1100;
        QTest::newRow("the window at 1024 × 700") << 840;
        QTest::newRow("narrow") << 560;
    }
    void timeBoxShowsItsWholeText()
    {
        QFETCH(int, width);
        PhoneView view;
        showPhoto(view, QSize(3000, 2000), QSize(1080, 2400));
        view.resize(width, 640);
        auto *time = view.findChild<QSpinBox *>(QStringLiteral("spnPhotoTime"));
        auto *edit = time ? time->findChild<QLineEdit *>() : nullptr;
        QVERIFY(time && edit);
        for (const int seconds : { 0, PhotoFraming::MaxSeconds }) {
            time->setValue(seconds);
            const QString text = time->text();
            QVERIFY(!text.isEmpty());
            const int needed = edit->fontMetrics().horizontalAdvance(text)
                + edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit);
            const auto room = [edit] {
                const QMargins margins = edit->textMargins();
                return edit->contentsRect().width() - margins.left() - margins.right() - 4;
            };
            QTRY_VERIFY2(room() >= needed,
                qPrintable(QStringLiteral("\"%1\": %2 pixels, room for %3 in a box %4 wide")
                               .arg(text)
                               .arg(needed)
                               .arg(room())
                               .arg(time->width())));
        }
    }
};

QUILLORA_TEST_CLASS(TestPhoneView)
#include "tst_phoneview.moc"
