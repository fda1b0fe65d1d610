#include "adbstandin.h"
#include "device/adbtool.h"
#include "device/ui/devicepictures.h"
#include "device/ui/nophonedialog.h"
#include "lang/languagefile.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/ui/formtranslator.h"
#include "testregistry.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Finds a widget anywhere below dialog by object name. It returns null when there is none, so
// callers that dereference the result straight away rely on that control existing.
QWidget *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<QWidget *>(QString::fromLatin1(name));
}

// Checks every top-level widget for a visible QMessageBox. The error tests use it to show that a
// failure is reported inside the dialog and not in a separate box.
bool anyMessageBox()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && qobject_cast<QMessageBox *>(window))
            return true;
    }
    return false;
}

// Waits until the window has polled the bridge count more times and an
// answer asked for after the call has reached it.
bool waitForPolls(const QWidget &dialog, const AdbTool &bridge, int count)
{
    // The spy is made at call time, so only ticks after the call are counted. If tmrADB is missing
    // the spy is invalid and the function returns false at once instead of waiting.
    QSignalSpy ticks(dialog.findChild<QTimer *>(QStringLiteral("tmrADB")), &QTimer::timeout);
    // With count 1, at least two fresh ticks must pass and no listing may be in flight. That way
    // the last tick's question has had its answer by the time this returns true.
    return ticks.isValid() && QTest::qWaitFor([&] { return ticks.count() > count && !bridge.isListing(); }, 15000);
}

// Waits until the window's poll interval has passed twice, measured by the
// same event loop: a poll that were still due would have come by then.
void waitForTwoPollIntervals(const QWidget &dialog)
{
    const auto *poll = dialog.findChild<QTimer *>(QStringLiteral("tmrADB"));
    QVERIFY(poll);
    // A reference timer with the poll's interval, run on the same event loop. Two of its timeouts
    // mean two whole poll intervals have passed, whatever the loop's delays.
    QTimer reference;
    QSignalSpy passed(&reference, &QTimer::timeout);
    reference.start(poll->interval());
    // QVERIFY family macros return from this void helper on failure, so the caller goes on and
    // fails at its own later check.
    QTRY_VERIFY_WITH_TIMEOUT(passed.count() >= 2, 15000);
}

// sendEvent delivers synchronously, so the caller can check visibility on the very next line. The
// enter event carries point (2,2) in local, window and global coordinates, all mapped from the
// widget.
void hover(QWidget *widget, bool enter)
{
    if (enter) {
        QEnterEvent event(
            QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
}

// The dialog as most tests drive it: over a real bridge whose tool is a
// stand-in playing conf. Nothing is asked of the bridge until the dialog
// shows.
struct NoPhoneWindow
{
    explicit NoPhoneWindow(const QString &conf = QStringLiteral("DEVICES=none")) : standin(conf) { }

    AdbStandin standin;
    AdbTool bridge{ standin.setup() };
    NoPhoneDialog dialog{ nullptr, &bridge };
};

} // namespace

class TestNoPhone : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    // A dialog made with no arguments still needs every control name that language files and the
    // other tests refer to. It also needs the poll timer.
    void controlsByName()
    {
        NoPhoneDialog dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("frmNoPhone"));
        const char *names[] = { "pnlImage", "imgGetAnError", "lblCantFinePhone", "lblSeen", "lblConfirm",
            "lblDeveloperOptions", "imgDeveloperOptions", "lblUSBDebugging", "imgUSBDebugging", "lblLinkUsb",
            "imgAllowDebugging", "lblPermissions", "lblPermissionCommands", "imgPermissions", "imgDeveloperOptions2",
            "imgUSBDebugging2", "imgAllowDebugging2", "imgPermissions2", "btnRetry", "btnOK", "btnSaveToFile",
            "pnlConnectToDevice" };
        // On failure the message is the missing name itself.
        for (const char *name : names)
            QVERIFY2(child(&dialog, name), name);
        QVERIFY(dialog.findChild<QTimer *>(QStringLiteral("tmrADB")));
    }

    // Laid out by its texts, it fits a small screen with every step whole.
    void fitsASmallScreen()
    {
        NoPhoneDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The larger of the size hint and the minimum size hint, in each dimension, must fit
        // 1024x700.
        const QSize wanted = dialog.sizeHint().expandedTo(dialog.minimumSizeHint());
        QVERIFY2(wanted.width() <= 1024 && wanted.height() <= 700,
            qPrintable(QStringLiteral("%1x%2").arg(wanted.width()).arg(wanted.height())));
        dialog.resize(wanted);
        // Posted layout events are run so the labels take their new widths before they are
        // measured.
        QCoreApplication::sendPostedEvents();
        for (const char *name : { "lblDeveloperOptions", "lblUSBDebugging", "lblLinkUsb", "lblPermissions" }) {
            auto *label = dialog.findChild<QLabel *>(QLatin1String(name));
            // A word-wrapped label needs no more height at its width than it has, so none of its
            // text is clipped.
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), name);
        }
        // The commands are there to copy as they stand.
        const QString commands = dialog.findChild<QLabel *>(QStringLiteral("lblPermissionCommands"))->text();
        QVERIFY(commands.contains(QLatin1String("sudo apt install android-sdk-platform-tools-common")));
        QVERIFY(commands.contains(QLatin1String("sudo usermod -aG plugdev $USER")));
        dialog.close();
    }

    void shippedTextsAreTheWindowsOwn()
    {
        // The shipped language file names controls the window has and holds
        // the texts the window starts with: it is made with no language
        // files to read.
        MessageTable ownTexts = *installedMessages();
        // With no language folder the copied table reads no files. While untranslated lives, the
        // dialog is built with its own built-in texts.
        ownTexts.setLanguageFolder(QString());
        auto untranslated = std::make_unique<MessagesInstalled>(&ownTexts);
        NoPhoneDialog dialog;
        const QString file = QStringLiteral(QUILLORA_PROGRAM_DIR "Language/uCantFindPhone.lng");
        bool ok = false;
        const QStringList lines = readLanguageFileLines(file, &ok);
        QVERIFY2(ok, qPrintable(file));
        QList<QObject *> targets;
        for (const QString &line : lines) {
            // Lines starting with ';' and lines without '=' are not entries and are skipped.
            if (line.startsWith(QLatin1Char(';')) || !line.contains(QLatin1Char('=')))
                continue;
            // The text before the first dot names the control. For example, "btnOK.Caption=..."
            // gives "btnOK". A line that names the dialog's own object name maps to the dialog
            // itself.
            const QString name = line.section(QLatin1Char('.'), 0, 0);
            QObject *target = name == dialog.objectName() ? &dialog : dialog.findChild<QObject *>(name);
            QVERIFY2(target, qPrintable(line));
            targets << target;
        }
        // The shipped file must name exactly eleven targets. A line whose control is missing has
        // already failed the loop.
        QCOMPARE(targets.size(), 11);
        const auto texts = [&] {
            QStringList result;
            for (QObject *target : std::as_const(targets))
                result << (target == &dialog ? dialog.windowTitle() : target->property("text").toString());
            return result;
        };
        const QStringList before = texts();
        untranslated.reset(); // the program's language files
        // After the table is dropped, translating with the program's files must leave every text
        // as the dialog began.
        translateForm(&dialog);
        QCOMPARE(texts(), before);
    }

    void translatedWhenShown()
    {
        AdbStandin standin;
        QVERIFY(QDir(standin.folder()).mkpath(QStringLiteral("Language")));
        QFile file(standin.folder() + QStringLiteral("Language/uCantFindPhone.lng"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes are UTF-8. The literal is split after \x9f because a hex escape keeps reading
        // hex digits, and "e" would otherwise be taken into it.
        file.write("frmNoPhone.Caption=Ger\xc3\xa4t nicht gefunden\n"
                   "btnOK.Caption=Schlie\xc3\x9f"
                   "en\n"
                   "lblUSBDebugging.Caption=(2) Schalten Sie das USB-Debugging ein: Einstellungen > System > "
                   "Entwickleroptionen > USB-Debugging. Dieser Satz ist lang, damit er umbrechen muss, statt in "
                   "das Bild daneben zu laufen.\n");
        file.close();
        AdbTool bridge(standin.setup());
        NoPhoneDialog dialog(nullptr, &bridge);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ger\u00e4t nicht gefunden"));
        QCOMPARE(child(&dialog, "btnOK")->property("text").toString(), QStringLiteral("Schlie\u00dfen"));
        // The longer sentence wraps, whole, beside its picture.
        auto *step = dialog.findChild<QLabel *>(QStringLiteral("lblUSBDebugging"));
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The long translated step must wrap fully within its height and must not run into its
        // picture.
        QVERIFY(step->heightForWidth(step->width()) <= step->height());
        QVERIFY(!step->geometry().intersects(child(&dialog, "imgUSBDebugging")->geometry()));
        dialog.close();
    }

    void picturesAreDrawn()
    {
        for (DevicePicture picture : { DevicePicture::ErrorSign, DevicePicture::DeveloperOptions,
                 DevicePicture::UsbDebugging, DevicePicture::AllowDebugging, DevicePicture::Permissions }) {
            // Each picture is drawn at its own size and also at 105x87. This checks that rendering
            // follows the requested size.
            for (const QSize size : { devicePictureSize(picture), QSize(105, 87) }) {
                const QImage image = renderDevicePicture(picture, size);
                QCOMPARE(image.size(), size);
                // Drawn, and more than a blot: many colours across the image.
                QSet<QRgb> colours;
                // Every third pixel is sampled; at 105x87 that is 35 columns by 29 rows, 1015
                // samples. More than 12 distinct colours must appear among them.
                for (int y = 0; y < size.height(); y += 3)
                    for (int x = 0; x < size.width(); x += 3)
                        colours.insert(image.pixel(x, y));
                QVERIFY2(colours.size() > 12,
                    qPrintable(
                        QStringLiteral("picture %1 at %2x%3").arg(int(picture)).arg(size.width()).arg(size.height())));
            }
        }
    }

    void hoverShowsTheLargePicture_data()
    {
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("large");
        // Each row pairs a thumbnail with the large picture its hover should reveal.
        QTest::newRow("developer options") << "imgDeveloperOptions"
                                           << "imgDeveloperOptions2";
        QTest::newRow("debugging") << "imgUSBDebugging"
                                   << "imgUSBDebugging2";
        QTest::newRow("allow") << "imgAllowDebugging"
                               << "imgAllowDebugging2";
        QTest::newRow("permissions") << "imgPermissions"
                                     << "imgPermissions2";
    }
    void hoverShowsTheLargePicture()
    {
        QFETCH(QString, thumbnail);
        QFETCH(QString, large);
        NoPhoneWindow noPhone;
        noPhone.dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&noPhone.dialog));
        QWidget *small = noPhone.dialog.findChild<QWidget *>(thumbnail);
        QWidget *big = noPhone.dialog.findChild<QWidget *>(large);
        QVERIFY(small && big);
        // The large picture starts hidden and shows only while its thumbnail is hovered.
        QVERIFY(!big->isVisible());
        hover(small, true);
        QVERIFY(big->isVisible());
        // Larger than the small one, inside the window, and clear of every
        // small picture, so it never takes the pointer from them.
        QVERIFY(big->width() > small->width() && big->height() > small->height());
        QVERIFY(noPhone.dialog.rect().contains(big->geometry()));
        for (const char *name : { "imgDeveloperOptions", "imgUSBDebugging", "imgAllowDebugging", "imgPermissions" }) {
            QWidget *other = child(&noPhone.dialog, name);
            // Thumbnails are mapped into dialog coordinates, since they may sit inside nested
            // panels. If the large picture overlapped one, the pointer could pass onto it and send
            // that thumbnail a leave.
            QVERIFY2(
                !big->geometry().intersects(QRect(other->mapTo(&noPhone.dialog, QPoint(0, 0)), other->size())), name);
        }
        hover(small, false);
        // Leaving the thumbnail must hide the large picture again.
        QVERIFY(!big->isVisible());
        noPhone.dialog.close();
    }

    void deviceAppearsThenItClosesItself()
    {
        NoPhoneWindow noPhone;
        QWidget *panel = child(&noPhone.dialog, "pnlConnectToDevice");

        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -1;
        int listingsWhileNone = 0;
        // -1 marks that the connecting panel has not been seen yet.
        int listingsBeforeShown = -1;
        QTimer watcher;
        // Every 20 ms the watcher notes the first moment the panel is visible and how many
        // listings had been asked for by then.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (shownAt < 0 && panel->isVisible()) {
                shownAt = clock.elapsed();
                listingsBeforeShown = noPhone.standin.callCount(kDevicesCall);
            }
        });
        watcher.start(20);
        QTimer::singleShot(1600, [&] {
            listingsWhileNone = noPhone.standin.callCount(kDevicesCall);
            noPhone.standin.play(QStringLiteral("DEVICES=one"));
        });
        QTimer::singleShot(15000, &noPhone.dialog, &QDialog::reject); // never hang the test run

        // exec runs a local event loop, so the timers above fire inside it until the dialog
        // accepts itself or the 15 s guard rejects it.
        const int result = noPhone.dialog.exec();
        const qint64 closedAt = clock.elapsed();

        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(noPhone.dialog.doPublish());
        // It polled while nothing was attached (the server start is one more
        // call; a tick that finds the last question unanswered asks none).
        QVERIFY2(listingsWhileNone >= 2, qPrintable(QString::number(listingsWhileNone)));
        // The panel must show within 1.5 s of the device appearing. For example, a device played
        // at 1600 ms must be shown before 3100 ms.
        QVERIFY(shownAt >= 1600 && shownAt < 1600 + 1500);
        // Once shown, the dialog must close itself between 5 and 7 seconds later.
        QVERIFY2(
            closedAt - shownAt >= 5000 && closedAt - shownAt <= 7000, qPrintable(QString::number(closedAt - shownAt)));
        // While it connects it lists no more.
        QCOMPARE(noPhone.standin.callCount(kDevicesCall), listingsBeforeShown);
    }

    void closedByTheUserAndShownAgain()
    {
        NoPhoneWindow noPhone(QStringLiteral("DEVICES=one"));
        QWidget *panel = child(&noPhone.dialog, "pnlConnectToDevice");

        // A device seen, then "Close" before the dialog closes itself.
        noPhone.dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 3000);
        // Clicking btnOK while the panel is up still counts as Accepted, and doPublish stays true.
        qobject_cast<QPushButton *>(child(&noPhone.dialog, "btnOK"))->click();
        QVERIFY(!noPhone.dialog.isVisible());
        QCOMPARE(noPhone.dialog.result(), int(QDialog::Accepted));
        QVERIFY(noPhone.dialog.doPublish());

        // Shown again with nothing attached: waiting and polling afresh.
        noPhone.standin.play(QStringLiteral("DEVICES=none"));
        noPhone.dialog.show();
        // Showing again resets the outcome: doPublish is false and the connecting panel is hidden.
        QVERIFY(!noPhone.dialog.doPublish());
        QVERIFY(!panel->isVisible());
        const int before = noPhone.standin.callCount(kDevicesCall);
        // Polling resumes, with at least two new listings within 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(noPhone.standin.callCount(kDevicesCall) >= before + 2, 3000);
        noPhone.dialog.close();
        QVERIFY(!noPhone.dialog.doPublish());
        // Closed, it polls no more.
        QTRY_VERIFY_WITH_TIMEOUT(!noPhone.bridge.isListing(), 10000);
        const int atClose = noPhone.standin.callCount(kDevicesCall);
        waitForTwoPollIntervals(noPhone.dialog);
        QVERIFY(!noPhone.bridge.isListing());
        // Across two poll intervals after closing, not one more listing is asked for.
        QCOMPARE(noPhone.standin.callCount(kDevicesCall), atClose);
    }

    void bridgeFailureShowsInTheWindow_data()
    {
        QTest::addColumn<bool>("toolPresent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tool missing") << false << "could not be started";
        QTest::newRow("tool fails") << true << "protocol fault";
    }
    void bridgeFailureShowsInTheWindow()
    {
        QFETCH(bool, toolPresent);
        QFETCH(QString, expected);
        NoPhoneWindow noPhone(QStringLiteral("DEVICES=broken"));
        if (!toolPresent)
            noPhone.standin.removeTool();
        noPhone.dialog.show();
        auto *error = noPhone.dialog.findChild<QLabel *>(QStringLiteral("lblAdbError"));
        QVERIFY(error);
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 3000);
        QVERIFY2(error->text().contains(expected), qPrintable(error->text()));

        // Several more polls: the same text, in the window, and no message box.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(waitForPolls(noPhone.dialog, noPhone.bridge, 1));
            QVERIFY(!anyMessageBox());
            QVERIFY(error->isVisible());
        }
        QVERIFY(noPhone.dialog.isVisible());

        // Polling went on: once the bridge works, the error goes and the phone is found.
        noPhone.standin.installTool();
        noPhone.standin.play(QStringLiteral("DEVICES=one"));
        QTRY_VERIFY_WITH_TIMEOUT(child(&noPhone.dialog, "pnlConnectToDevice")->isVisible(), 3000);
        QVERIFY(!error->isVisible());
        QVERIFY(noPhone.dialog.doPublish());
        noPhone.dialog.close();
    }

    void hangingBridgeLeavesTheDialogAlive()
    {
        NoPhoneWindow noPhone;
        QTRY_VERIFY_WITH_TIMEOUT(noPhone.standin.callCount(kDevicesCall) == 1, 5000);
        noPhone.standin.play(QStringLiteral("DEVICES=none; HOLD='devices'"));
        QSignalSpy ticks(noPhone.dialog.findChild<QTimer *>(QStringLiteral("tmrADB")), &QTimer::timeout);
        QVERIFY(ticks.isValid());
        noPhone.dialog.show();
        // The window's question is held by the bridge until released; the
        // window's own clock goes on ticking all the while.
        QTRY_COMPARE_WITH_TIMEOUT(noPhone.standin.callCount(kDevicesCall), 2, 10000);
        // The tick count is taken once the question is held, and three more ticks must pass while
        // it stays unanswered.
        const int asked = int(ticks.count());
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= asked + 3, 15000);
        QVERIFY(noPhone.dialog.isVisible());
        // One question at a time: the held one is not asked again and again.
        QVERIFY(noPhone.bridge.isListing());
        // Still two calls: ticks that find a listing pending ask nothing new.
        QCOMPARE(noPhone.standin.callCount(kDevicesCall), 2);
        noPhone.standin.play(QStringLiteral("DEVICES=one"));
        // The one-device conf is played before the hold is released. The panel must then show
        // within 10 s.
        noPhone.standin.release();
        QTRY_VERIFY_WITH_TIMEOUT(child(&noPhone.dialog, "pnlConnectToDevice")->isVisible(), 10000);
        noPhone.dialog.close();
    }

    void phoneThatCannotInstallGetsAdviceInTheWindow_data()
    {
        QTest::addColumn<QString>("devices");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("not allowed yet") << "locked" << QStringList{ "Allow USB debugging" };
        QTest::newRow("no permission") << "nopermission" << QStringList{ "udev" };
        // The "stuck" conf has two phones, each with its own problem, so both kinds of advice must
        // appear.
        QTest::newRow("two phones, each its own") << "stuck" << QStringList{ "Allow USB debugging", "udev" };
    }
    void phoneThatCannotInstallGetsAdviceInTheWindow()
    {
        QFETCH(QString, devices);
        QFETCH(QStringList, words);
        NoPhoneWindow noPhone(QStringLiteral("DEVICES=") + devices);
        noPhone.dialog.show();
        auto *advice = noPhone.dialog.findChild<QLabel *>(QStringLiteral("lblAdbError"));
        QTRY_VERIFY_WITH_TIMEOUT(advice->isVisible(), 5000);
        for (const QString &word : std::as_const(words))
            QVERIFY2(advice->text().contains(word), qPrintable(advice->text()));
        // All of it is readable: none of it is cut off (what does not fit
        // scrolls), and no button covers it.
        QVERIFY2(advice->heightForWidth(advice->width()) <= advice->height(),
            qPrintable(QString::number(advice->heightForWidth(advice->width()))));
        // The advice label's parent is mapped into dialog coordinates, and neither button may
        // overlap that area.
        const QRect place(advice->parentWidget()->mapTo(&noPhone.dialog, QPoint(0, 0)), advice->parentWidget()->size());
        for (const char *button : { "btnOK", "btnSaveToFile" })
            QVERIFY(!place.intersects(child(&noPhone.dialog, button)->geometry()));
        // Two more settled polls must leave the panel hidden and doPublish false while the phone
        // cannot be used.
        QVERIFY(waitForPolls(noPhone.dialog, noPhone.bridge, 2));
        QVERIFY(!child(&noPhone.dialog, "pnlConnectToDevice")->isVisible());
        QVERIFY(!noPhone.dialog.doPublish());
        // Allowed on the phone: it is found and the advice goes.
        noPhone.standin.play(QStringLiteral("DEVICES=one"));
        QTRY_VERIFY_WITH_TIMEOUT(child(&noPhone.dialog, "pnlConnectToDevice")->isVisible(), 5000);
        QVERIFY(!advice->isVisible());
        QVERIFY(noPhone.dialog.doPublish());
        noPhone.dialog.close();
    }

    // The dialog says which case the bridge shows, and marks the step that mends it.
    void saysWhatItSees_data()
    {
        QTest::addColumn<QString>("devices");
        QTest::addColumn<int>("seen");
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("step");
        // -1 as the message means lblSeen must be hidden. An empty step means no step label is
        // bold.
        QTest::newRow("no phone") << "none" << int(NoPhoneDialog::Seen::NoPhone) << int(MessageId::NoPhoneSeenNone)
                                  << QString();
        QTest::newRow("not allowed yet") << "locked" << int(NoPhoneDialog::Seen::Unauthorized)
                                         << int(MessageId::NoPhoneSeenUnauthorized) << "lblLinkUsb";
        QTest::newRow("no permissions") << "nopermission" << int(NoPhoneDialog::Seen::NoPermissions)
                                        << int(MessageId::NoPhoneSeenNoPermissions) << "lblPermissions";
        // Of two phones, the one this user may not open says most.
        QTest::newRow("both") << "stuck" << int(NoPhoneDialog::Seen::NoPermissions)
                              << int(MessageId::NoPhoneSeenNoPermissions) << "lblPermissions";
        QTest::newRow("offline") << "offline" << int(NoPhoneDialog::Seen::Other) << -1 << QString();
    }
    void saysWhatItSees()
    {
        QFETCH(QString, devices);
        QFETCH(int, seen);
        QFETCH(int, message);
        QFETCH(QString, step);
        NoPhoneWindow noPhone(QStringLiteral("DEVICES=") + devices);
        noPhone.dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(int(noPhone.dialog.seen()), seen, 5000);
        auto *said = noPhone.dialog.findChild<QLabel *>(QStringLiteral("lblSeen"));
        QCOMPARE(said->isVisible(), message >= 0);
        if (message >= 0)
            QCOMPARE(said->text(), msg(message));
        // Only the step named by the row is bold; all the others stay normal.
        for (const char *name : { "lblDeveloperOptions", "lblUSBDebugging", "lblLinkUsb", "lblPermissions" })
            QCOMPARE(
                noPhone.dialog.findChild<QLabel *>(QLatin1String(name))->font().bold(), step == QLatin1String(name));
        noPhone.dialog.close();
    }

    // Retry lists the phones at once and closes the dialog as soon as one answers.
    void retryClosesWhenAPhoneAnswers()
    {
        NoPhoneWindow noPhone(QStringLiteral("DEVICES=none"));
        QWidget *connecting = child(&noPhone.dialog, "pnlConnectToDevice");
        bool connectingShown = false;
        QTimer watcher;
        // Sampling every 10 ms catches even a brief showing of the connecting panel. The test
        // expects none on the Retry path.
        connect(&watcher, &QTimer::timeout, [&] { connectingShown = connectingShown || connecting->isVisible(); });
        watcher.start(10);
        QSignalSpy finished(&noPhone.dialog, &QDialog::finished);
        noPhone.dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(noPhone.dialog.seen(), NoPhoneDialog::Seen::NoPhone, 5000);
        // One poll is allowed to settle first, so no listing is in flight when Retry is clicked.
        QVERIFY(waitForPolls(noPhone.dialog, noPhone.bridge, 1));
        const int before = noPhone.standin.callCount(kDevicesCall);
        qobject_cast<QPushButton *>(child(&noPhone.dialog, "btnRetry"))->click();
        // Nothing yet: it asked again and stays open.
        QTRY_VERIFY_WITH_TIMEOUT(noPhone.standin.callCount(kDevicesCall) > before, 5000);
        QVERIFY(noPhone.dialog.isVisible());
        noPhone.standin.play(QStringLiteral("DEVICES=one"));
        QVERIFY(finished.wait(10000));
        // The first argument of finished is the dialog's result, which must be Accepted.
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        QVERIFY(noPhone.dialog.doPublish());
        QVERIFY(!connectingShown);
    }
};

QUILLORA_TEST_CLASS(TestNoPhone)
#include "tst_nophonedialog.moc"
