/*
 * Runs Qt tests against the TfrmNoPhone dialog. They check its named controls, its language texts,
 * its drawn pictures and its hover previews, and how it polls a TAdbTool bridge. In the polling
 * tests, an AdbStandin is created first, and its scripted answers (play) and devices-call counts
 * drive and measure each scenario. Helpers in the anonymous namespace find children by name, look
 * for message boxes, wait on the dialog's tmrADB timer and send synthetic hover events. Each test
 * builds its own dialog and bridge, so no state passes between tests, except the program-folder
 * override, which is reset at once.
 */
#include "adbstandin.h"
#include "device/adbtool.h"
#include "device/devicepictures.h"
#include "device/frmnophone.h"
#include "lang/formtranslator.h"
#include "lang/languagefile.h"
#include "lang/messagetable.h"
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

// Looks up any descendant widget by object name and returns null when there is none, so callers
// put the result inside QVERIFY wherever a missing control must fail the test.
QWidget *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<QWidget *>(QString::fromLatin1(name));
}

bool anyMessageBox()
{
    // Only visible top-level windows count, so a message box that was created but hidden, or
    // already closed, does not make this true.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->isVisible() && qobject_cast<QMessageBox *>(window))
            return true;
    }
    return false;
}

// Waits until the window has polled the bridge count more times and an
// answer asked for after the call has reached it.
bool waitForPolls(const QWidget &dialog, const TAdbTool &bridge, int count)
{
    // The spy starts counting at this call, so only ticks after it are counted; if the dialog has
    // no tmrADB, isValid() is false and the function returns false without waiting.
    QSignalSpy ticks(dialog.findChild<QTimer *>(QStringLiteral("tmrADB")), &QTimer::timeout);
    // With count 1, this needs at least two new ticks and then an idle bridge; it returns false if
    // that has not happened within 15 s.
    return ticks.isValid() && QTest::qWaitFor([&] { return ticks.count() > count && !bridge.isListing(); }, 15000);
}

// Waits until the window's poll interval has passed twice, measured by the
// same event loop: a poll that were still due would have come by then.
void waitForTwoPollIntervals(const QWidget &dialog)
{
    const auto *poll = dialog.findChild<QTimer *>(QStringLiteral("tmrADB"));
    QVERIFY(poll);
    // A plain repeating timer with the poll's interval; two timeouts mean at least two whole
    // intervals have passed on this event loop.
    QTimer reference;
    QSignalSpy passed(&reference, &QTimer::timeout);
    reference.start(poll->interval());
    // A failure here returns only from this helper; the caller goes on, but QtTest has already
    // marked the test as failed.
    QTRY_VERIFY_WITH_TIMEOUT(passed.count() >= 2, 15000);
}

void hover(QWidget *widget, bool enter)
{
    if (enter) {
        // QEnterEvent takes the local, window and global positions of the same point, (2, 2)
        // inside the widget.
        QEnterEvent event(
            QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)), widget->mapToGlobal(QPointF(2, 2)));
        // sendEvent delivers synchronously, so the caller can check the large picture's visibility
        // on the very next line.
        QCoreApplication::sendEvent(widget, &event);
    } else {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
}

} // namespace

// The private slots run as separate tests in declaration order; each *_data slot feeds rows to the
// slot of the same name without the suffix.
class TestNoPhone : public QObject
{
    Q_OBJECT
private Q_SLOTS:

    void controlsByName()
    {
        TfrmNoPhone dialog;
        // The dialog has a fixed starting size of 696 by 490.
        QCOMPARE(dialog.size(), QSize(696, 490));
        QCOMPARE(dialog.objectName(), QStringLiteral("frmNoPhone"));
        const char *names[] = { "pnlImage", "imgGetAnError", "lblCantFinePhone", "lblConfirm", "lblLinkUsb",
            "imgUSBComputer", "imgZoomin1", "lblUSBDebugging", "lblSettingPosition", "imgUSBDebugging", "imgZoomin2",
            "lblADBDriver", "imgADBDriver", "imgZoomin3", "imgUSBComputer2", "imgUSBDebugging2", "imgADBDriver2",
            "btnOK", "pnlConnectToDevice" };
        for (const char *name : names)
            QVERIFY2(child(&dialog, name), name);
        // The helpers and several tests spy on this timer by the name tmrADB, so it must exist
        // under that name.
        QVERIFY(dialog.findChild<QTimer *>(QStringLiteral("tmrADB")));
    }

    void shippedTextsAreTheWindowsOwn()
    {
        // The shipped language file names controls the window has and holds
        // the texts the window starts with.
        TfrmNoPhone dialog;
        // QUILLORA_PROGRAM_DIR is pasted onto the relative path as a string literal, so it must
        // already end in a separator.
        const QString file = QStringLiteral(QUILLORA_PROGRAM_DIR "Language/uCantFindPhone.lng");
        bool ok = false;
        const QStringList lines = ReadLanguageFileLines(file, &ok);
        QVERIFY2(ok, qPrintable(file));
        QList<QObject *> targets;
        for (const QString &line : lines) {
            // Comment lines starting with ';' and lines without '=' are not entries.
            if (line.startsWith(QLatin1Char(';')) || !line.contains(QLatin1Char('=')))
                continue;
            // The text before the first '.' names a control; the window's own name maps to the
            // dialog itself rather than to a child.
            const QString name = line.section(QLatin1Char('.'), 0, 0);
            QObject *target = name == dialog.objectName() ? &dialog : dialog.findChild<QObject *>(name);
            QVERIFY2(target, qPrintable(line));
            targets << target;
        }
        QCOMPARE(targets.size(), 10);
        const auto texts = [&] {
            QStringList result;
            for (QObject *target : std::as_const(targets))
                result << (target == &dialog ? dialog.windowTitle() : target->property("text").toString());
            return result;
        };
        const QStringList before = texts();
        // Translation reads from the overridden program folder; resetting it to an empty string
        // straight after keeps the override from reaching later tests.
        OverrideProgramFolder(QStringLiteral(QUILLORA_PROGRAM_DIR));
        TranslateForm(&dialog);
        OverrideProgramFolder(QString());
        // Translating with the shipped file must leave every text unchanged.
        QCOMPARE(texts(), before);
    }

    void translatedWhenShown()
    {
        AdbStandin standin;
        // The language file is written under the standin's folder, where the dialog's translation
        // finds it when shown.
        QVERIFY(QDir(standin.folder()).mkpath(QStringLiteral("Language")));
        QFile file(standin.folder() + QStringLiteral("Language/uCantFindPhone.lng"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The literal is split after the last byte escape because a \x escape would otherwise
        // swallow the following hex letters, such as the 'e' of "en".
        file.write("frmNoPhone.Caption=Ger\xc3\xa4t nicht gefunden\n"
                   "btnOK.Caption=Schlie\xc3\x9f"
                   "en\n"
                   "lblUSBDebugging.Caption=(2) Vergewissern Sie sich, dass das USB-Debugging eingeschaltet ist.\n");
        file.close();
        TAdbTool bridge;
        TfrmNoPhone dialog(nullptr, &bridge);
        dialog.show();
        // The file is written as UTF-8, so its multi-byte sequences must come back as the single
        // characters in these literals.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Ger\u00e4t nicht gefunden"));
        QCOMPARE(child(&dialog, "btnOK")->property("text").toString(), QStringLiteral("Schlie\u00dfen"));
        // The longer sentence pushes the menu path along instead of running into it.
        QVERIFY(child(&dialog, "lblSettingPosition")->x() > child(&dialog, "lblUSBDebugging")->geometry().right());
        dialog.close();
    }

    void picturesAreDrawn()
    {
        // Each of the five pictures is rendered at its own natural size and at 105 by 87.
        for (DevicePicture picture : { DevicePicture::ErrorSign, DevicePicture::Magnifier, DevicePicture::UsbCable,
                 DevicePicture::UsbDebugging, DevicePicture::DebugDriver }) {
            for (const QSize size : { devicePictureSize(picture), QSize(105, 87) }) {
                const QImage image = renderDevicePicture(picture, size);
                QCOMPARE(image.size(), size);
                // Drawn, and more than a blot: many colours across the image.
                QSet<QRgb> colours;
                // Sampling every third pixel in both directions keeps the loop cheap; more than 12
                // distinct colours rules out a blank or single-colour image.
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
        QTest::addColumn<QString>("magnifier");
        QTest::addColumn<QString>("large");
        // Each row names a thumbnail, its magnifier sign and the large picture that hovering
        // either one must show.
        QTest::newRow("cable") << "imgUSBComputer"
                               << "imgZoomin1"
                               << "imgUSBComputer2";
        QTest::newRow("debugging") << "imgUSBDebugging"
                                   << "imgZoomin2"
                                   << "imgUSBDebugging2";
        QTest::newRow("driver") << "imgADBDriver"
                                << "imgZoomin3"
                                << "imgADBDriver2";
    }
    void hoverShowsTheLargePicture()
    {
        QFETCH(QString, thumbnail);
        QFETCH(QString, magnifier);
        QFETCH(QString, large);
        AdbStandin standin;
        TAdbTool bridge;
        TfrmNoPhone dialog(nullptr, &bridge);
        dialog.show();
        // Child visibility only means something once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QWidget *small = dialog.findChild<QWidget *>(thumbnail);
        QWidget *sign = dialog.findChild<QWidget *>(magnifier);
        QWidget *big = dialog.findChild<QWidget *>(large);
        QVERIFY(small && sign && big);
        QVERIFY(!big->isVisible());
        hover(small, true);
        QVERIFY(big->isVisible());
        hover(small, false);
        QVERIFY(!big->isVisible());
        // Hovering the magnifier must also show the large picture, not only hovering the
        // thumbnail.
        hover(sign, true);
        QVERIFY(big->isVisible());
        // The large picture lies clear of the thumbnails, so it never takes the pointer from them.
        QVERIFY(!big->geometry().intersects(small->geometry()));
        dialog.close();
    }

    void deviceAppearsThenItClosesItself()
    {
        AdbStandin standin;
        TAdbTool bridge;
        TfrmNoPhone dialog(nullptr, &bridge);
        QWidget *panel = child(&dialog, "pnlConnectToDevice");

        // The clock starts before exec(), so shownAt and closedAt are both measured from the same
        // start.
        QElapsedTimer clock;
        clock.start();
        qint64 shownAt = -1;
        int listingsWhileNone = 0;
        int listingsBeforeShown = -1;
        QTimer watcher;
        // Every 20 ms the watcher records the first moment the connect panel is visible and how
        // many listings had been made by then.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (shownAt < 0 && panel->isVisible()) {
                shownAt = clock.elapsed();
                listingsBeforeShown = standin.callCount(kDevicesCall);
            }
        });
        watcher.start(20);
        // At 1.6 s the listings made while nothing was attached are counted, and then a device
        // appears.
        QTimer::singleShot(1600, [&] {
            listingsWhileNone = standin.callCount(kDevicesCall);
            standin.play(QStringLiteral("DEVICES=one"));
        });
        QTimer::singleShot(15000, &dialog, &QDialog::reject); // never hang the test run

        // exec() runs the event loop that drives the watcher, the single shots and the dialog's
        // poll, and returns once the dialog closes itself.
        const int result = dialog.exec();
        const qint64 closedAt = clock.elapsed();

        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(dialog.doPublish());
        // It polled while nothing was attached (the server start is one more
        // call; a tick that finds the last question unanswered asks none).
        QVERIFY2(listingsWhileNone >= 2, qPrintable(QString::number(listingsWhileNone)));
        QVERIFY(shownAt >= 1600 && shownAt < 1600 + 1500);
        // For example, shownAt 1700 and closedAt 7500 give 5800 ms, which lies within the required
        // 5 to 7 s.
        QVERIFY2(
            closedAt - shownAt >= 5000 && closedAt - shownAt <= 7000, qPrintable(QString::number(closedAt - shownAt)));
        // While it connects it lists no more.
        QCOMPARE(standin.callCount(kDevicesCall), listingsBeforeShown);
    }

    void closedByTheUserAndShownAgain()
    {
        // A device is attached from the start, so the panel should appear on the first polls.
        AdbStandin standin(QStringLiteral("DEVICES=one"));
        TAdbTool bridge;
        TfrmNoPhone dialog(nullptr, &bridge);
        QWidget *panel = child(&dialog, "pnlConnectToDevice");

        // A device seen, then "Close" before the dialog closes itself.
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(panel->isVisible(), 3000);
        // Closing with the button after a device was seen still gives Accepted and a true
        // doPublish().
        qobject_cast<QPushButton *>(child(&dialog, "btnOK"))->click();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(dialog.doPublish());

        // Shown again with nothing attached: waiting and polling afresh.
        standin.play(QStringLiteral("DEVICES=none"));
        // Showing the dialog again resets it at once: doPublish() is false and the panel is hidden
        // before any poll has run.
        dialog.show();
        QVERIFY(!dialog.doPublish());
        QVERIFY(!panel->isVisible());
        const int before = standin.callCount(kDevicesCall);
        QTRY_VERIFY_WITH_TIMEOUT(standin.callCount(kDevicesCall) >= before + 2, 3000);
        dialog.close();
        QVERIFY(!dialog.doPublish());
        // Closed, it polls no more.
        QTRY_VERIFY_WITH_TIMEOUT(!bridge.isListing(), 10000);
        const int atClose = standin.callCount(kDevicesCall);
        waitForTwoPollIntervals(dialog);
        QVERIFY(!bridge.isListing());
        QCOMPARE(standin.callCount(kDevicesCall), atClose);
    }

    void bridgeFailureShowsInTheWindow_data()
    {
        QTest::addColumn<bool>("toolPresent");
        QTest::addColumn<QString>("expected");
        // Without the tool the error reads "could not be started"; with a tool that answers badly
        // it reads "protocol fault".
        QTest::newRow("tool missing") << false << "could not be started";
        QTest::newRow("tool fails") << true << "protocol fault";
    }
    void bridgeFailureShowsInTheWindow()
    {
        QFETCH(bool, toolPresent);
        QFETCH(QString, expected);
        AdbStandin standin(QStringLiteral("DEVICES=broken"));
        TAdbTool bridge;
        // The tool is removed before the dialog exists, so its very first poll already fails.
        if (!toolPresent)
            standin.removeTool();
        TfrmNoPhone dialog(nullptr, &bridge);
        dialog.show();
        auto *error = dialog.findChild<QLabel *>(QStringLiteral("lblAdbError"));
        QVERIFY(error);
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 3000);
        QVERIFY2(error->text().contains(expected), qPrintable(error->text()));

        // Several more polls: the same text, in the window, and no message box.
        for (int i = 0; i < 3; ++i) {
            // Each pass waits for two more ticks and an answered question; the error must stay in
            // the window and no message box may appear.
            QVERIFY(waitForPolls(dialog, bridge, 1));
            QVERIFY(!anyMessageBox());
            QVERIFY(error->isVisible());
        }
        QVERIFY(dialog.isVisible());

        // Polling went on: once the bridge works, the error goes and the phone is found.
        standin.installTool();
        standin.play(QStringLiteral("DEVICES=one"));
        QTRY_VERIFY_WITH_TIMEOUT(child(&dialog, "pnlConnectToDevice")->isVisible(), 3000);
        QVERIFY(!error->isVisible());
        QVERIFY(dialog.doPublish());
        dialog.close();
    }

    void hangingBridgeLeavesTheDialogAlive()
    {
        AdbStandin standin;
        TAdbTool bridge;
        // The bridge makes one devices call of its own, so the dialog's first question will be
        // call 2.
        QTRY_VERIFY_WITH_TIMEOUT(standin.callCount(kDevicesCall) == 1, 5000);
        standin.play(QStringLiteral("DEVICES=none; HOLD='devices'"));
        TfrmNoPhone dialog(nullptr, &bridge);
        QSignalSpy ticks(dialog.findChild<QTimer *>(QStringLiteral("tmrADB")), &QTimer::timeout);
        QVERIFY(ticks.isValid());
        dialog.show();
        // The window's question is held by the bridge until released; the
        // window's own clock goes on ticking all the while.
        QTRY_COMPARE_WITH_TIMEOUT(standin.callCount(kDevicesCall), 2, 10000);
        // The tick count at the moment the held question is asked; three more ticks show that the
        // window's timer keeps running.
        const int asked = int(ticks.count());
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= asked + 3, 15000);
        QVERIFY(dialog.isVisible());
        // One question at a time: the held one is not asked again and again.
        QVERIFY(bridge.isListing());
        QCOMPARE(standin.callCount(kDevicesCall), 2);
        standin.play(QStringLiteral("DEVICES=one"));
        standin.release();
        QTRY_VERIFY_WITH_TIMEOUT(child(&dialog, "pnlConnectToDevice")->isVisible(), 10000);
        dialog.close();
    }

    void phoneThatCannotInstallGetsAdviceInTheWindow_data()
    {
        QTest::addColumn<QString>("devices");
        QTest::addColumn<QStringList>("words");
        // Each row gives a device state and the words its advice must contain; "stuck" stands for
        // two phones, one needing each hint.
        QTest::newRow("not allowed yet") << "locked" << QStringList{ "Allow USB debugging" };
        QTest::newRow("no permission") << "nopermission" << QStringList{ "udev" };
        QTest::newRow("two phones, each its own") << "stuck" << QStringList{ "Allow USB debugging", "udev" };
    }
    void phoneThatCannotInstallGetsAdviceInTheWindow()
    {
        QFETCH(QString, devices);
        QFETCH(QStringList, words);
        AdbStandin standin(QStringLiteral("DEVICES=") + devices);
        TAdbTool bridge;
        TfrmNoPhone dialog(nullptr, &bridge);
        dialog.show();
        auto *advice = dialog.findChild<QLabel *>(QStringLiteral("lblAdbError"));
        QTRY_VERIFY_WITH_TIMEOUT(advice->isVisible(), 5000);
        for (const QString &word : std::as_const(words))
            QVERIFY2(advice->text().contains(word), qPrintable(advice->text()));
        // All of it is readable: none of it is cut off (what does not fit
        // scrolls), and no button covers it.
        QVERIFY2(advice->heightForWidth(advice->width()) <= advice->height(),
            qPrintable(QString::number(advice->heightForWidth(advice->width()))));
        // The advice's parent, mapped into dialog coordinates, is the area that neither button may
        // overlap.
        const QRect place(advice->parentWidget()->mapTo(&dialog, QPoint(0, 0)), advice->parentWidget()->size());
        for (const char *button : { "btnOK", "btnSaveToFile" })
            QVERIFY(!place.intersects(child(&dialog, button)->geometry()));
        // After three more ticks and an answered question, a phone that cannot install must still
        // not count as found.
        QVERIFY(waitForPolls(dialog, bridge, 2));
        QVERIFY(!child(&dialog, "pnlConnectToDevice")->isVisible());
        QVERIFY(!dialog.doPublish());
        // Allowed on the phone: it is found and the advice goes.
        standin.play(QStringLiteral("DEVICES=one"));
        QTRY_VERIFY_WITH_TIMEOUT(child(&dialog, "pnlConnectToDevice")->isVisible(), 5000);
        QVERIFY(!advice->isVisible());
        QVERIFY(dialog.doPublish());
        dialog.close();
    }
};

// The test class is declared in this .cpp, so its moc output is included right after the
// registration.
QUILLORA_TEST_CLASS(TestNoPhone)
#include "tst_frmnophone.moc"
