/*
 * Drives the main window the way a user would, through its named actions, its dialogs and a few
 * public methods, and checks what the window shows and writes. Each test opens a new window in
 * init and closes it in cleanup. Dialogs are answered by handlers registered through the
 * MainWindowFixture helpers (whenDialogOpens, answerMessageBox, answerInput) before the call that
 * opens them, so that order has to be kept. Test photos are small PNGs written into m_dir with a
 * chosen colour and resolution. The data-driven tests take their cases from the matching _data
 * tables through QFETCH.
 */
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "mainwindowfixture.h"
#include "project/projectfile.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "project/wallpaperpackage.h"
#include "shell/mainwindow.h"
#include "shell/thumbnaillist.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/paths.h"
#include "widgets/dialoghelper.h"
#include "widgets/filedialogsize.h"
#include "widgets/imageview.h"
#include "widgets/inputdialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// A small photo with a resolution, as cameras write them.
QString makePhoto(const QString &folder, const QString &name, QColor color, int dpi = 96)
{
    // The 64x48 size is enough for the window to list, preview and thumbnail the photo, and the
    // single fill colour lets later checks tell photos apart by one pixel.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    // QImage stores resolution per metre and an inch is 0.0254 m, so the default 96 dpi becomes
    // qRound(3779.53) = 3780 dots per metre.
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    const QString path = folder + QLatin1Char('/') + name;
    // QImage::save picks the format from the file suffix, so the names used below, such as p0.png,
    // produce PNG files.
    image.save(path);
    return path;
}

} // namespace

// m_window, m_dir, the dialog answering helpers and the list, names, action and msg accessors used
// below come from MainWindowFixture.
class TestMainWindow : public QObject, protected MainWindowFixture
{
    Q_OBJECT

    /** The caption without the unsaved-changes placeholder. */
    QString caption() const { return m_window->windowTitle().remove(QStringLiteral("[*]")); }

    // The photos are named p0.png, p1.png and so on, with hue i*40 mod 360. That gives nine
    // distinct hues (0 to 320) before p9 repeats the hue of p0. The names() checks rely on these
    // p<i> names.
    QStringList photos(int count)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i)
            paths << makePhoto(m_dir.path(), QStringLiteral("p%1.png").arg(i), QColor::fromHsv(i * 40 % 360, 200, 200));
        return paths;
    }

private Q_SLOTS:

    // Qt Test calls init before and cleanup after every test function and every data row, so no
    // window state carries from one test to the next.
    void init() { openMainWindow(); }

    void cleanup() { closeMainWindow(); }

    // With no wallpaper open, the caption is the bare program name and every command that needs a
    // wallpaper is disabled.
    void startsWithNoWallpaperOpen()
    {
        QCOMPARE(caption(), QStringLiteral("Quillora"));
        QVERIFY(!m_window->wallpaper()->isOpen());
        // Nothing to export either.
        for (const char *name : { "actAddImages", "actAddImageFolder", "actRenameWallpaper", "actBuild",
                 "actSaveProject", "actSaveProjectAs", "actRemove", "actEditImage", "actExportProject" })
            QVERIFY2(!action(name)->isEnabled(), name);
        // Export is refused outright. The next line shows that no file is created for the refused
        // export.
        QVERIFY(!m_window->exportPackage(m_dir.filePath(QStringLiteral("none.pwp"))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("none.pwp"))));
        // Opening the window alone is enough to have written the user configuration file.
        QVERIFY(QFile::exists(settings()->userConfigFilePath()));
    }

    void newWallpaperOpensIt()
    {
        newWallpaper(QStringLiteral("Beach days"));
        const QString packageBefore = m_window->wallpaper()->identity().packageName;
        QCOMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Beach days"));
        QCOMPARE(caption(), msg(MessageId::MainWindowCaption, { QStringLiteral("Beach days") }));
        QVERIFY(action("actAddImages")->isEnabled());
        QVERIFY(action("actRenameWallpaper")->isEnabled());
        QVERIFY(action("actExportProject")->isEnabled());
        // A new wallpaper has no photos, so Build stays off. It also has no changes yet, so Save
        // stays off.
        QVERIFY(!action("actBuild")->isEnabled());
        QVERIFY(!action("actSaveProject")->isEnabled());
        // Each new wallpaper gets a package name of its own and starts at
        // version 1, whatever the one before had.
        QVERIFY(!packageBefore.isEmpty());
        // The version is raised to 7 on the first wallpaper so the check below can show that the
        // next one resets to 1 instead of inheriting it.
        WallpaperIdentity before = m_window->wallpaper()->identity();
        before.versionCode = 7;
        m_window->wallpaper()->setIdentity(before);
        // With the modified flag cleared, New wallpaper finds nothing unsaved and asks no save
        // question, and none is answered in this test.
        m_window->wallpaper()->setModified(false); // as if saved
        newWallpaper(QStringLiteral("Mountains"));
        QCOMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Mountains"));
        QVERIFY(!m_window->wallpaper()->identity().packageName.isEmpty());
        QVERIFY(m_window->wallpaper()->identity().packageName != packageBefore);
        QCOMPARE(m_window->wallpaper()->identity().versionCode, 1);
    }

    void cancelledNameChangesNothing()
    {
        // The handler is registered before the trigger. Rejecting the name dialog must leave the
        // window exactly as it started.
        whenDialogOpens([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
        action("actNewWallpaper")->trigger();
        QVERIFY(!m_window->wallpaper()->isOpen());
        QCOMPARE(caption(), QStringLiteral("Quillora"));
    }

    void appendingSelectsTheLastAndReportsUnreadable()
    {
        newWallpaper(QStringLiteral("W"));
        QStringList paths = photos(3);
        // The broken file is inserted at index 1, giving the order p0, broken, p1, p2. Only the
        // three readable photos must reach the list, still in their relative order.
        const QString broken = m_dir.filePath(QStringLiteral("broken.jpg"));
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a photo");
        file.close();
        paths.insert(1, broken);

        QString report;
        answerMessageBox(QMessageBox::Ok, &report);
        m_window->appendImages(paths);
        // The report text is checked only for the digit 1, matching the single unreadable file
        // among the four.
        QVERIFY2(report.contains(QLatin1Char('1')), qPrintable(report));
        QCOMPARE(list()->count(), 3);
        QCOMPARE(names(), (QStringList{ "p0", "p1", "p2" }));
        // The last photo appended (p2, now at index 2) becomes the only selection. QTRY_COMPARE
        // keeps processing events until the preview shows it, because the preview does not update
        // at once.
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ 2 });
        QTRY_COMPARE(m_window->preview()->fileName(), paths.last());
        QVERIFY(action("actSaveProject")->isEnabled());
        QVERIFY(action("actBuild")->isEnabled());
        // Appending leaves the status bar panel empty.
        QVERIFY(m_window->findChild<QLabel *>(QStringLiteral("stbPanel"))->text().isEmpty());
        // collectImageList must give the paths in the same order as the thumbnail list.
        QCOMPARE(m_window->collectImageList().imagePaths(), list()->paths());
    }

    // The test appends four photos, at indices 0 to 3. Move up and Move first are disabled once
    // index 0 is selected. Move down and Move last are disabled once index 3 is selected. So {3,
    // 0} disables all four, while {1, 2} enables all four.
    void enablingFollowsTheSelection_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("upEnabled");
        QTest::addColumn<bool>("downEnabled");
        QTest::newRow("first") << QList<int>{ 0 } << false << true;
        QTest::newRow("last") << QList<int>{ 3 } << true << false;
        QTest::newRow("middle") << QList<int>{ 1, 2 } << true << true;
        QTest::newRow("first and last") << QList<int>{ 3, 0 } << false << false;
    }
    void enablingFollowsTheSelection()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, upEnabled);
        QFETCH(bool, downEnabled);
        newWallpaper(QStringLiteral("W"));
        m_window->appendImages(photos(4));
        userSelects(selected);
        QCOMPARE(action("actMoveup")->isEnabled(), upEnabled);
        QCOMPARE(action("actMovefirst")->isEnabled(), upEnabled);
        QCOMPARE(action("actMovedown")->isEnabled(), downEnabled);
        QCOMPARE(action("actMovelast")->isEnabled(), downEnabled);
        QVERIFY(action("actRemove")->isEnabled());
        QVERIFY(action("actEditImage")->isEnabled());
        // With no selection, Remove and the move commands turn off. Clear stays on because the
        // list still holds photos.
        list()->clearSelection();
        QVERIFY(!action("actRemove")->isEnabled());
        QVERIFY(!action("actMoveup")->isEnabled());
        QVERIFY(action("actClear")->isEnabled());
    }

    // The test appends seven photos, p0 to p6, and selectedAfter gives the new index of each moved
    // photo in the order it was selected. For example, "up: 5 then 2" moves p5 from 5 to 4 and p2
    // from 2 to 1, giving p0 p2 p1 p3 p5 p4 p6 and {4, 1}. Move first puts the photos in selection
    // order, so 5 then 2 gives p5, p2 at the front, while 2 then 5 gives p2, p5.
    void movesKeepSelectionOrder_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("selectedAfter");
        QTest::newRow("first: 5 then 2") << "actMovefirst" << QList<int>{ 5, 2 }
                                         << QStringList{ "p5", "p2", "p0", "p1", "p3", "p4", "p6" }
                                         << QList<int>{ 0, 1 };
        QTest::newRow("first: 2 then 5") << "actMovefirst" << QList<int>{ 2, 5 }
                                         << QStringList{ "p2", "p5", "p0", "p1", "p3", "p4", "p6" }
                                         << QList<int>{ 0, 1 };
        QTest::newRow("up: 5 then 2") << "actMoveup" << QList<int>{ 5, 2 }
                                      << QStringList{ "p0", "p2", "p1", "p3", "p5", "p4", "p6" } << QList<int>{ 4, 1 };
        QTest::newRow("down: 2 then 5") << "actMovedown" << QList<int>{ 2, 5 }
                                        << QStringList{ "p0", "p1", "p3", "p2", "p4", "p6", "p5" }
                                        << QList<int>{ 3, 6 };
        QTest::newRow("last: 1 then 4") << "actMovelast" << QList<int>{ 1, 4 }
                                        << QStringList{ "p0", "p2", "p3", "p5", "p6", "p1", "p4" }
                                        << QList<int>{ 5, 6 };
    }
    void movesKeepSelectionOrder()
    {
        QFETCH(QString, command);
        QFETCH(QList<int>, selected);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, selectedAfter);
        newWallpaper(QStringLiteral("W"));
        m_window->appendImages(photos(7));
        // The modified flag is cleared so that the Save check at the end proves the move itself
        // marked the wallpaper changed.
        m_window->wallpaper()->setModified(false); // as if saved
        userSelects(selected);
        // action() takes a const char * name, so the fetched QString is converted to Latin-1.
        action(command.toLatin1().constData())->trigger();
        QCOMPARE(names(), order);
        QCOMPARE(list()->selectedIndicesInOrder(), selectedAfter);
        QVERIFY(action("actSaveProject")->isEnabled());
    }

    // Removing asks nothing, as Undo puts the photos back, each with its
    // own framing and time.
    void removeAsksNothingAndUndoPutsBack()
    {
        newWallpaper(QStringLiteral("W"));
        m_window->appendImages(photos(3));
        // Photo 0 gets a framing that differs from the default in focus, fit and seconds, so the
        // undo check can prove more than the paths come back. The framing is set on a copy of the
        // list, which is then stored with setPhotos.
        ImageInfoList framed = m_window->wallpaper()->photos();
        PhotoFraming framing;
        framing.focusX = 0.25;
        framing.fit = FramingFit::Fit;
        framing.seconds = 90;
        framed.getImage(0).setFraming(framing);
        m_window->wallpaper()->setPhotos(framed);
        const ImageInfoList before = m_window->wallpaper()->photos();
        userSelects({ 0 });
        // dialogsOpenedBy counts the dialogs opened during the call, so 0 shows that removing asks
        // no confirmation.
        QCOMPARE(dialogsOpenedBy([this] { action("actRemove")->trigger(); }), 0);
        QCOMPARE(names(), (QStringList{ "p1", "p2" }));
        // The photo that took the removed one's place is selected and shown.
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ 0 });
        QTRY_COMPARE(m_window->preview()->fileName(), list()->pathAt(0));

        QCOMPARE(dialogsOpenedBy([this] { action("actClear")->trigger(); }), 0);
        QCOMPARE(list()->count(), 0);
        // After Clear, the preview holds no image, and Build is disabled because there are no
        // photos.
        QVERIFY(m_window->preview()->image().isNull());
        QVERIFY(!action("actBuild")->isEnabled());

        // Undo runs twice: the first reverses Clear and the second reverses Remove. The whole
        // photo list, framing included, must then equal the list saved in before.
        action("actUndo")->trigger();
        action("actUndo")->trigger();
        QVERIFY(m_window->wallpaper()->photos() == before);
        QCOMPARE(m_window->wallpaper()->photos().getImage(0).framing(), framing);
        QCOMPARE(list()->count(), 3);
    }

    void renameSetsCaptionAndMarksChanged()
    {
        newWallpaper(QStringLiteral("Beach"));
        const QString package = m_window->wallpaper()->identity().packageName;
        // The dialog is confirmed with the same name. This still counts as a change, and the
        // package name stays as it was.
        answerInput(QStringLiteral("Beach")); // unchanged name, confirmed
        action("actRenameWallpaper")->trigger();
        QCOMPARE(caption(), msg(MessageId::MainWindowCaption, { QStringLiteral("Beach") }));
        QVERIFY(action("actSaveProject")->isEnabled());
        QCOMPARE(m_window->wallpaper()->identity().packageName, package);
    }

    void unsavedWorkSurvivesACancelledSave()
    {
        newWallpaper(QStringLiteral("Keep me"));
        m_window->appendImages(photos(2));
        QVERIFY(action("actSaveProject")->isEnabled());

        // Save, then the save dialog is cancelled: New wallpaper stops.
        QString question;
        // Answering Save to the save question and then rejecting the file dialog must stop New
        // wallpaper, so the photos and the label survive.
        answerMessageBox(QMessageBox::Save, &question);
        whenDialogOpens([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); }, 10000);
        action("actNewWallpaper")->trigger();
        // The question names the wallpaper as the caption does.
        QCOMPARE(question, msg(MessageId::SaveChanges, { QStringLiteral("Keep me") }));
        QCOMPARE(list()->count(), 2);
        QCOMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Keep me"));

        // The same for closing the window.
        answerMessageBox(QMessageBox::Save);
        whenDialogOpens([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); }, 10000);
        // close() returns false when the close is refused, and the window stays visible.
        QVERIFY(!m_window->close());
        QVERIFY(m_window->isVisible());

        // Cancel keeps it too, also when Exit is chosen; Don't Save lets it
        // close. The buttons say what they do.
        QStringList buttons;
        // This handler is not a QMessageBox answer helper, so any other dialog that appears is
        // simply closed. From the message box it records the text and the labels of the Save,
        // Discard and Cancel buttons (an empty string for a missing button), then clicks Cancel.
        whenDialogOpens([&question, &buttons](QWidget *dialog) {
            auto *box = qobject_cast<QMessageBox *>(dialog);
            if (!box) {
                dialog->close();
                return;
            }
            question = box->text();
            for (const QMessageBox::StandardButton button :
                { QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel })
                buttons << (box->button(button) ? box->button(button)->text() : QString());
            box->button(QMessageBox::Cancel)->click();
        });
        question.clear();
        action("actExit")->trigger();
        QCOMPARE(question, msg(MessageId::SaveChanges, { QStringLiteral("Keep me") }));
        QCOMPARE(buttons,
            QStringList({ msg(MessageId::SaveButton), msg(MessageId::DontSaveButton), msg(MessageId::CancelButton) }));
        // The & marks the keyboard mnemonic in Qt button text, so n is the access key of the Don't
        // Save button.
        QCOMPARE(buttons.at(1), QStringLiteral("Do&n't Save"));
        QVERIFY(m_window->isVisible());
        // Cancel refuses the close. Discard lets the window close without saving.
        answerMessageBox(QMessageBox::Cancel);
        QVERIFY(!m_window->close());
        answerMessageBox(QMessageBox::Discard);
        QVERIFY(m_window->close());
    }

    void projectRoundTripThroughTheWindow()
    {
        // The accented label and the accented project file name check that non-ASCII text survives
        // both the file name and the XML content.
        newWallpaper(QStringLiteral("Été à Paris"));
        const QStringList paths = photos(3);
        m_window->appendImages(paths);
        const QString project = m_dir.filePath(QStringLiteral("projects/été.xml"));
        // The projects subfolder does not exist in m_dir yet, so it is created before writing.
        QDir().mkpath(extractFilePath(project));
        QVERIFY(m_window->writeProject(project));

        m_window->wallpaper()->setModified(false); // as if saved
        newWallpaper(QStringLiteral("Other"));
        QCOMPARE(list()->count(), 0);
        // Reading the project replaces the "Other" wallpaper in full: its paths, its label and the
        // current project path.
        QVERIFY(m_window->readProject(project));
        QCOMPARE(list()->paths(), paths);
        QCOMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Été à Paris"));
        QCOMPARE(m_window->projectPath(), project);

        // A damaged file: one error box, nothing changes.
        const QString damaged = m_dir.filePath(QStringLiteral("projects/damaged.xml"));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A truncated XML document that cannot be parsed. The read must fail with one message
        // naming the file, and it must leave the list, the label and the project path from the
        // previous good read untouched.
        file.write("<project><config>");
        file.close();
        QString error;
        answerMessageBox(QMessageBox::Ok, &error);
        QVERIFY(!m_window->readProject(damaged));
        QVERIFY2(error.contains(QStringLiteral("damaged.xml")), qPrintable(error));
        QCOMPARE(list()->paths(), paths);
        QCOMPARE(m_window->projectPath(), project);
        QCOMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Été à Paris"));
    }

    void photosLeftOutOnLoadingAreNamedOnce()
    {
        newWallpaper(QStringLiteral("Beach"));
        const QStringList paths = photos(3);
        m_window->appendImages(paths);
        const QString project = m_dir.filePath(QStringLiteral("projects/beach.xml"));
        QDir().mkpath(extractFilePath(project));
        QVERIFY(m_window->writeProject(project));
        m_window->wallpaper()->setModified(false); // as if saved
        // One photo has gone, another is now a folder.
        QVERIFY(QFile::remove(paths.at(0)));
        QVERIFY(QFile::remove(paths.at(2)));
        QVERIFY(QDir().mkpath(paths.at(2)));

        QString notice;
        answerMessageBox(QMessageBox::Ok, &notice);
        QVERIFY(m_window->readProject(project));
        QCOMPARE(list()->paths(), QStringList{ paths.at(1) });
        // The notice lists the missing photo by its native path alone and the folder through the
        // NotAPhotoFile message, one per line, inside a single PhotosLeftOut message.
        const QString lines = QDir::toNativeSeparators(paths.at(0)) + QLatin1Char('\n')
            + msg(MessageId::NotAPhotoFile, { QDir::toNativeSeparators(paths.at(2)) });
        QCOMPARE(notice, msg(MessageId::PhotosLeftOut, { lines }));

        // Everything there: no notice.
        QVERIFY(m_window->writeProject(project));
        bool read = false;
        QCOMPARE(dialogsOpenedBy([&] { read = m_window->readProject(project); }), 0);
        QVERIFY(read);
    }

    // The window takes each photo's framing from the file; values that
    // cannot be used are corrected, named in one notice, and saved as
    // corrected.
    void framingLoadsAndBadValuesAreNamedOnce()
    {
        newWallpaper(QStringLiteral("Beach"));
        const QStringList paths = photos(2);
        m_window->appendImages(paths);
        const QString project = m_dir.filePath(QStringLiteral("projects/framed.xml"));
        QDir().mkpath(extractFilePath(project));
        QVERIFY(m_window->writeProject(project));
        m_window->wallpaper()->setModified(false); // as if saved
        // The second photo framed by hand, one coordinate below the photo;
        // a darkening the phone does not offer.
        QByteArray xml = readFile(project);
        // The end of the second photo's entry is located by its native path followed by the
        // closing CDATA and element. The framing element is inserted right after it, inside the
        // imageInfo element.
        const QByteArray entryEnd = QDir::toNativeSeparators(paths.at(1)).toUtf8() + "]]></imageInfo>";
        QVERIFY(xml.contains(entryEnd));
        xml.replace(entryEnd,
            QByteArray(QDir::toNativeSeparators(paths.at(1)).toUtf8()
                + "]]><framing focusX=\"0.2\" focusY=\"-1\" fit=\"fit\"/></imageInfo>"));
        // A freshly written project holds phoneDim 0, which is checked before it is replaced with
        // 33.
        QVERIFY(xml.contains("<phoneDim><![CDATA[0]]></phoneDim>"));
        xml.replace("<phoneDim><![CDATA[0]]></phoneDim>", "<phoneDim><![CDATA[33]]></phoneDim>");
        writeFile(project, xml);

        QString notice;
        answerMessageBox(QMessageBox::Ok, &notice);
        QVERIFY(m_window->readProject(project));
        QCOMPARE(list()->paths(), paths);
        const ImageInfoList loaded = m_window->wallpaper()->photos();
        // Photo 0 had no framing element and keeps the default. Photo 1 keeps focusX 0.2 and fit,
        // while its focusY of -1 is clamped to 0.
        QVERIFY(loaded.getImage(0).framing().isDefault());
        QCOMPARE(loaded.getImage(1).framing().focusX, 0.2);
        QCOMPARE(loaded.getImage(1).framing().focusY, 0.0);
        QCOMPARE(loaded.getImage(1).framing().fit, FramingFit::Fit);
        QCOMPARE(m_window->wallpaper()->identity().phone.value("dim"), 0);
        // Both corrections go into one ValuesCorrected notice, the phone setting line first and
        // the framing line second, with the framing named by the photo's file name only.
        const QString lines = msg(MessageId::PhoneSettingReset, { "phoneDim", "33", "0" }) + QLatin1Char('\n')
            + msg(MessageId::FramingFocusClamped, { extractFileName(paths.at(1)), "-1" });
        QCOMPARE(notice, msg(MessageId::ValuesCorrected, { lines }));

        // Saved, the file holds the corrected values: no notice, same framing.
        QVERIFY(m_window->writeProject(project));
        bool read = false;
        QCOMPARE(dialogsOpenedBy([&] { read = m_window->readProject(project); }), 0);
        QVERIFY(read);
        QVERIFY(m_window->wallpaper()->photos() == loaded);
    }

    // An export onto the wallpaper's own project file or one of its photos
    // is refused before anything is asked or written.
    void exportNeverReplacesTheWallpapersFiles()
    {
        newWallpaper(QStringLiteral("Trip"));
        const QStringList paths = photos(2);
        m_window->appendImages(paths);
        const QString project = m_dir.filePath(QStringLiteral("trip.xml"));
        QVERIFY(m_window->writeProject(project));
        QVERIFY(m_window->readProject(project));
        for (const QString &target : { project, paths.at(1) }) {
            const QByteArray before = readFile(target);
            QString error;
            answerMessageBox(QMessageBox::Ok, &error);
            QVERIFY(!m_window->exportPackage(target));
            QCOMPARE(error, msg(MessageId::ApkTargetIsInput, { QDir::toNativeSeparators(target) }));
            // Comparing the bytes before and after shows the refused export left the target
            // untouched.
            QCOMPARE(readFile(target), before);
        }
        // The modified flag is cleared so that closing the window in cleanup meets no unsaved
        // changes.
        m_window->wallpaper()->setModified(false);
    }

    void exportAndImportAPackage()
    {
        // The label holds ':' and '?', which file names cannot hold. The project file derived from
        // it is therefore named "Trip day 1.xml".
        newWallpaper(QStringLiteral("Trip: day 1?"));
        const QStringList paths = photos(2);
        m_window->appendImages(paths);
        const QString package = m_dir.filePath(QStringLiteral("out/trip.pwp"));
        QDir().mkpath(extractFilePath(package));
        // A project of the same name beside the package is the user's, not the export's.
        const QString beside = m_dir.filePath(QStringLiteral("out/Trip day 1.xml"));
        // A file with that same name is placed beside the package first. The export must leave it
        // byte for byte, and afterwards the folder must hold only it and the package (entryList
        // sorts by name).
        writeFile(beside, "the user's other project");
        QString notice;
        answerMessageBox(QMessageBox::Ok, &notice);
        QVERIFY(m_window->exportPackage(package));
        QCOMPARE(notice, msg(MessageId::PackageExported, { package }));
        QCOMPARE(readFile(beside), QByteArray("the user's other project"));
        QCOMPARE(QDir(extractFilePath(package)).entryList(QDir::Files),
            (QStringList{ QStringLiteral("Trip day 1.xml"), QStringLiteral("trip.pwp") }));
        // The package's project file lost the characters file names cannot hold.
        QCOMPARE(readZipEntries(package).first().first, QStringLiteral("Trip day 1.xml"));
        QVERIFY(action("actSaveProject")->isEnabled()); // exporting is not saving

        // Declining to replace it leaves it as it was.
        const QByteArray before = [&] {
            QFile file(package);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QString question;
        answerMessageBox(QMessageBox::No, &question);
        // Answering No to the replace question makes the export return false, and the package
        // bytes read before stay the same.
        QVERIFY(!m_window->exportPackage(package));
        QCOMPARE(question, msg(MessageId::ReplacePackage, { m_dir.filePath(QStringLiteral("out/Trip day 1.xml")) }));
        QFile again(package);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), before);

        // The imported wallpaper uses the unpacked copies, also while the
        // photos it was made from are still on this machine.
        m_window->wallpaper()->setModified(false); // as if saved
        // The package is unpacked into a folder named after the package's base name beside it
        // (out/trip/). The list uses those copies even though the original photos still exist.
        QVERIFY(m_window->importPackage(package));
        QCOMPARE(names(), (QStringList{ "p0", "p1" }));
        for (const QString &path : list()->paths())
            QVERIFY2(path.startsWith(m_dir.filePath(QStringLiteral("out/trip/"))), qPrintable(path));
        // An imported wallpaper starts unchanged, so Save is off.
        QVERIFY(!action("actSaveProject")->isEnabled());
        QCOMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Trip: day 1?"));
        // Where it was unpacked stays in the log, after the status bar has moved on.
        const QString unpacked = msg(
            MessageId::WallpaperUnpacked, { QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("out/trip/"))) });
        auto *log = m_window->findChild<QPlainTextEdit *>(QStringLiteral("mmoInstallMessage"));
        QVERIFY(log);
        QVERIFY2(log->toPlainText().contains(unpacked), qPrintable(log->toPlainText()));
    }

    // "Add photos" opens on a folder, with no file name filled in, and large
    // enough to read its columns, also where the pictures folder is missing.
    void addPhotosDialogOpensReadable()
    {
        // sizeFileDialogsFromScreen is applied to the application before the dialog opens. The
        // size check further down requires at least 55% of the screen's available width and
        // height.
        sizeFileDialogsFromScreen(qApp);
        newWallpaper(QStringLiteral("W"));
        // The test needs the pictures folder to be missing, so it also checks that the dialog
        // falls back to a folder that exists.
        QVERIFY(!QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
        bool seen = false;
        whenDialogOpens([&seen](QWidget *dialog) {
            // The unique_ptr with a custom deleter closes the dialog whenever the handler returns.
            // That includes an early return from a failed QVERIFY, so the dialog never stays open
            // and blocks the test. The dialog is only closed, not deleted.
            const std::unique_ptr<QWidget, void (*)(QWidget *)> closer(dialog, [](QWidget *open) { open->close(); });
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QCOMPARE(name->text(), QString());
            QVERIFY(QFileInfo(files->directory().absolutePath()).isDir());
            const QSize free = files->screen()->availableGeometry().size();
            QVERIFY2(files->width() >= free.width() * 0.55 && files->height() >= free.height() * 0.55,
                qPrintable(QStringLiteral("%1x%2 on %3x%4")
                               .arg(files->width())
                               .arg(files->height())
                               .arg(free.width())
                               .arg(free.height())));
            seen = true;
        });
        action("actAddImages")->trigger();
        QVERIFY(seen);
    }

    // What a package names but does not hold is left out and named in one notice.
    void importNamesWhatThePackageLacks()
    {
        // The package is built without the window: its project file names both photos, but the
        // package holds only p0.
        const QStringList paths = photos(2);
        WallpaperIdentity config;
        config.label = QStringLiteral("Crafted");
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("crafted"))));
        ImageInfoList held;
        held.addImage(paths.at(0));
        ImageInfoList named = held;
        named.addImage(paths.at(1));
        const QString projectFile = m_dir.filePath(QStringLiteral("crafted/Crafted.xml"));
        writeProjectFile(projectFile, config, named);
        const QString package = m_dir.filePath(QStringLiteral("crafted/Crafted.pwp"));
        exportWallpaperPackage(package, projectFile, held);

        QString notice;
        answerMessageBox(QMessageBox::Ok, &notice);
        QVERIFY(m_window->importPackage(package));
        // The notice names the photo missing from the package by its original path. The list holds
        // only p0, unpacked under crafted/Crafted/.
        QCOMPARE(notice, msg(MessageId::PackagePhotosLeftOut, { paths.at(1) }));
        QCOMPARE(list()->paths(), QStringList{ m_dir.filePath(QStringLiteral("crafted/Crafted/p0.png")) });
    }

    void editedPhotoIsShownAgain()
    {
        newWallpaper(QStringLiteral("W"));
        const QStringList paths = photos(2);
        m_window->appendImages(paths);
        // While the editor is open the photo's file changes (as a save does).
        whenDialogOpens([&paths](QWidget *editor) {
            QImage edited(64, 48, QImage::Format_RGB32);
            edited.fill(Qt::black);
            edited.save(paths.last());
            editor->close();
        });
        action("actEditImage")->trigger();
        QCOMPARE(list()->paths(), paths); // the wallpaper keeps the path
        QTRY_COMPARE(QColor(m_window->preview()->image().pixel(10, 10)), QColor(Qt::black));
        // The thumbnail is read again on the list's threads.
        const auto thumbnailMiddle = [this] {
            // While the thumbnail is still null this returns an invalid QColor, so QTRY_COMPARE
            // keeps waiting instead of failing.
            const QImage thumbnail = list()->item(1)->data(Qt::DecorationRole).value<QImage>();
            return thumbnail.isNull() ? QColor()
                                      : QColor(thumbnail.pixel(thumbnail.width() / 2, thumbnail.height() / 2));
        };
        QTRY_COMPARE(thumbnailMiddle(), QColor(Qt::black));

        // Undoing and redoing an earlier step does not bring back the picture from before the edit.
        action("actUndo")->trigger();
        action("actRedo")->trigger();
        QCOMPARE(list()->paths(), paths);
        const QImage kept = list()->item(1)->data(Qt::DecorationRole).value<QImage>();
        QCOMPARE(QColor(kept.pixel(kept.width() / 2, kept.height() / 2)), QColor(Qt::black));
    }

    // The preview's three sizes, each in the View menu, the zoom bar and the
    // preview's menu: the whole photo, one photo pixel per screen pixel, and
    // the print size that the zoom label calls 100%.
    void viewsOfThePreview_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("fit whole photo") << "actFitWhole";
        QTest::newRow("actual pixels") << "actActualPixels";
        QTest::newRow("print size") << "actReduction";
    }

    void viewsOfThePreview()
    {
        QFETCH(QString, command);
        newWallpaper(QStringLiteral("V"));
        // A 3:1 photo at 300 dpi, so fitting it is limited by width, and print size depends on the
        // screen's ppi.
        QImage image(1800, 600, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        image.setDotsPerMeterX(qRound(300 / 0.0254));
        image.setDotsPerMeterY(qRound(300 / 0.0254));
        const QString photo = m_dir.filePath(QStringLiteral("wide.png"));
        QVERIFY(image.save(photo));
        m_window->appendImages({ photo });
        ImageView *view = m_window->preview();
        QTRY_VERIFY(view->isVisible());
        // Zooming in first moves away from the opening zoom, so the chosen command has to set the
        // zoom itself.
        action("actZoomin")->trigger();

        QAction *chosen = m_window->findChild<QAction *>(command);
        QVERIFY(chosen);
        for (const char *holder : { "mniView", "pmZoom" })
            QVERIFY2(m_window->findChild<QMenu *>(QLatin1String(holder))->actions().contains(chosen), holder);
        // The tool button's name is "btn" plus the action name without its "act" prefix; for
        // example, actFitWhole gives btnFitWhole.
        QVERIFY(m_window->findChild<QToolButton *>(QStringLiteral("btn") + command.mid(3)));
        chosen->trigger();

        const double ppi = view->screenPpi();
        // The shown size is the image size scaled by the zoom percentage. For a fit, the width
        // must not exceed the viewport by more than half a pixel and must come within 1.5 pixels
        // of it.
        const QSizeF shown = QSizeF(image.size()) * view->zoom() / 100;
        if (command == QLatin1String("actFitWhole")) {
            QVERIFY(shown.width() <= view->viewport()->width() + 0.5);
            QVERIFY(shown.height() <= view->viewport()->height() + 0.5);
            QVERIFY(qAbs(shown.width() - view->viewport()->width()) < 1.5);
        } else if (command == QLatin1String("actActualPixels")) {
            QCOMPARE(view->zoom(), 100.0);
        } else {
            // Print size shows 300 photo pixels per inch of screen, so the zoom is 100 * ppi /
            // 300. For example, a 96 ppi screen gives 32%.
            QVERIFY(qAbs(view->zoom() - 100 * ppi / 300) < 0.01);
        }
        // The label and the zoom remembered for the next photo follow, in print-size percent.
        const double physical = view->zoom() * 300 / ppi;
        QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("lblZoom"))->text(),
            QStringLiteral("%1%").arg(int(physical + 1e-9)));
        QVERIFY(qAbs(m_window->oldZoom() - physical) < 0.01);

        // The next photo is shown the same way: fitted again, or at the same print size.
        QImage tall(500, 1500, QImage::Format_RGB32);
        tall.fill(Qt::darkBlue);
        const QString next = m_dir.filePath(QStringLiteral("tall.png"));
        QVERIFY(tall.save(next));
        m_window->appendImages({ next });
        QTRY_COMPARE(view->fileName(), next);
        const QSizeF nextShown = QSizeF(tall.size()) * view->zoom() / 100;
        if (command == QLatin1String("actFitWhole")) {
            const QString sizes = QStringLiteral("%1x%2 in %3x%4")
                                      .arg(nextShown.width())
                                      .arg(nextShown.height())
                                      .arg(view->viewport()->width())
                                      .arg(view->viewport()->height());
            QVERIFY2(nextShown.height() <= view->viewport()->height() + 0.5, qPrintable(sizes));
            QVERIFY2(qAbs(nextShown.height() - view->viewport()->height()) < 1.5, qPrintable(sizes));
        } else if (command == QLatin1String("actActualPixels")) {
            QCOMPARE(view->zoom(), 100.0);
        } else {
            // At print size, the remembered physical percentage is turned back into a zoom using
            // the new photo's own dpi.
            QVERIFY(qAbs(view->zoom() - physical * ppi / view->imageDpi()) < 0.01);
        }
    }

    // Photos open whole at the start and in every wallpaper opened, though
    // the user chose print size for the wallpaper before; print size stays a
    // command of the View menu.
    void previewOpensWhole()
    {
        // "Whole" means the photo fits inside the viewport within half a pixel and meets it on at
        // least one side within 1.5 pixels.
        const auto showsWhole = [](ImageView *view) {
            const QSizeF shown = QSizeF(view->image().size()) * view->zoom() / 100;
            const QSize room = view->viewport()->size();
            const bool inside = shown.width() <= room.width() + 0.5 && shown.height() <= room.height() + 0.5;
            const bool meets = qAbs(shown.width() - room.width()) < 1.5 || qAbs(shown.height() - room.height()) < 1.5;
            return inside && meets;
        };
        const auto largePhoto = [this](const QString &name) {
            // At 72 dpi, 3000x2000 pixels is about 41.7 by 27.8 inches, so print size cannot show
            // the whole photo.
            QImage image(3000, 2000, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            // At 72 dpi its print size is larger than any screen.
            image.setDotsPerMeterX(qRound(72 / 0.0254));
            image.setDotsPerMeterY(qRound(72 / 0.0254));
            const QString path = m_dir.filePath(name);
            image.save(path);
            return path;
        };
        QVERIFY(m_window->findChild<QMenu *>(QStringLiteral("mniView"))->actions().contains(action("actReduction")));
        newWallpaper(QStringLiteral("Whole"));
        ImageView *view = m_window->preview();
        m_window->appendImages({ largePhoto(QStringLiteral("first.png")) });
        // The preview is checked only after opening has finished and an image is present, because
        // loading is asynchronous.
        QTRY_VERIFY(!m_window->isOpeningPhoto());
        QTRY_VERIFY(view->hasImage());
        QVERIFY2(showsWhole(view), qPrintable(QString::number(view->zoom())));

        // Print size, chosen, is kept for the next photo of this wallpaper.
        action("actReduction")->trigger();
        QVERIFY(!showsWhole(view));
        m_window->appendImages({ largePhoto(QStringLiteral("second.png")) });
        QTRY_VERIFY(view->fileName().endsWith(QLatin1String("second.png")));
        QVERIFY(!showsWhole(view));

        // Another wallpaper opens whole again.
        m_window->wallpaper()->setModified(false);
        newWallpaper(QStringLiteral("Again"));
        m_window->appendImages({ largePhoto(QStringLiteral("third.png")) });
        QTRY_VERIFY(view->fileName().endsWith(QLatin1String("third.png")));
        QTRY_VERIFY(view->hasImage());
        QVERIFY2(showsWhole(view), qPrintable(QString::number(view->zoom())));
    }

    void zoomIsPhysical()
    {
        newWallpaper(QStringLiteral("Z"));
        // A 300 dpi photo, so print size gives zoom = 100 * ppi / 300, and the label reads 100%.
        const QString photo = makePhoto(m_dir.path(), QStringLiteral("print.png"), Qt::red, 300);
        m_window->appendImages({ photo });
        QTRY_VERIFY(!m_window->isOpeningPhoto());
        ImageView *view = m_window->preview();
        const double ppi = view->screenPpi();
        QCOMPARE(view->imageDpi(), 300.0);
        action("actReduction")->trigger();
        QVERIFY(qAbs(view->zoom() - 100 * ppi / 300) < 0.01);
        auto *label = m_window->findChild<QLabel *>(QStringLiteral("lblZoom"));
        QCOMPARE(label->text(), QStringLiteral("100%"));
        // Three zoom-in steps from print size bring the label to 160%, and oldZoom holds the same
        // print-size value.
        for (int i = 0; i < 3; ++i)
            action("actZoomin")->trigger();
        QCOMPARE(label->text(), QStringLiteral("160%"));
        QCOMPARE(m_window->oldZoom(), 160.0);
        // The remembered zoom carries to the next photo.
        const QString other = makePhoto(m_dir.path(), QStringLiteral("screen.png"), Qt::blue, 96);
        m_window->appendImages({ other });
        QTRY_COMPARE(view->fileName(), other);
        // The next photo is 96 dpi, so keeping 160% in print size needs a zoom of 160 * ppi / 96.
        // On a 96 ppi screen that is exactly 160.
        QVERIFY(qAbs(view->zoom() - 160 * ppi / 96) < 0.01);
        action("actReduction")->trigger();
        QCOMPARE(label->text(), QStringLiteral("100%"));
    }
};

QUILLORA_TEST_CLASS(TestMainWindow)
#include "tst_mainwindow.moc"
