/*
 * Tests the main window from a newcomer's side by driving it through its actions, synthetic
 * drag-and-drop events and pre-answered dialogs. Each test then checks the photo list's names, the
 * selection, the preview, the welcome panel's mode, the caption and the status texts. Before every
 * test function and every data row, init opens a fresh window, and cleanup closes it afterwards,
 * so no window state carries from one test to the next. Photos are small one-colour images written
 * under the fixture's directory m_dir. Expected wording is built with msg from message ids, except
 * for the bare starting caption.
 */
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "mainwindowfixture.h"
#include "project/userconfig.h"
#include "shell/listhistory.h"
#include "shell/mainwindow.h"
#include "shell/photodrop.h"
#include "shell/thumbnaillist.h"
#include "shell/welcomepanel.h"
#include "testregistry.h"
#include "util/paths.h"
#include "widgets/dialoghelper.h"
#include "widgets/imageview.h"
#include "widgets/phoneview.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>

namespace {

// Writes a 40×30 image filled with one colour, with the format picked by QImage::save from the
// extension. It returns the path unchanged so that calls can be gathered straight into path lists.
QString makePhoto(const QString &path, QColor color)
{
    // Test paths such as "holiday/deeper/hidden.png" name folders that do not exist yet, so the
    // parent folder is created first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    image.save(path);
    return path;
}

// Drops local files on a widget as the windowing system delivers a drop,
// at the widget's middle unless told where.
void dropOn(QWidget *target, const QStringList &paths, QPointF at = QPointF(-1, -1))
{
    // The mime data stays on the stack until both events have been sent, because each event only
    // points at it.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // A negative x selects the widget's middle. For example, a 200×100 widget gets the drop at
    // (100, 50).
    if (at.x() < 0)
        at = QPointF(target->width() / 2.0, target->height() / 2.0);
    // The enter event goes first, as a real drag would, and it must be accepted. A failed QVERIFY
    // here only returns from dropOn, and the calling test records the failure and continues.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // The drop event takes the fractional point, while the enter event above was built from its
    // rounded QPoint.
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
}

} // namespace

/*
 * A newcomer's first minutes in the main window: the welcome panel, photos
 * dropped on the window, the list's undo and redo, the caption and photo
 * count, and a preview that never shows a photo that is not selected.
 */
class TestNewcomer : public QObject, protected MainWindowFixture
{
    Q_OBJECT

    QString photo(const QString &name, QColor color = Qt::darkCyan) const
    {
        // Places the file under m_dir, so the name may include subfolders, and the colour defaults
        // to dark cyan.
        return makePhoto(m_dir.filePath(name), color);
    }
    QStringList photos(const QString &folder, int count) const
    {
        QStringList paths;
        // Files are named p0 … p(count-1) inside folder, with hue i*50 mod 360. For example, p0
        // gets 0, p2 gets 100 and p8 wraps to 40, so the first seven files differ in colour.
        for (int i = 0; i < count; ++i)
            paths << photo(QStringLiteral("%1/p%2.png").arg(folder).arg(i), QColor::fromHsv(i * 50 % 360, 200, 200));
        return paths;
    }
    // windowTitle keeps Qt's "[*]" modified-mark placeholder, so removing it gives the same
    // caption whether or not the window is modified.
    QString caption() const { return m_window->windowTitle().remove(QStringLiteral("[*]")); }
    // As the program starts again: the settings read from their file before the window is made.
    void restartWithSavedSettings()
    {
        // The old window is closed before the new one opens, so callers must look up widgets again
        // afterwards; the recent-list test does this.
        closeMainWindow();
        openMainWindow(true);
    }

private Q_SLOTS:

    // QTest calls init before each test function and each of its data rows, so every row starts
    // with its own freshly opened window.
    void init() { openMainWindow(); }

    void cleanup() { closeMainWindow(); }

    // Before any wallpaper exists, the panel must show a non-empty drop hint and the three enabled
    // entry buttons.
    void welcomePanelOffersTheWaysIn()
    {
        WelcomePanel *panel = m_window->welcomePanel();
        QVERIFY(!m_window->isShowingPhoto());
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->mode(), WelcomePanel::NoWallpaper);
        QVERIFY(!panel->findChild<QLabel *>(QStringLiteral("lblDropHint"))->text().isEmpty());
        // Each button's object name is the failure message, so a missing or hidden button is named
        // in the test output.
        for (const char *name : { "btnWelcomeNewWallpaper", "btnWelcomeLoadProject", "btnWelcomeImportProject" }) {
            auto *button = panel->findChild<QToolButton *>(QLatin1String(name));
            QVERIFY2(button && button->isVisible() && button->isEnabled(), name);
        }
        // The panel's New wallpaper is the window's command.
        answerInput(QStringLiteral("Garden"));
        panel->findChild<QToolButton *>(QStringLiteral("btnWelcomeNewWallpaper"))->click();
        QCOMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Garden"));
        QCOMPARE(panel->mode(), WelcomePanel::EmptyWallpaper);
        QVERIFY(panel->findChild<QToolButton *>(QStringLiteral("btnWelcomeAddImages"))->isEnabled());

        // QTRY_VERIFY polls while processing events, so a preview that updates later still passes.
        m_window->appendImages(photos(QStringLiteral("a"), 2));
        QTRY_VERIFY(m_window->isShowingPhoto());
        // After Clear, the wallpaper stays open, so the panel returns to EmptyWallpaper rather
        // than NoWallpaper.
        action("actClear")->trigger();
        QVERIFY(!m_window->isShowingPhoto());
        QCOMPARE(panel->mode(), WelcomePanel::EmptyWallpaper);
    }

    // photosOfDroppedPaths keeps only image files. From the folder it takes the two top-level
    // photos but neither the subfolder's photo nor notes.txt.
    void droppedPathsGivePhotos()
    {
        const QStringList folder = photos(QStringLiteral("holiday"), 2);
        photo(QStringLiteral("holiday/deeper/hidden.png")); // subfolders are not entered
        writeText(m_dir.filePath(QStringLiteral("holiday/notes.txt")));
        const QString single = photo(QStringLiteral("single.jpg"));
        const QString text = m_dir.filePath(QStringLiteral("readme.txt"));
        writeText(text);
        QStringList fromFolder = photosOfDroppedPaths({ m_dir.filePath(QStringLiteral("holiday")) });
        // Sorting keeps this comparison independent of the order in which the folder is listed.
        fromFolder.sort();
        QCOMPARE(fromFolder, folder);
        // single.jpg gives one photo, readme.txt none, the folder two and the missing gone.png
        // none, for 3 in all. single stays first as dropped.
        const QStringList all = photosOfDroppedPaths(
            { single, text, m_dir.filePath(QStringLiteral("holiday")), m_dir.filePath(QStringLiteral("gone.png")) });
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.first(), single);
    }

    // The "named" row answers the name dialog; the "cancelled" row's empty answer means the dialog
    // is rejected, so nothing is added.
    void dropWithoutWallpaperAsksForItsName_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("added");
        QTest::newRow("named") << "Dropped" << 3;
        QTest::newRow("cancelled") << "" << 0;
    }
    void dropWithoutWallpaperAsksForItsName()
    {
        QFETCH(QString, answer);
        QFETCH(int, added);
        QStringList paths = photos(QStringLiteral("d"), 2);
        paths << m_dir.filePath(QStringLiteral("d")); // the folder as well: its two photos again
        paths.removeLast();
        paths << photo(QStringLiteral("third.png"));
        // With no name given, the callback rejects the dialog rather than typing into it.
        if (answer.isEmpty())
            whenDialogOpens([](QWidget *dialog) { qobject_cast<QDialog *>(dialog)->reject(); });
        else
            answerInput(answer);
        // The drop lands on the window itself while no wallpaper is open, which is what brings up
        // the name dialog.
        dropOn(m_window, paths);
        QTRY_COMPARE(list()->count(), added);
        // In the cancelled row, the label stays empty, which matches the empty answer.
        QCOMPARE(m_window->wallpaper()->identity().label, answer);
        if (added) {
            // names() gives base names without extensions, so third.png appears as "third".
            QCOMPARE(names(), (QStringList{ "p0", "p1", "third" }));
            QTRY_VERIFY(m_window->isShowingPhoto());
            QVERIFY(action("actSaveProject")->isEnabled());
        } else {
            QVERIFY(!m_window->isShowingPhoto());
        }
    }

    // Item views receive drag events on their viewport, so drops are sent there rather than to the
    // list widget.
    void dropOnTheListAddsAndRefusesWhatIsNoPhoto()
    {
        newWallpaper(QStringLiteral("W"));
        dropOn(list()->viewport(), { photo(QStringLiteral("one.png")) });
        QTRY_COMPARE(list()->count(), 1);

        const QString text = m_dir.filePath(QStringLiteral("list.txt"));
        writeText(text);
        QString notice;
        // The text-only drop is still accepted as an event (dropOn verifies this), and the refusal
        // is reported in a message box whose text is captured into notice.
        answerMessageBox(QMessageBox::Ok, &notice);
        dropOn(list()->viewport(), { text });
        QTRY_COMPARE(notice, msg(MessageId::NoPhotosDropped));
        QCOMPARE(list()->count(), 1);
    }

    // Photos already in the wallpaper and repeats within one call are left out, and the status
    // line counts both.
    void addingLeavesOutRepeatsAndSaysHowMany()
    {
        newWallpaper(QStringLiteral("Twice"));
        const QStringList first = photos(QStringLiteral("t"), 3);
        m_window->appendImages(first);
        auto *status = m_window->findChild<QLabel *>(QStringLiteral("stbPanel"));
        QVERIFY(status);

        // Again with one new photo, and that one twice: only it comes, once.
        const QString fresh = photo(QStringLiteral("t/new.png"));
        // Of the four paths, p1 and p0 are already present and fresh appears twice. That gives 1
        // added and 3 left out, which is what the status text below carries.
        m_window->appendImages({ first.at(1), fresh, first.at(0), fresh });
        QCOMPARE(names(), (QStringList{ "p0", "p1", "p2", "new" }));
        QCOMPARE(status->text(),
            msg(MessageId::PhotosAddedLeftOut, { 1, msg(MessageId::LeftOutAlreadyInWallpaper, { 3 }) }));

        // The same photo by another path (a link) is the same photo; nothing
        // new at all is said in a notice, and no step joins the history.
        const QString link = m_dir.filePath(QStringLiteral("t/link.png"));
        // The link points at p2, so the new path names a photo already in the list.
        QVERIFY(QFile::link(first.at(2), link));
        // The undo stack's size is kept so that a call adding nothing can be shown to push no
        // step.
        const int steps = m_window->listHistory()->stack()->count();
        QString notice;
        answerMessageBox(QMessageBox::Ok, &notice);
        m_window->appendImages({ link });
        // When nothing at all is added, a message box is used instead of the status line.
        QCOMPARE(notice, msg(MessageId::PhotosAlreadyInWallpaper, { 1 }));
        QCOMPARE(list()->count(), 4);
        QCOMPARE(m_window->listHistory()->stack()->count(), steps);
    }

    // Five files, two ending in _bak, are dropped as one folder.
    void droppedFolderComesByNameWithoutBackups()
    {
        newWallpaper(QStringLiteral("Folder"));
        for (const char *name : { "b10.png", "b9.png", "a.png", "a_bak.png", "b9_bak.png" })
            photo(QStringLiteral("folder/%1").arg(QLatin1String(name)));
        dropOn(m_window, { m_dir.filePath(QStringLiteral("folder")) });
        // The order follows numbers within names: b9 comes before b10, where a plain string sort
        // would put b10 first. The two _bak files are left out.
        QTRY_COMPARE(names(), (QStringList{ "a", "b9", "b10" }));
        auto *status = m_window->findChild<QLabel *>(QStringLiteral("stbPanel"));
        // The status line reports 3 added and 2 left out as editor backups.
        QCOMPARE(
            status->text(), msg(MessageId::PhotosAddedLeftOut, { 3, msg(MessageId::LeftOutEditorBackups, { 2 }) }));
    }

    // Photos dropped on the list stand where they were dropped, as one step.
    void droppedPhotosGoWhereDropped_data()
    {
        // target is the row index whose cell receives the drop; upperHalf picks a point 5 px
        // inside its top or its bottom edge.
        QTest::addColumn<int>("target"); // the thumbnail dropped on; -1 below the last
        QTest::addColumn<bool>("upperHalf");
        QTest::addColumn<QStringList>("order");
        // The upper half of row 0 inserts before p0; the lower half inserts after it, as the next
        // row shows.
        QTest::newRow("upper half of the first") << 0 << true << QStringList{ "n0", "n1", "p0", "p1", "p2" };
        QTest::newRow("lower half of the first") << 0 << false << QStringList{ "p0", "n0", "n1", "p1", "p2" };
        QTest::newRow("upper half of the last") << 2 << true << QStringList{ "p0", "p1", "n0", "n1", "p2" };
        QTest::newRow("below the last") << -1 << true << QStringList{ "p0", "p1", "p2", "n0", "n1" };
    }
    void droppedPhotosGoWhereDropped()
    {
        QFETCH(int, target);
        QFETCH(bool, upperHalf);
        QFETCH(QStringList, order);
        newWallpaper(QStringLiteral("Drop"));
        m_window->appendImages(photos(QStringLiteral("o"), 3));
        const QStringList dropped{ photo(QStringLiteral("n/n0.png")), photo(QStringLiteral("n/n1.png")) };
        // Scrolling to the top keeps the visualItemRect coordinates in line with the viewport the
        // event is sent to.
        list()->scrollToTop();
        QPointF at;
        // For "below the last", the list is made tall enough to leave at least 60 px under the
        // last cell, and the drop point is 20 px below it. For example, a bottom at 150 gives a
        // height of at least 210 and y = 170.
        if (target < 0) {
            const QRect last = list()->visualItemRect(list()->item(2));
            list()->resize(list()->width(), qMax(list()->height(), last.bottom() + 60));
            at = QPointF(last.center().x(), last.bottom() + 20);
            QVERIFY(at.y() < list()->viewport()->height());
        } else {
            const QRect cell = list()->visualItemRect(list()->item(target));
            at = QPointF(cell.center().x(), upperHalf ? cell.top() + 5 : cell.bottom() - 5);
        }
        dropOn(list()->viewport(), dropped, at);
        QTRY_COMPARE(names(), order);
        // The last photo dropped is the one selected and shown.
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ int(order.indexOf(QStringLiteral("n1"))) });
        QTRY_COMPARE(m_window->preview()->fileName(), dropped.at(1));
        // A single undo restores the original three, so the two dropped photos were inserted as
        // one step.
        action("actUndo")->trigger();
        QCOMPARE(names(), (QStringList{ "p0", "p1", "p2" }));
    }

    // Only a direct child named dropHighlight counts, and only while it is visible.
    void dragOfFilesHighlightsTheDropZone()
    {
        newWallpaper(QStringLiteral("Zone"));
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(photo(QStringLiteral("z.png"))) });
        auto highlight = [](QWidget *zone) {
            auto *frame = zone->findChild<QWidget *>(QStringLiteral("dropHighlight"), Qt::FindDirectChildrenOnly);
            return frame && frame->isVisible();
        };
        // Both the window and the list's viewport must show the highlight on a file drag-enter and
        // hide it on leave.
        for (QWidget *zone : { static_cast<QWidget *>(m_window), list()->viewport() }) {
            QVERIFY(!highlight(zone));
            QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(zone, &enter);
            QVERIFY(highlight(zone));
            QDragLeaveEvent leave;
            QApplication::sendEvent(zone, &leave);
            QVERIFY(!highlight(zone));
        }
        // Text dragged in is no photo: no highlight.
        QMimeData text;
        text.setText(QStringLiteral("words"));
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_window, &enter);
        QVERIFY(!highlight(m_window));
    }

    // target is an insertion row counted in the list before the move, so 5 (the count) means the
    // end.
    void draggingReordersAsOneStep_data()
    {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<int>("target");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("one to the top") << QList<int>{ 3 } << 0 << QStringList{ "p3", "p0", "p1", "p2", "p4" };
        QTest::newRow("one to the end") << QList<int>{ 1 } << 5 << QStringList{ "p0", "p2", "p3", "p4", "p1" };
        // p0 and p4 are taken out, leaving p1 p2 p3, and inserted before p2 in list order rather
        // than selection order. That gives p1 p0 p4 p2 p3.
        QTest::newRow("two together") << QList<int>{ 4, 0 } << 2 << QStringList{ "p1", "p0", "p4", "p2", "p3" };
        QTest::newRow("onto itself") << QList<int>{ 2 } << 2 << QStringList{ "p0", "p1", "p2", "p3", "p4" };
    }
    void draggingReordersAsOneStep()
    {
        QFETCH(QList<int>, selected);
        QFETCH(int, target);
        QFETCH(QStringList, order);
        newWallpaper(QStringLiteral("W"));
        m_window->appendImages(photos(QStringLiteral("r"), 5));
        const QStringList before = names();
        userSelects(selected);
        // The list's move signal is emitted directly, so the move is tested without any mouse-drag
        // mechanics.
        Q_EMIT list()->moveRequested(target);
        QCOMPARE(names(), order);
        // The moved photos stay selected, in the order they were selected.
        QStringList selectedNames;
        // For "two together", rows come back in selection order, p4 then p0, and are compared with
        // the names the selected rows had before the move.
        for (int row : list()->selectedIndicesInOrder())
            selectedNames << names().at(row);
        QStringList expectedNames;
        for (int row : selected)
            expectedNames << before.at(row);
        QCOMPARE(selectedNames, expectedNames);
        // Undo is only tried when something moved, so "onto itself" checks only that the order is
        // unchanged.
        if (order != before) {
            action("actUndo")->trigger();
            QCOMPARE(names(), before);
        }
    }

    void undoAndRedoWalkTheListHistory()
    {
        newWallpaper(QStringLiteral("History"));
        QVERIFY(!action("actUndo")->isEnabled());
        // Each trailing comment gives the list after that step; states below lists the same lists
        // in reverse.
        m_window->appendImages(photos(QStringLiteral("h"), 3)); // p0 p1 p2
        m_window->appendImages({ photo(QStringLiteral("x.png")) }); // + x
        userSelects({ 1 });
        action("actRemove")->trigger(); // p0 p2 x
        userSelects({ 2 });
        // Row 2 is x, so Move first puts it ahead of p0.
        action("actMovefirst")->trigger(); // x p0 p2
        action("actClear")->trigger(); // empty

        // states[0] is the cleared end state, and each later entry is the list after one more
        // undo. The fifth undo reaches the empty list of the new wallpaper.
        const QList<QStringList> states{ {}, { "x", "p0", "p2" }, { "p0", "p2", "x" }, { "p0", "p1", "p2", "x" },
            { "p0", "p1", "p2" }, {} };
        for (int i = 1; i < states.size(); ++i) {
            QVERIFY2(action("actUndo")->isEnabled(), qPrintable(QString::number(i)));
            action("actUndo")->trigger();
            QCOMPARE(names(), states.at(i));
            // The preview shows what is selected, or the welcome panel.
            const int shown = list()->currentSelectedIndex();
            if (shown >= 0)
                QTRY_COMPARE(m_window->preview()->fileName(), list()->pathAt(shown));
            QTRY_COMPARE(m_window->isShowingPhoto(), shown >= 0);
        }
        QVERIFY(!action("actUndo")->isEnabled());
        // Save is disabled when the history is back at the state the new wallpaper started in, and
        // enabled again after the redos.
        QVERIFY(!action("actSaveProject")->isEnabled()); // back where the new wallpaper started
        // Redo walks the same states forward, from index 4 back down to index 0.
        for (int i = states.size() - 2; i >= 0; --i) {
            action("actRedo")->trigger();
            QCOMPARE(names(), states.at(i));
        }
        QVERIFY(!action("actRedo")->isEnabled());
        QVERIFY(action("actSaveProject")->isEnabled());
    }

    void undoFollowsTheSavedState()
    {
        newWallpaper(QStringLiteral("Saved"));
        m_window->appendImages(photos(QStringLiteral("s"), 2));
        const QString project = m_dir.filePath(QStringLiteral("saved/saved.xml"));
        // The folder is made beforehand because the dialog only receives a file name to save
        // under.
        QDir().mkpath(extractFilePath(project));
        // As a user would: the whole path typed into the name field, then
        // save (selectFile alone races the dialog's folder listing).
        whenDialogOpens([project](QWidget *dialog) {
            // Each QVERIFY here fails the test if the dialog, its name field or its button box
            // cannot be found.
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(project);
            auto *buttons = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QVERIFY(buttons);
            buttons->button(QDialogButtonBox::Save)->click();
        });
        action("actSaveProject")->trigger();
        QVERIFY(QFile::exists(project));
        // Saving marks the current history point as saved. Undo then leaves it, which enables Save
        // and sets the modified mark, and redo returns to it.
        QVERIFY(!action("actSaveProject")->isEnabled());
        QVERIFY(!m_window->isWindowModified());

        action("actUndo")->trigger();
        QVERIFY(action("actSaveProject")->isEnabled());
        QVERIFY(m_window->isWindowModified());
        action("actRedo")->trigger();
        QVERIFY(!action("actSaveProject")->isEnabled());

        // Once the wallpaper has a file, Save writes there without asking.
        userSelects({ 0 });
        action("actMovedown")->trigger();
        // No dialog may open, because the wallpaper already has its file from the first save.
        QCOMPARE(dialogsOpenedBy([this] { action("actSaveProject")->trigger(); }), 0);
        QVERIFY(!action("actSaveProject")->isEnabled());
        // Move down on row 0 swaps p0 and p1, so in the rewritten file p1.png must come before
        // p0.png.
        QVERIFY(readFileText(project).indexOf(QStringLiteral("p1.png"))
            < readFileText(project).indexOf(QStringLiteral("p0.png")));
    }

    void undoShortcutsReachTheWindow()
    {
        QCOMPARE(action("actUndo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QVERIFY(action("actRedo")->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+Z"))));
        newWallpaper(QStringLiteral("Keys"));
        m_window->appendImages(photos(QStringLiteral("k"), 2));
        // Window shortcuts only fire in the active window, so the test waits for activation before
        // sending keys.
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        list()->setFocus();
        QTest::keyClick(list(), Qt::Key_Z, Qt::ControlModifier);
        // One Ctrl+Z empties the list, because both photos came in one appendImages step;
        // Ctrl+Shift+Z brings both back.
        QCOMPARE(list()->count(), 0);
        QTest::keyClick(list(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(list()->count(), 2);
    }

    void captionShowsTheNameAndTheUnsavedMark()
    {
        // With no wallpaper open, the caption is the bare program title with no wallpaper name.
        QCOMPARE(caption(), QStringLiteral("Quillora"));
        newWallpaper(QStringLiteral("Beach"));
        const QString beach = msg(MessageId::MainWindowCaption, { QStringLiteral("Beach") });
        QCOMPARE(caption(), beach);
        QVERIFY(!m_window->isWindowModified());
        auto *count = m_window->findChild<QLabel *>(QStringLiteral("lblPhotoCount"));
        // The count label uses the many-photos text even for 0. Once photos are selected, it
        // switches to the total-and-selected text, 3 and 2.
        QCOMPARE(count->text(), msg(MessageId::PhotoCountMany, { 0 }));
        m_window->appendImages(photos(QStringLiteral("c"), 3));
        QVERIFY(m_window->isWindowModified());
        QCOMPARE(count->text(), msg(MessageId::PhotoCountMany, { 3 }));
        userSelects({ 0, 2 });
        QCOMPARE(count->text(), msg(MessageId::PhotoCountSelected, { 3, 2 }));

        answerInput(QStringLiteral("Dunes"));
        action("actRenameWallpaper")->trigger();
        QCOMPARE(caption(), msg(MessageId::MainWindowCaption, { QStringLiteral("Dunes") }));

        // Loading shows the loaded wallpaper's name.
        const QString project = m_dir.filePath(QStringLiteral("caption/dunes.xml"));
        QDir().mkpath(extractFilePath(project));
        QVERIFY(m_window->writeProject(project));
        // The modified flag is cleared by hand so that starting another wallpaper meets no unsaved
        // changes.
        m_window->wallpaper()->setModified(false); // as if saved
        newWallpaper(QStringLiteral("Other"));
        QCOMPARE(caption(), msg(MessageId::MainWindowCaption, { QStringLiteral("Other") }));
        // Loading replaces the caption "Other" with the loaded wallpaper's name, "Dunes".
        QVERIFY(m_window->readProject(project));
        QCOMPARE(caption(), msg(MessageId::MainWindowCaption, { QStringLiteral("Dunes") }));
    }

    // Wallpapers saved or opened come back on the welcome panel and in the
    // File menu at the next start; a missing one is marked and can go.
    void recentWallpapersAreOfferedAtTheNextStart()
    {
        // beach is written first and dunes second, so the recent list holds the latest one first.
        const QString beach = m_dir.filePath(QStringLiteral("recent/beach.xml"));
        const QString dunes = m_dir.filePath(QStringLiteral("recent/dunes.xml"));
        QDir().mkpath(extractFilePath(beach));
        newWallpaper(QStringLiteral("Beach"));
        m_window->appendImages(photos(QStringLiteral("rb"), 2));
        QVERIFY(m_window->writeProject(beach));
        m_window->wallpaper()->setModified(false); // as if saved
        newWallpaper(QStringLiteral("Dunes"));
        QVERIFY(m_window->writeProject(dunes));
        QCOMPARE(settings()->recentWallpaperList(), (QStringList{ dunes, beach }));

        restartWithSavedSettings();
        // The restart built new widgets, so the panel's list is looked up again. Entries show the
        // file's base name, such as "dunes".
        auto *recent = m_window->welcomePanel()->findChild<QListWidget *>(QStringLiteral("lstRecent"));
        QVERIFY(recent && recent->isVisible());
        QCOMPARE(recent->count(), 2);
        QCOMPARE(recent->item(0)->text(), QStringLiteral("dunes"));
        auto *menu = m_window->findChild<QMenu *>(QStringLiteral("mniRecent"));
        QVERIFY(menu);
        QAction *second = menu->findChild<QAction *>(QStringLiteral("actRecent2"));
        QVERIFY(second);
        // actRecent2 is the menu's second entry, and its tooltip is the full native path of beach.
        QCOMPARE(second->toolTip(), QDir::toNativeSeparators(beach));

        // A click on the panel's entry opens that wallpaper; the panel's list goes.
        const QRect row = recent->visualItemRect(recent->item(1));
        // Clicking row 1 opens Beach, which hides the panel's list and moves beach to the front of
        // the recent list.
        QTest::mouseClick(recent->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_COMPARE(m_window->wallpaper()->identity().label, QStringLiteral("Beach"));
        QCOMPARE(list()->count(), 2);
        QVERIFY(!recent->isVisible());
        QCOMPARE(settings()->recentWallpaperList(), (QStringList{ beach, dunes }));

        // A file that is gone is marked; choosing it offers to take it off.
        QVERIFY(QFile::remove(dunes));
        // After dunes is removed and the program restarts, dunes is now the second entry and is
        // shown with the missing mark.
        restartWithSavedSettings();
        recent = m_window->welcomePanel()->findChild<QListWidget *>(QStringLiteral("lstRecent"));
        QCOMPARE(recent->item(1)->text(), msg(MessageId::RecentWallpaperMissing, { QStringLiteral("dunes") }));
        auto *forgetMissing = m_window->welcomePanel()->findChild<QToolButton *>(QStringLiteral("btnForgetMissing"));
        QVERIFY(forgetMissing->isVisible());
        QString question;
        // The Yes answer to the gone-file question takes dunes off the list and leaves no
        // wallpaper open.
        answerMessageBox(QMessageBox::Yes, &question);
        menu = m_window->findChild<QMenu *>(QStringLiteral("mniRecent"));
        menu->findChild<QAction *>(QStringLiteral("actRecent2"))->trigger();
        QTRY_COMPARE(settings()->recentWallpaperList(), QStringList{ beach });
        QCOMPARE(question, msg(MessageId::RecentWallpaperGone, { QDir::toNativeSeparators(dunes) }));
        QCOMPARE(recent->count(), 1);
        QVERIFY(!forgetMissing->isVisible());
        QVERIFY(!m_window->wallpaper()->isOpen());
    }

    void previewNeverShowsAPhotoThatIsNotSelected()
    {
        newWallpaper(QStringLiteral("Stale"));
        const QStringList paths = photos(QStringLiteral("st"), 3);
        m_window->appendImages(paths);
        // After appending, the last photo added, p2, is the one previewed.
        QTRY_COMPARE(m_window->preview()->fileName(), paths.at(2));

        // Remove the shown photo: its neighbour takes its place.
        userSelects({ 1 });
        action("actRemove")->trigger();
        QCOMPARE(names(), (QStringList{ "p0", "p2" }));
        QCOMPARE(list()->selectedIndicesInOrder(), QList<int>{ 1 });
        QTRY_COMPARE(m_window->preview()->fileName(), paths.at(2));
        userSelects({ 1 });
        action("actRemove")->trigger();
        QTRY_COMPARE(m_window->preview()->fileName(), paths.at(0));

        // A selected photo whose file is gone is not shown: the panel says why.
        QVERIFY(QFile::remove(paths.at(0)));
        // Deselecting first makes the reselection of row 0 a real change, so the preview looks at
        // the file again.
        userSelects({});
        userSelects({ 0 });
        QVERIFY(!m_window->isShowingPhoto());
        QVERIFY(m_window->preview()->image().isNull());
        QCOMPARE(m_window->welcomePanel()->mode(), WelcomePanel::PhotoMissing);
        QVERIFY(m_window->welcomePanel()
                    ->findChild<QLabel *>(QStringLiteral("lblWelcomeText"))
                    ->text()
                    .contains(QDir::toNativeSeparators(paths.at(0))));

        // One that is there but cannot be read says what the reader said, not that it is gone.
        QFile damaged(paths.at(0));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("no picture in here");
        damaged.close();
        userSelects({});
        userSelects({ 0 });
        QTRY_COMPARE(m_window->welcomePanel()->mode(), WelcomePanel::PhotoUnreadable);
        QVERIFY(!m_window->isShowingPhoto());
        const QString said = m_window->welcomePanel()->findChild<QLabel *>(QStringLiteral("lblWelcomeText"))->text();
        QVERIFY2(said.contains(QDir::toNativeSeparators(paths.at(0))), qPrintable(said));
        // The text must name the path but differ from the missing-file message.
        QVERIFY2(said != msg(MessageId::PhotoFileMissing, { QDir::toNativeSeparators(paths.at(0)) }), qPrintable(said));

        // Nothing selected: no photo either.
        m_window->appendImages({ photo(QStringLiteral("back.png")) });
        QTRY_VERIFY(m_window->isShowingPhoto());
        userSelects({});
        QVERIFY(!m_window->isShowingPhoto());
        QCOMPARE(m_window->welcomePanel()->mode(), WelcomePanel::NothingSelected);

        // A wallpaper without photos, loaded: the previous photo goes.
        userSelects({ 1 });
        QTRY_VERIFY(m_window->isShowingPhoto());
        const QString empty = m_dir.filePath(QStringLiteral("stale/empty.xml"));
        // The project is written by hand with a config and no photos, so loading it empties the
        // list.
        writeText(empty, "<project><config><ApplicationName>Empty</ApplicationName></config></project>");
        QVERIFY(m_window->readProject(empty));
        // The preview is refreshed explicitly after the load, before checking that no earlier
        // photo is left on show.
        m_window->previewSelected();
        QCOMPARE(list()->count(), 0);
        QVERIFY(!m_window->isShowingPhoto());
        QVERIFY(m_window->preview()->image().isNull());
        QCOMPARE(m_window->welcomePanel()->mode(), WelcomePanel::EmptyWallpaper);
    }

    void welcomePanelStandsInForThePhoneViewToo()
    {
        newWallpaper(QStringLiteral("Phone"));
        m_window->appendImages(photos(QStringLiteral("ph"), 2));
        auto *phoneView = m_window->findChild<PhoneView *>();
        QVERIFY(phoneView);
        // With the phone view checked, it takes the preview's place, and the panel stays hidden
        // while photos exist.
        action("actPhoneView")->setChecked(true);
        QTRY_VERIFY(phoneView->isVisible());
        QVERIFY(!m_window->preview()->isVisible());
        QVERIFY(!m_window->welcomePanel()->isVisible());

        // Clearing shows the welcome panel in place of both views; undo brings back the photos and
        // the phone view, since the action is still checked.
        action("actClear")->trigger();
        QVERIFY(m_window->welcomePanel()->isVisible());
        QVERIFY(!phoneView->isVisible());
        QVERIFY(!m_window->preview()->isVisible());

        action("actUndo")->trigger(); // the photos come back, in the phone view
        QTRY_VERIFY(phoneView->isVisible());
        QVERIFY(!m_window->welcomePanel()->isVisible());
        action("actPhoneView")->setChecked(false);
        QVERIFY(m_window->preview()->isVisible());
        QVERIFY(!phoneView->isVisible());
    }

private:
    // Creates parent folders and writes "text" by default. The file is closed when it goes out of
    // scope.
    static void writeText(const QString &path, const QByteArray &text = "text")
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Returns an empty string when the file cannot be opened.
    static QString readFileText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

QUILLORA_TEST_CLASS(TestNewcomer)
#include "tst_newcomer.moc"
