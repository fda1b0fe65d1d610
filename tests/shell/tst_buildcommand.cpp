#include "../device/adbstandin.h"
#include "apk/defaultpublish.h"
#include "device/adbtool.h"
#include "device/ui/choosephonedialog.h"
#include "device/ui/nophonedialog.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "project/wallpapergeometry.h"
#include "shell/mainwindow.h"
#include "shell/thumbnaillist.h"
#include "testcontext.h"
#include "testregistry.h"
#include "util/paths.h"
#include "util/process.h"
#include "widgets/dialoghelper.h"
#include "widgets/phoneview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

class TestBuildCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<AdbStandin> m_adb;
    std::unique_ptr<AppContext> m_context;
    std::unique_ptr<AdbTool> m_bridge;
    MainWindow *m_window = nullptr;

    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QLatin1String(name)); }
    QPlainTextEdit *log() const { return m_window->findChild<QPlainTextEdit *>(QStringLiteral("mmoInstallMessage")); }
    QFrame *logPanel() const { return m_window->findChild<QFrame *>(QStringLiteral("pnlInstallApk")); }

    // The identity is copied, changed and set back as a whole. The tests use "1BAD" to make a
    // build fail with an error that names it.
    void setPackageName(const QString &name)
    {
        WallpaperIdentity identity = m_window->wallpaper()->identity();
        identity.packageName = name;
        m_window->wallpaper()->setIdentity(identity);
    }

    // Starts a wallpaper labelled "Beach" and writes two 32×24 JPEG files with hues 0 and 90 into
    // the test folder. It appends them and checks that Build is enabled for them.
    void openWallpaperWithPhotos()
    {
        m_window->wallpaper()->reset(
            m_context->settings()->newWallpaperIdentity(QStringLiteral("Beach")), {}, QString());
        QStringList paths;
        for (int i = 0; i < 2; ++i) {
            QImage image(32, 24, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 90, 200, 200));
            // Named photo0.jpg and photo1.jpg; buildToFileKeepsWhatItMustNotReplace later aims the
            // APK at photo0.jpg.
            paths << m_dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            image.save(paths.last());
        }
        m_window->appendImages(paths);
        QVERIFY(action("actBuild")->isEnabled());
    }

    // Answers the APK file dialog as a user would: types the name, presses
    // Save, and (when asked) says yes to replacing the file.
    // With error given, the error box that follows is answered too and its
    // text kept there.
    static void saveApkAs(const QString &path, bool confirmReplace = false, QString *error = nullptr)
    {
        // Everything happens in the save dialog's handler, and the dialog must carry the object
        // name dlgSaveApk.
        whenDialogOpens([path, confirmReplace, error](QWidget *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("dlgSaveApk"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(path);
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QVERIFY(buttons);
            // Queued before Save is clicked, so the answer is waiting when the replace question
            // opens.
            if (confirmReplace)
                answerMessageBox(QMessageBox::Yes);
            buttons->button(QDialogButtonBox::Save)->click();
            if (error) {
                // The error box may come only after a build has run, hence the long wait passed
                // here.
                whenDialogOpens(
                    [error](QWidget *box) {
                        auto *message = qobject_cast<QMessageBox *>(box);
                        QVERIFY(message);
                        *error = message->text();
                        message->button(QMessageBox::Ok)->click();
                    },
                    60000);
            }
        });
    }

    // Reads the rows of the phone chooser ("label | serial"), then chooses
    // the row given (-1: closes it without a choice).
    static QStringList chooserRows(QWidget *dialog, int choose)
    {
        // Anything other than the phone chooser yields an empty list, so a caller waiting for rows
        // keeps waiting.
        QStringList rows;
        auto *chooser = qobject_cast<ChoosePhoneDialog *>(dialog);
        if (!chooser)
            return rows;
        auto *phones = chooser->findChild<QTreeWidget *>(QStringLiteral("lstPhones"));
        for (int i = 0; i < phones->topLevelItemCount(); ++i)
            rows << phones->topLevelItem(i)->text(0) + QStringLiteral(" | ") + phones->topLevelItem(i)->text(1);
        if (choose < 0) {
            // Rejecting the chooser is the user's dismissal; the tests expect no build to follow.
            chooser->reject();
        } else {
            phones->setCurrentItem(phones->topLevelItem(choose));
            chooser->findChild<QPushButton *>(QStringLiteral("btnInstall"))->click();
        }
        return rows;
    }

    // The build and its install are over when the build command is enabled again.
    void waitForIdle()
    {
        // isBuilding() alone is not enough: the build action and the central widget must both be
        // usable again.
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isBuilding(), 60000);
        QVERIFY(action("actBuild")->isEnabled());
        QVERIFY(m_window->centralWidget()->isEnabled());
    }

private Q_SLOTS:

    void init()
    {
        // Every test starts with one phone on the cable, whose serial is 0123456789ABCDEF.
        m_adb = std::make_unique<AdbStandin>(QStringLiteral("DEVICES=one"));
        m_adb->linkProgramParts();
        m_context = makeTestContext(m_adb->folder(), m_dir.filePath(QStringLiteral("settings/UserConfig")));
        m_bridge = std::make_unique<AdbTool>(m_context->phoneBridge());
        // The window uses this bridge for its phone queries, which is why cleanup deletes the
        // window before resetting the bridge.
        m_window = new MainWindow(*m_context, m_bridge.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        openWallpaperWithPhotos();
    }

    void cleanup()
    {
        // Clearing the modified flag keeps delete from asking about unsaved changes.
        m_window->wallpaper()->setModified(false); // as if saved
        delete m_window;
        m_bridge.reset();
        m_context.reset();
        m_adb.reset();
    }

    // Build is pressed; the phones are listed in the background and the build
    // starts when they have answered.
    void pressBuildAndWaitForTheBuild()
    {
        action("actBuild")->trigger();
        // The log panel appears once the build has really started, after the phones have answered.
        QTRY_VERIFY_WITH_TIMEOUT(logPanel()->isVisible(), 20000);
        waitForIdle();
    }

    void onePhoneBuildsAndInstalls()
    {
        pressBuildAndWaitForTheBuild();
        const QString text = log()->toPlainText();
        QVERIFY2(text.contains(msg(MessageId::ManifestWritten)), qPrintable(text));
        QVERIFY2(text.contains(msg(MessageId::SigningAndAligning)), qPrintable(text));
        // The label of the first listed phone is what the log must name in InstallingOn.
        const QString label = m_bridge->deviceInfos().keys().value(0);
        QVERIFY(!label.isEmpty());
        QVERIFY2(text.contains(msg(MessageId::InstallingOn, { label })), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Success")), qPrintable(text));
        // The stand-in received the install of the copy in the install's own folder.
        QCOMPARE(m_adb->installCount(QStringLiteral("0123456789ABCDEF")), 1);
        QVERIFY(m_adb->installed().startsWith("PK"));
    }

    // The last build's log belongs to the wallpaper it built: opening
    // another, or starting a new one, closes it.
    void anotherWallpaperClosesTheLog()
    {
        const QString project = m_dir.filePath(QStringLiteral("beach.xml"));
        // Saving the project first lets readProject reopen the same wallpaper, which still closes
        // the log.
        QVERIFY(m_window->writeProject(project));
        pressBuildAndWaitForTheBuild();
        QVERIFY(m_window->readProject(project));
        QVERIFY(!logPanel()->isVisible());

        pressBuildAndWaitForTheBuild();
        // Answers the name dialog of New wallpaper, so the new identity gets the label "Garden".
        whenDialogOpens([](QWidget *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("edtString"));
            if (name)
                name->setText(QStringLiteral("Garden"));
            qobject_cast<QDialog *>(dialog)->accept();
        });
        action("actNewWallpaper")->trigger();
        QCOMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Garden"));
        QVERIFY(!logPanel()->isVisible());
    }

    // With several phones a chooser shows each one's label and serial; the
    // one chosen gets the wallpaper, and dismissing it starts nothing.
    void severalPhonesOfferAChooser()
    {
        m_adb->play(QStringLiteral("DEVICES=three"));
        QStringList rows;
        whenDialogOpens([&rows](QWidget *dialog) { rows = chooserRows(dialog, -1); });
        action("actBuild")->trigger();
        // Waits for the chooser's rows; they are read before it is dismissed.
        QTRY_VERIFY_WITH_TIMEOUT(!rows.isEmpty(), 10000);
        QCOMPARE(rows,
            (QStringList{ "samsung SM-G991B (Android 13) | R58M12ABCDE",
                "google Pixel 7 (Android 14) | 0123456789ABCDEF", "Xiaomi Redmi Note 8 (Android 10) | a1b2c3d4" }));
        // Dismissing the chooser returns the window to idle without a build.
        QTRY_VERIFY(action("actBuild")->isEnabled());
        QVERIFY(!m_window->isBuilding());

        // Row 1 is the Pixel 7 with serial 0123456789ABCDEF; the Samsung in row 0 must get no
        // install.
        whenDialogOpens([](QWidget *dialog) { chooserRows(dialog, 1); });
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(logPanel()->isVisible(), 20000);
        waitForIdle();
        QVERIFY2(log()->toPlainText().contains(
                     msg(MessageId::InstallingOn, { QStringLiteral("google Pixel 7 (Android 14)") })),
            qPrintable(log()->toPlainText()));
        QCOMPARE(m_adb->installCount(QStringLiteral("0123456789ABCDEF")), 1);
        QCOMPARE(m_adb->installCount(QStringLiteral("R58M12ABCDE")), 0);
    }

    void noPhoneWaitsForOne()
    {
        m_adb->play(QStringLiteral("DEVICES=none"));
        bool dialogSeen = false;
        whenDialogOpens([this, &dialogSeen](QWidget *dialog) {
            dialogSeen = qobject_cast<NoPhoneDialog *>(dialog) != nullptr;
            m_adb->play(QStringLiteral("DEVICES=one")); // the user plugs the phone in
        });
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(dialogSeen, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(logPanel()->isVisible(), 20000);
        waitForIdle();
        QVERIFY2(log()->toPlainText().contains(QStringLiteral("Success")), qPrintable(log()->toPlainText()));
    }

    // A phone seen by the waiting dialog that is gone again when the build
    // asks brings the dialog back rather than nothing.
    void phoneGoneAgainBringsTheDialogBack()
    {
        m_adb->play(QStringLiteral("DEVICES=none"));
        int dialogs = 0;
        whenDialogOpens([this, &dialogs](QWidget *dialog) {
            ++dialogs;
            m_adb->play(QStringLiteral("DEVICES=one")); // plugged in ...
            // When the first waiting dialog closes, the phone is removed again and a handler is
            // queued for the dialog that should reappear. That dialog is counted and closed.
            connect(qobject_cast<QDialog *>(dialog), &QDialog::finished, this, [this, &dialogs] {
                m_adb->play(QStringLiteral("DEVICES=none")); // ... and out again
                whenDialogOpens(
                    [&dialogs](QWidget *again) {
                        if (qobject_cast<NoPhoneDialog *>(again))
                            ++dialogs;
                        again->close();
                    },
                    20000);
            });
        });
        action("actBuild")->trigger();
        // Two waiting dialogs in all; closing the second ends the attempt without a build, so no
        // log is shown.
        QTRY_COMPARE_WITH_TIMEOUT(dialogs, 2, 30000);
        waitForIdle();
        QVERIFY(!logPanel()->isVisible());
    }

    // With no phone on the cable the user can still get the wallpaper: the
    // device dialog offers to save it as a file, and the file is a signed,
    // aligned APK that the phone's own tools accept.
    void noPhoneSavesTheApkAsAFile()
    {
        m_adb->play(QStringLiteral("DEVICES=none"));
        const QString apk = m_dir.filePath(QStringLiteral("out/Beach.apk"));
        // The file dialog is given a path inside this folder, so the folder must exist first.
        QDir().mkpath(extractFilePath(apk));
        whenDialogOpens([apk](QWidget *dialog) {
            QVERIFY(qobject_cast<NoPhoneDialog *>(dialog));
            auto *instead = dialog->findChild<QPushButton *>(QStringLiteral("btnSaveToFile"));
            QVERIFY(instead);
            QCOMPARE(instead->text(), QStringLiteral("Save the wallpaper as a file instead"));
            instead->click();
            saveApkAs(apk);
        });
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(logPanel()->isVisible(), 20000);
        waitForIdle();
        const QString text = log()->toPlainText();
        // The log names the APK with native separators, mentions the Files app, and names the
        // default keystore under the program folder.
        QVERIFY2(text.contains(msg(MessageId::ApkWritten, { QDir::toNativeSeparators(apk) })), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Files app")), qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(DefaultPublish::defaultKeyStore(m_context->programFolder()))),
            qPrintable(text));
        // Nothing was installed, and nobody was asked to.
        QCOMPARE(m_adb->callCount({ QStringLiteral("-s"), QStringLiteral("0123456789ABCDEF"), QStringLiteral("install"),
                     QStringLiteral("-r"), getScratchFolder() + QStringLiteral("install.apk") }),
            0);

        // The phone's own tools, run from the test folder, must read the label and wallpaper
        // component and verify the v1 signature.
        const ProcessResult badging = runAndCapture(
            QStringLiteral("aapt"), { QStringLiteral("dump"), QStringLiteral("badging"), apk }, m_dir.path());
        QVERIFY2(badging.output.contains(QStringLiteral("application-label:'Beach'")), qPrintable(badging.output));
        QVERIFY2(badging.output.contains(QStringLiteral("provides-component:'wallpaper'")), qPrintable(badging.output));
        const ProcessResult verify = runAndCapture(
            QStringLiteral("apksigner"), { QStringLiteral("verify"), QStringLiteral("--verbose"), apk }, m_dir.path());
        QVERIFY2(verify.output.contains(QStringLiteral("Verified using v1 scheme (JAR signing): true")),
            qPrintable(verify.output));
        // Hidden files are listed too, so any leftover beside the APK would fail this.
        QCOMPARE(QDir(extractFilePath(apk)).entryList(QDir::Files | QDir::Hidden), QStringList{ "Beach.apk" });
    }

    void buildToFileKeepsWhatItMustNotReplace()
    {
        // A failed build leaves an existing file of that name as it was.
        const QString apk = m_dir.filePath(QStringLiteral("Beach.apk"));
        QFile old(apk);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // This content must survive: the build fails on the bad package name after the user agrees
        // to replace the file.
        old.write("last week's wallpaper");
        old.close();
        setPackageName(QStringLiteral("1BAD"));
        QString error;
        saveApkAs(apk, true, &error);
        action("actBuildToFile")->trigger();
        waitForIdle();
        QVERIFY2(error.contains(QStringLiteral("1BAD")), qPrintable(error));
        QFile kept(apk);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("last week's wallpaper"));

        // One of the wallpaper's own photos is refused before anything is built.
        const QString photo = m_dir.filePath(QStringLiteral("photo0.jpg"));
        // The photo's bytes before the attempt; an unreadable photo gives an empty array.
        const QByteArray photoBefore = [&photo] {
            QFile file(photo);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Cleared so the ManifestWritten check below sees only this attempt.
        log()->clear();
        error.clear();
        saveApkAs(photo, true, &error);
        action("actBuildToFile")->trigger();
        QTRY_VERIFY(!error.isEmpty());
        // The refusal names the photo's path with native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(photo)), qPrintable(error));
        // No manifest was written: the target was refused before the build started.
        QVERIFY(!log()->toPlainText().contains(msg(MessageId::ManifestWritten)));
        QFile same(photo);
        QVERIFY(same.open(QIODevice::ReadOnly));
        QCOMPARE(same.readAll(), photoBefore);
    }

    void failedBuildEndsBusyState()
    {
        setPackageName(QStringLiteral("1BAD"));
        QString error;
        // Queued before the trigger, so the error box is answered and its text kept.
        answerMessageBox(QMessageBox::Ok, &error);
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 20000);
        QVERIFY2(error.contains(QStringLiteral("1BAD")), qPrintable(error));
        waitForIdle();
        // The failed build installed nothing on the phone.
        QCOMPARE(m_adb->installCount(QStringLiteral("0123456789ABCDEF")), 0);
    }

    void missingBridgeGivesOneError()
    {
        // With the bridge's tool gone there is a single error box naming adb, and the window is
        // idle again.
        m_adb->removeTool();
        QString error;
        answerMessageBox(QMessageBox::Ok, &error);
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!error.isEmpty(), 10000);
        QVERIFY2(error.contains(QStringLiteral("adb")), qPrintable(error));
        QVERIFY(!m_window->isBuilding());
        QTRY_VERIFY(action("actBuild")->isEnabled());
    }

    // The phone view offers the screen of the phone on the cable first,
    // named by its model; the bridge is asked in the background, so the
    // window goes on while the phone has not answered.
    void phoneViewOffersThePhoneOnTheCable()
    {
        // HOLD=getprop keeps the phone's property query unanswered until release() is called, so
        // the list must stay as it was meanwhile.
        m_adb->play(QStringLiteral("DEVICES=one; HOLD=getprop"));
        QAction *toggle = action("actPhoneView");
        auto *screens = m_window->findChild<QComboBox *>(QStringLiteral("cmbPhoneScreen"));
        QVERIFY(toggle && screens);
        const int common = int(commonPhoneScreens().size());
        QCOMPARE(screens->count(), common);
        toggle->trigger();
        // Showing the phone view asks the phone for its properties exactly once.
        QTRY_VERIFY(m_adb->callCount({ "-s", "0123456789ABCDEF", "shell", "getprop" }) == 1);
        QCOMPARE(screens->count(), common);
        m_adb->release();
        // The entry text carries the model, width, height and density in that order.
        const QString pixel = msg(MessageId::PhoneScreenOnCable, { QStringLiteral("Pixel 7"), 1080, 2400, 420 });
        // The phone on the cable is added first and selected, with its size as item data.
        QTRY_COMPARE(screens->count(), common + 1);
        QCOMPARE(screens->itemText(0), pixel);
        QCOMPARE(screens->currentIndex(), 0);
        QCOMPARE(screens->itemData(0).toSize(), QSize(1080, 2400));
        // The example phones name the other entries.
        QVERIFY2(screens->itemText(1).contains(QLatin1String("Pixel 7, ")), qPrintable(screens->itemText(1)));

        // A phone set to a lower resolution is offered at the size it draws at, and chosen.
        m_adb->play(QStringLiteral("DEVICES=three"));
        // Hiding and showing the view queries the bridge again with the three phones now listed.
        toggle->trigger();
        toggle->trigger();
        // The Samsung is offered at 720×1600 and density 280. It comes first and is chosen, and
        // each of the three phones adds an entry.
        const QString samsung = msg(MessageId::PhoneScreenOnCable, { QStringLiteral("SM-G991B"), 720, 1600, 280 });
        QTRY_COMPARE(screens->itemText(0), samsung);
        QCOMPARE(screens->count(), common + 3);
        QCOMPARE(screens->currentText(), samsung);
        QCOMPARE(m_window->findChild<PhoneView *>()->screenSize(), QSize(720, 1600));

        // Gone from the cable, gone from the list; the size stays chosen.
        m_adb->play(QStringLiteral("DEVICES=none"));
        toggle->trigger();
        toggle->trigger();
        // The three phone entries go once no phone is listed, but the view keeps the size last
        // chosen.
        QTRY_COMPARE(screens->count(), common);
        QCOMPARE(m_window->findChild<PhoneView *>()->screenSize(), QSize(720, 1600));
    }

    void windowStaysAliveWhileThePhonesAreListed()
    {
        // HOLD='devices' keeps the phone listing unanswered, so Build must return while the
        // listing is still pending.
        m_adb->play(QStringLiteral("DEVICES=none; HOLD='devices'"));
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        // The timer ticks every 50 ms; at least ten ticks means the event loop ran about half a
        // second while the bridge held its answer.
        ticker.start(50);
        action("actBuild")->trigger();
        // Busy, with no second Build, while the bridge takes its time.
        QVERIFY(!action("actBuild")->isEnabled());
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
        // The bridge holds its answer until released; the window's own clock ticks all the while.
        const int atBuild = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= atBuild + 10, 10000);
        // The pending listing does not count as building.
        QVERIFY(!m_window->isBuilding());
        // Released, the listing finds no phone: the waiting dialog.
        m_adb->release();
        bool dialogSeen = false;
        whenDialogOpens(
            [&dialogSeen](QWidget *dialog) {
                dialogSeen = qobject_cast<NoPhoneDialog *>(dialog) != nullptr;
                dialog->close();
            },
            10000);
        QTRY_VERIFY_WITH_TIMEOUT(dialogSeen, 10000);
        QTRY_VERIFY(action("actBuild")->isEnabled());
        QVERIFY(!QApplication::overrideCursor());
    }

    void phoneThatCannotInstallGetsAdviceNotABuild_data()
    {
        QTest::addColumn<QString>("devices");
        QTest::addColumn<int>("advice");
        QTest::newRow("not allowed yet") << "locked" << int(MessageId::AdviceUnauthorized);
        QTest::newRow("offline") << "offline" << int(MessageId::AdviceOffline);
        QTest::newRow("no permission") << "nopermission" << int(MessageId::AdviceNoPermissions);
    }
    void phoneThatCannotInstallGetsAdviceNotABuild()
    {
        QFETCH(QString, devices);
        QFETCH(int, advice);
        m_adb->play(QStringLiteral("DEVICES=") + devices);
        QString text;
        answerMessageBox(QMessageBox::Ok, &text);
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 10000);
        const Device device = m_bridge->devices().value(0);
        // The box shows the advice for the phone's serial, a blank line, then the request to build
        // again.
        QCOMPARE(text, msg(advice, { device.serial }) + QStringLiteral("\n\n") + msg(MessageId::AdviceThenBuildAgain));
        QVERIFY(!m_window->isBuilding());
        // No log panel means no build started for that phone.
        QVERIFY(!logPanel()->isVisible());
        QTRY_VERIFY(action("actBuild")->isEnabled());
    }

    void chooserShowsStatesAndGivesAdvice()
    {
        m_adb->play(QStringLiteral("DEVICES=states"));
        QStringList rows;
        QString text;
        whenDialogOpens([&rows, &text](QWidget *dialog) {
            // Queued inside the chooser's handler and before the choice, since the advice box
            // follows the click on Install.
            answerMessageBox(QMessageBox::Ok, &text);
            rows = chooserRows(dialog, 1);
        });
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 10000);
        // DEVICES=states lists five phones. Row 1 is the unauthorized one, and its label includes
        // the state text.
        QCOMPARE(rows.size(), 5);
        const QStringList labels = m_bridge->deviceInfos().keys();
        QVERIFY(rows.at(1).startsWith(labels.at(1)));
        QVERIFY(labels.at(1).contains(msg(MessageId::DeviceStateUnauthorized)));
        // Choosing a phone that cannot install gives its advice, not a build.
        QCOMPARE(text,
            msg(MessageId::AdviceUnauthorized, { m_bridge->deviceByLabel(labels.at(1)).serial })
                + QStringLiteral("\n\n") + msg(MessageId::AdviceThenBuildAgain));
        QVERIFY(!m_window->isBuilding());
    }

    void ampersandInANameStaysText()
    {
        // The phone's name contains ampersands, which must show as text in the chooser row and the
        // log.
        m_adb->play(QStringLiteral("DEVICES=ampersand"));
        QStringList rows;
        whenDialogOpens([&rows](QWidget *dialog) { rows = chooserRows(dialog, 0); });
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(logPanel()->isVisible(), 20000);
        waitForIdle();
        const QString att = QStringLiteral("AT&T Radiant & Max (Android 12)");
        QCOMPARE(rows.value(0), att + QStringLiteral(" | ATT00001"));
        QVERIFY2(
            log()->toPlainText().contains(msg(MessageId::InstallingOn, { att })), qPrintable(log()->toPlainText()));
        // The install goes to the chosen row 0, serial ATT00001.
        QCOMPARE(m_adb->installCount(QStringLiteral("ATT00001")), 1);
    }

    // After an install the log says what to do next, and the phone's own
    // preview of this wallpaper opens from the log; the log is named for
    // what it holds.
    void afterTheInstallThePreviewOpens_data()
    {
        QTest::addColumn<QString>("play");
        QTest::addColumn<bool>("opens");
        QTest::newRow("the phone opens it") << "DEVICES=one" << true;
        // With PREVIEW=missing the phone reports it cannot resolve the preview intent.
        QTest::newRow("the phone cannot") << "DEVICES=one; PREVIEW=missing" << false;
    }
    void afterTheInstallThePreviewOpens()
    {
        QFETCH(QString, play);
        QFETCH(bool, opens);
        m_adb->play(play);
        auto *preview = m_window->findChild<QPushButton *>(QStringLiteral("btnOpenPreview"));
        auto *title = m_window->findChild<QLabel *>(QStringLiteral("lblInstallLog"));
        pressBuildAndWaitForTheBuild();
        QCOMPARE(title->text(), msg(MessageId::BuildInstallLogTitle));
        QVERIFY2(log()->toPlainText().contains(msg(MessageId::InstalledNextSteps, { QStringLiteral("Beach") })),
            qPrintable(log()->toPlainText()));
        QVERIFY(preview->isVisible());
        preview->click();
        // The preview button is disabled while the request runs and enabled when it is over.
        QTRY_VERIFY_WITH_TIMEOUT(preview->isEnabled(), 20000);
        const QString component =
            m_window->wallpaper()->identity().fullPackageName() + QStringLiteral("/com.lumra.glimset.GlimsetService");
        // Both rows send the live-wallpaper change intent exactly once, naming the wallpaper's
        // full package and its service class.
        QCOMPARE(m_adb->callCount({ "-s", "0123456789ABCDEF", "shell", "am", "start", "-a",
                     "android.service.wallpaper.CHANGE_LIVE_WALLPAPER", "--ecn",
                     "android.service.wallpaper.extra.LIVE_WALLPAPER_COMPONENT", component }),
            1);
        const QString text = log()->toPlainText();
        // Exactly one of the two outcomes is in the log: the PreviewOpened message, or the phone's
        // own "unable to resolve Intent".
        QVERIFY2(text.contains(msg(MessageId::PreviewOpened)) == opens, qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("unable to resolve Intent")) == !opens, qPrintable(text));
    }

    // A failed install says nothing of a preview.
    void failedInstallOffersNoPreview()
    {
        // INSTALL=storage makes the install fail for lack of storage.
        m_adb->play(QStringLiteral("DEVICES=one; INSTALL=storage"));
        pressBuildAndWaitForTheBuild();
        QVERIFY(!m_window->findChild<QPushButton *>(QStringLiteral("btnOpenPreview"))->isVisible());
        QVERIFY(!log()->toPlainText().contains(msg(MessageId::InstalledNextSteps, { QStringLiteral("Beach") })));
    }

    void installAdviceAndCancelInTheLog()
    {
        m_adb->play(QStringLiteral("DEVICES=one; INSTALL=storage"));
        pressBuildAndWaitForTheBuild();
        QString text = log()->toPlainText();
        // The log shows the phone's failure code together with the matching advice.
        QVERIFY2(text.contains(QStringLiteral("INSTALL_FAILED_INSUFFICIENT_STORAGE")), qPrintable(text));
        QVERIFY2(text.contains(msg(MessageId::InstallAdviceStorage)), qPrintable(text));

        // HANG='install' keeps the install running, so the cancel button stays visible until it is
        // clicked.
        m_adb->play(QStringLiteral("DEVICES=one; HANG='install'"));
        log()->clear();
        auto *stop = m_window->findChild<QPushButton *>(QStringLiteral("btnCancelInstall"));
        QVERIFY(stop);
        action("actBuild")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(stop->isVisible(), 60000);
        stop->click();
        waitForIdle();
        QVERIFY(!stop->isVisible());
        text = log()->toPlainText();
        // Cancelling ends the install with InstallCancelled as the last log line, and the window
        // returns to idle.
        QVERIFY2(text.trimmed().endsWith(msg(MessageId::InstallCancelled)), qPrintable(text));
    }

    void logButtons()
    {
        auto *save = m_window->findChild<QPushButton *>(QStringLiteral("btnSaveMessages"));
        auto *clear = m_window->findChild<QPushButton *>(QStringLiteral("btnClearMessages"));
        auto *close = m_window->findChild<QPushButton *>(QStringLiteral("btnCloseInstall"));
        // An empty log opens no dialog.
        QCOMPARE(dialogsOpenedBy([save] { save->click(); }), 0);

        m_window->addLogLine(QStringLiteral("first line"));
        m_window->addLogLine(QStringLiteral("Été"));
        const QString file = m_dir.filePath(QStringLiteral("logs/build"));
        // The file dialog is given a path in this folder, so the folder must exist first.
        QDir().mkpath(extractFilePath(file));
        whenDialogOpens([file](QWidget *dialog) {
            // As a user would: type the name, press Save.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(file);
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QVERIFY(buttons);
            buttons->button(QDialogButtonBox::Save)->click();
        });
        save->click();
        // The save adds ".log" to the name typed.
        QFile saved(file + QStringLiteral(".log"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Lines are saved as UTF-8, each ending in a newline.
        QCOMPARE(QString::fromUtf8(saved.readAll()), QStringLiteral("first line\nÉté\n"));
        // The saved path is remembered in the settings.
        QCOMPARE(m_context->settings()->savedMessageFile(), file + QStringLiteral(".log"));

        clear->click();
        QVERIFY(log()->toPlainText().isEmpty());
        // Shown by hand so that the close button's effect can be seen.
        logPanel()->show();
        close->click();
        QVERIFY(!logPanel()->isVisible());
    }
};

QUILLORA_TEST_CLASS(TestBuildCommand)
#include "tst_buildcommand.moc"
