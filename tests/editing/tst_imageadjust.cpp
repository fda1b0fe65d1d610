/*
 * Exercises the image-adjust engine against real files: each test writes a photo into a fresh
 * folder, opens it through FileImage, drives an ImageAdjust with edits, undos, redos, previews,
 * reloads and saves, then checks the shown pixels, the step files, the history lists and the photo
 * folder. m_sandbox lives for the whole run, while init() hands each test an empty photo folder in
 * m_photos. The small helpers look up catalogue edits by id and stop the run if one is missing.
 * Exiv2 supplies EXIF reading and writing, with deprecation warnings silenced from its header to
 * the end of the file.
 */
#include "editing/editcatalogue.h"
#include "editing/imageadjust.h"
#include "editing/imageops.h"
#include "editingfixture.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/imageio.h"
#include "util/paths.h"
#include "util/scratch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include <QColorSpace>

#include <functional>
#include <memory>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

namespace {

// The image being edited, kept in memory and read from real files: what the
// editor's view does, without a window.
class FileImage : public EditedImage
{
public:
    // Reads the photo through PhotoFile under the editing decode budget; returns false when no
    // pixels came back.
    bool open(const QString &path)
    {
        PhotoFile photo(path);
        m_image = photo.read(kEditDecodeBudget);
        // The name is set only when pixels were read, so a failed open never leaves a name
        // pointing at a file that is not shown.
        m_fileName = m_image.isNull() ? QString() : path;
        return !m_image.isNull();
    }

    // Hands out the current pixels, which the tests compare against expected images after every
    // engine call.
    QImage image() const override { return m_image; }
    QString fileName() const override { return m_fileName; }
    // Replaces pixels and path together; the tests read fileName() afterwards to learn which
    // version is current.
    void showFile(const QImage &image, const QString &path) override
    {
        m_image = image;
        m_fileName = path;
    }
    // Changes the pixels but keeps the name, which is why a preview leaves fileName() at the
    // newest step in blackWhitePreviews.
    void showPreview(const QImage &image) override { m_image = image; }
    // Fixed quality and a white background; the rotate and clear tests compare against white
    // fills, which agrees with this colour.
    int jpegQuality() const override { return 100; }
    QColor backgroundColor() const override { return Qt::white; }

private:
    // Current pixels and the path they came from; both stay empty until open() or showFile()
    // succeeds.
    QImage m_image;
    QString m_fileName;
};

// Strips the folders from each path, so a history can be compared by step names alone whatever
// scratch folder it lies in.
QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

// A one-click edit of the catalogue by its id.
const OneClickEdit &edit(const char *id)
{
    // qFatal ends the whole run rather than failing one test, so an id missing from the catalogue
    // stops every test that uses it.
    const OneClickEdit *found = findOneClickEdit(QLatin1String(id));
    if (!found)
        qFatal("no one-click edit \"%s\"", id);
    return *found;
}

// Looks up the parameterised black-and-white edit that the preview tests drive with a threshold,
// stopping the run if it is absent.
const ParamEdit &blackWhite()
{
    const ParamEdit *found = findParamEdit(QStringLiteral("Blackwhite"));
    if (!found)
        qFatal("no black and white edit");
    return *found;
}

} // namespace

using namespace EditingFixture;

// Each private slot is one test; the _data slots supply rows that QTest runs the matching test
// with, calling init() before every row.
class TestImageAdjust : public QObject
{
    Q_OBJECT

    std::unique_ptr<Sandbox> m_sandbox;
    // Photo folder of the running test, renewed by init(); writePhoto joins it to a relative path
    // by plain concatenation, so it must end with a separator.
    QString m_photos;

    // Writes a picture into the photo folder (or a subfolder) and returns its path.
    QString writePhoto(const QString &relativePath, const QImage &image = pattern(40, 30))
    {
        // A relative path may name a subfolder, as sameNameInTwoFolders does with "a/beach.jpg".
        const QString path = m_photos + relativePath;
        // A photo that cannot be written ends the run, since no check after it would mean
        // anything.
        if (!writePicture(path, image))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // One sandbox serves every test; if it is not valid, this slot fails.
    void initTestCase()
    {
        m_sandbox = std::make_unique<Sandbox>();
        QVERIFY(m_sandbox->isValid());
    }

    // Destroying the sandbox after the last test releases whatever it set up.
    void cleanupTestCase() { m_sandbox.reset(); }

    // A fresh photo folder per test (and per data row) keeps names such as beach_1.jpg from one
    // row out of the next.
    void init() { m_photos = m_sandbox->freshPhotoFolder(); }

    // Steps are named after the shown file; "e" is an edit, "u" an undo.
    void stepNames_data()
    {
        // Names of extra photos written beside the original before editing, to see whether a step
        // name avoids them.
        QTest::addColumn<QStringList>("filesBeside");
        // One character per action: e applies BrightUp, anything else undoes.
        QTest::addColumn<QString>("actions");
        // Expected step names after the original in the history, in order.
        QTest::addColumn<QStringList>("history");
        // Expected files in the step folder, sorted by name; undone steps may remain.
        QTest::addColumn<QStringList>("onDisk");

        // Each step is named after the shown file plus a counter: beach.jpg gives beach_1.jpg, and
        // editing that gives beach_1_1.jpg.
        QTest::newRow("two edits") << QStringList() << "ee" << QStringList{ "beach_1.jpg", "beach_1_1.jpg" }
                                   << QStringList{ "beach_1.jpg", "beach_1_1.jpg" };
        // After e e u the shown step is beach_1.jpg; beach_1_1.jpg still lies on disk, so the new
        // step takes beach_1_2.jpg and the history drops the undone one.
        QTest::newRow("undone step stays on disk")
            << QStringList() << "eeue" << QStringList{ "beach_1.jpg", "beach_1_2.jpg" }
            << QStringList{ "beach_1.jpg", "beach_1_1.jpg", "beach_1_2.jpg" };
        // The undo ends the history, so the next edit starts a new one and takes beach_1.jpg
        // again; only that one file remains.
        QTest::newRow("undo to the original starts afresh")
            << QStringList() << "eue" << QStringList{ "beach_1.jpg" } << QStringList{ "beach_1.jpg" };
        // A beach_1.jpg in the photo folder makes the first step beach_2.jpg, even though steps
        // are written into the step folder.
        QTest::newRow("a file beside the original takes the name")
            << QStringList{ "beach_1.jpg" } << "e" << QStringList{ "beach_2.jpg" } << QStringList{ "beach_2.jpg" };
    }

    void stepNames()
    {
        QFETCH(QStringList, filesBeside);
        QFETCH(QString, actions);
        QFETCH(QStringList, history);
        QFETCH(QStringList, onDisk);

        const QString original = writePhoto(QStringLiteral("beach.jpg"));
        for (const QString &name : filesBeside)
            writePhoto(name);
        // Engine and view are local, so the engine and its step folder go away at the end of each
        // row.
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        for (const QChar action : actions) {
            if (action == QLatin1Char('e'))
                engine.applyEdit(shown, edit("BrightUp"));
            else
                engine.undo(shown);
        }
        // All actions touched one photo, so there is exactly one history.
        QCOMPARE(engine.historyFiles().size(), size_t(1));
        const QStringList entries = engine.historyFiles().front();
        // A history's first entry is the original path; the steps follow it.
        QCOMPARE(entries.first(), original);
        QCOMPARE(fileNames(entries.mid(1)), history);
        // getTempImagePath gives the folder this engine writes the photo's steps into.
        const QString stepFolder = engine.getTempImagePath(original);
        // The step folder is an "edit-" folder inside the scratch folder.
        QVERIFY(stepFolder.startsWith(getScratchFolder() + QStringLiteral("edit-")));
        for (const QString &step : entries.mid(1))
            QCOMPARE(extractFilePath(step), stepFolder);
        // The shown file is always the newest entry of the history.
        QCOMPARE(shown.fileName(), entries.last());
        // QDir::Name sorts the listing, so it compares with the sorted onDisk column directly.
        QCOMPARE(QDir(stepFolder).entryList(QDir::Files, QDir::Name), onDisk);
    }

    // Each history writes its steps into a private folder of its own, never
    // through a link, keeps them while the engine lives (also when another
    // copy starts and cleans the scratch folder) and takes them with it.
    void stepFilesLieInAFolderOfTheirOwn()
    {
        // stepFilesLieInAFolderOfTheirOwn checks three things: the engine never writes through a
        // link, steps outlive a scratch clean, and the folder leaves with the engine.
        const QString original = writePhoto(QStringLiteral("beach.jpg"));
        // An unrelated file whose contents must come through untouched.
        const QString victim = m_photos + QStringLiteral("victim.jpg");
        writeFile(victim, "the user's file");
        QString folder;
        {
            ImageAdjust engine;
            ImageAdjust other;
            folder = engine.getTempImagePath(original);
            // Two engines get different folders for the same photo, so neither writes over the
            // other's steps.
            QVERIFY(folder != other.getTempImagePath(original));
            // A link planted under the name the first step will take; the checks after the edit
            // require the engine to write a real file rather than follow it.
            QVERIFY(QFile::link(victim, folder + QStringLiteral("beach_1.jpg")));
            FileImage shown;
            QVERIFY(shown.open(original));
            engine.applyEdit(shown, edit("BrightUp"));
            QCOMPARE(readFile(victim), QByteArray("the user's file"));
            QCOMPARE(extractFilePath(shown.fileName()), folder);
            QVERIFY(!QFileInfo(shown.fileName()).isSymLink());
            // Cleaning the scratch folder, as another copy starting up would, must leave this live
            // engine's steps in place.
            cleanScratchFolder();
            QVERIFY(QFileInfo(shown.fileName()).isFile());
            // A second edit must still work in the folder that survived the clean.
            engine.applyEdit(shown, edit("BrightUp"));
            QVERIFY(QFileInfo(shown.fileName()).isFile());
        }
        // Leaving the block destroys the engine, which must take its step folder with it.
        QVERIFY(!QFileInfo::exists(folder));
        // Removing the folder with the link in it must not have touched the file the link pointed
        // to.
        QCOMPARE(readFile(victim), QByteArray("the user's file"));
    }

    // Two photos of the same name in different folders: each history has a
    // folder of its own, so the second one's first step never writes over
    // the first one's.
    void sameNameInTwoFolders()
    {
        // Different sizes give the two photos different contents, so an overwrite would show in
        // the bytes.
        const QString first = writePhoto(QStringLiteral("a/beach.jpg"), pattern(40, 30));
        const QString second = writePhoto(QStringLiteral("b/beach.jpg"), pattern(20, 50));
        ImageAdjust engine;
        FileImage a, b;
        QVERIFY(a.open(first));
        QVERIFY(b.open(second));
        engine.applyEdit(a, edit("FlipH"));
        // The first step's bytes, kept to prove that the second photo's first step did not replace
        // them.
        const QByteArray firstStep = readFile(a.fileName());
        engine.applyEdit(b, edit("FlipH"));

        QCOMPARE(engine.historyFiles().size(), size_t(2));
        QVERIFY(a.fileName() != b.fileName());
        // Both first steps take the same name, beach_1.jpg; only their folders keep them apart.
        QCOMPARE(QFileInfo(a.fileName()).fileName(), QStringLiteral("beach_1.jpg"));
        QCOMPARE(QFileInfo(b.fileName()).fileName(), QStringLiteral("beach_1.jpg"));
        QVERIFY(extractFilePath(a.fileName()) != extractFilePath(b.fileName()));
        QCOMPARE(readFile(a.fileName()), firstStep);
        QCOMPARE(engine.getLastImagePath(first), a.fileName());
        QCOMPARE(engine.getLastImagePath(second), b.fileName());
        // totalUndoCount adds up every history: one step each for two photos gives 2.
        QCOMPARE(engine.totalUndoCount(), 2);
    }

    // Every one-click edit of the catalogue writes its operation's result
    // once per press, the second press working on the first one's result,
    // and shows it without reading it back. The photo's resolution is kept;
    // a quarter turn swaps its horizontal and vertical resolution.
    void oneClickEdits_data()
    {
        // One data row per catalogue entry, named after its id.
        QTest::addColumn<QString>("id");
        // The leading :: reaches the catalogue function rather than the test slot of the same
        // name, which would otherwise be found first inside this class.
        for (const OneClickEdit &edit : ::oneClickEdits())
            QTest::newRow(edit.id) << QString::fromLatin1(edit.id);
    }

    void oneClickEdits()
    {
        QFETCH(QString, id);
        const OneClickEdit &oneClick = edit(qPrintable(id));
        // Two presses, so the second works on the first one's result and a quarter turn comes back
        // upright.
        const int presses = 2;

        // The checks below expect 300 dots per inch across, which this picture carries.
        QImage picture = pattern(40, 30, 300);
        // 150 dpi is 150 / 0.0254 ≈ 5905.5, rounded to 5906 dots per meter; read back, 5906 ×
        // 0.0254 ≈ 150.01 rounds to 150, so the axes differ and a swap is visible.
        picture.setDotsPerMeterY(qRound(150 / 0.0254));
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        int heavyRuns = 0;
        // The runner counts each piece of heavy work and runs it at once, so all of it finishes
        // before applyEdit returns.
        engine.setWorkRunner([&](const std::function<void()> &work) {
            ++heavyRuns;
            work();
        });
        QStringList updates;
        // Collects every name the engine reports as shown, to count the notifications.
        engine.setOnUpdateImage([&](const QString &name) { updates << name; });
        FileImage shown;
        QVERIFY(shown.open(original));
        for (int i = 1; i <= presses; ++i) {
            engine.applyEdit(shown, oneClick);
            // A quarter turn swaps the resolutions at each press.
            const bool swapped = oneClick.swapsAxes && i % 2 == 1;
            // Both the file written and the in-memory image must carry the resolution.
            for (const QImage &result : { readImage(shown.fileName()), shown.image() }) {
                QCOMPARE(qRound(result.dotsPerMeterX() * 0.0254), swapped ? 150 : 300);
                QCOMPARE(qRound(result.dotsPerMeterY() * 0.0254), swapped ? 300 : 150);
            }
        }

        // The expected result is the edit applied twice directly, in RGB32 so that pixel formats
        // do not make equal images compare unequal.
        const QImage want = oneClick.apply(oneClick.apply(picture)).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(engine.totalUndoCount(), presses);
        QCOMPARE(shown.image().convertToFormat(QImage::Format_RGB32), want);
        QCOMPARE(readImage(shown.fileName()), want);
        // One run of heavy work per press (the edit and its file), no read.
        QCOMPARE(heavyRuns, presses);
        QCOMPARE(updates.size(), presses);
        QCOMPARE(updates.last(), shown.fileName());
        // The original on disk must still hold the unedited pixels.
        QCOMPARE(readImage(original), picture.convertToFormat(QImage::Format_RGB32));
    }

    // undoBackToTheOriginalEndsTheHistory: undoing past the first step shows the original and
    // removes the history completely.
    void undoBackToTheOriginalEndsTheHistory()
    {
        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        QStringList updates;
        engine.setOnUpdateImage([&](const QString &name) { updates << name; });
        FileImage shown;
        QVERIFY(shown.open(original));
        engine.applyEdit(shown, edit("ContrastUp"));
        const QString firstStep = shown.fileName();
        engine.applyEdit(shown, edit("FlipV"));
        engine.undo(shown);
        QCOMPARE(shown.fileName(), firstStep);
        // Standing on the first step there is still the original to go back to.
        QVERIFY(engine.canUndo(shown));

        engine.undo(shown);
        QCOMPARE(shown.fileName(), original);
        QCOMPARE(shown.image().convertToFormat(QImage::Format_RGB32), picture);
        QVERIFY(!engine.canUndo(shown));
        // canUndo also answers for a photo given by path.
        QVERIFY(!engine.canUndo(original));
        QCOMPARE(engine.totalUndoCount(), 0);
        QVERIFY(engine.historyFiles().empty());
        // The first two updates came from the edits; the two undos report the first step and then
        // the original.
        QCOMPARE(updates.mid(2), (QStringList{ firstStep, original }));
        // A further undo has nothing to do.
        engine.undo(shown);
        // With no history left, the undo changes nothing.
        QCOMPARE(shown.fileName(), original);
    }

    // Redo walks the steps undone forward again, until a new edit cuts them
    // off; opening and cancelling a preview is no new edit, a reload forgets
    // them. Actions: e an edit (the n-th edit of a row is edits[n]), u undo,
    // r redo, p a preview opened and cancelled, l reload. shows: the edits
    // whose result is shown, in order.
    void redoWalksForwardUntilANewEdit_data()
    {
        // Action letters as described above; the columns after it hold the expected shown edits
        // and redo state.
        QTest::addColumn<QString>("actions");
        // Indices into the edits list, applied in order to the original to build the expected
        // picture; empty means the original.
        QTest::addColumn<QString>("shows");
        QTest::addColumn<bool>("canRedo");
        // e e u r: edits 0 and 1, the undo shows 0, the redo shows 0 and 1 again, with nothing
        // further to redo.
        QTest::newRow("undo then redo") << "eeur"
                                        << "01" << false;
        QTest::newRow("back to the original and all the way forward") << "eeuurr"
                                                                      << "01" << false;
        // Two undos reach the original; one redo shows step 0 and leaves step 1 to redo.
        QTest::newRow("back to the original, one forward") << "eeuur"
                                                           << "0" << true;
        // The third edit made is edits[2], so after the undo it lands on step 0 and shows "02";
        // the undone step 1 is cut off.
        QTest::newRow("a new edit cuts the steps undone") << "eeue"
                                                          << "02" << false;
        QTest::newRow("redo after the cut does nothing") << "eeuerr"
                                                         << "02" << false;
        // Beginning a process, previewing and cancelling leave the undone step redoable.
        QTest::newRow("a cancelled preview keeps them") << "eeupr"
                                                        << "01" << false;
        // The reload shows the original with no history, so there is nothing to redo.
        QTest::newRow("reload forgets them") << "eeulr"
                                             << "" << false;
        QTest::newRow("nothing undone, nothing to redo") << "eer"
                                                         << "01" << false;
    }

    void redoWalksForwardUntilANewEdit()
    {
        QFETCH(QString, actions);
        QFETCH(QString, shows);
        QFETCH(bool, canRedo);
        // Three edits in the order the rows make them; no row has more than three e's, which keeps
        // at() in range.
        const std::vector<const OneClickEdit *> edits = { &edit("ContrastUp"), &edit("FlipV"), &edit("Rotate90_1") };
        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        QStringList updates;
        engine.setOnUpdateImage([&](const QString &name) { updates << name; });
        FileImage shown;
        QVERIFY(shown.open(original));
        // Counts the edits made so far and picks the next one from the list.
        size_t made = 0;
        for (const QChar action : actions) {
            // Letters other than the five listed are ignored.
            switch (action.toLatin1()) {
            case 'e':
                engine.applyEdit(shown, *edits.at(made++));
                break;
            case 'u':
                engine.undo(shown);
                break;
            case 'r':
                engine.redo(shown);
                break;
            case 'p':
                engine.beginProcess(shown);
                engine.previewEdit(shown, blackWhite(), 100);
                engine.cancelProcess(shown);
                break;
            case 'l':
                engine.reload(shown);
                break;
            }
        }
        // Builds the expected picture by applying each listed edit in order, converting to RGB32
        // after every one.
        QImage want = picture.convertToFormat(QImage::Format_RGB32);
        for (const QChar index : shows)
            want = edits.at(size_t(index.digitValue()))->apply(want).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.image().convertToFormat(QImage::Format_RGB32), want);
        QCOMPARE(readImage(shown.fileName()), want);
        // Each shown edit is one step to undo.
        QCOMPARE(engine.totalUndoCount(), int(shows.size()));
        QCOMPARE(engine.canUndo(shown), !shows.isEmpty());
        QCOMPARE(engine.canRedo(shown), canRedo);
        // getLastImagePath follows the shown version after undo, redo and reload alike.
        QCOMPARE(engine.getLastImagePath(original), shown.fileName());
        // The window hears of every version shown.
        QCOMPARE(updates.last(), shown.fileName());
    }

    // A version to redo whose file has gone is reported, and leaves the photo and both lists as they were.
    void redoOfALostVersion()
    {
        // redoOfALostVersion: the step to redo is removed from disk after the undo.
        const QString original = writePhoto(QStringLiteral("photo.png"), pattern(40, 30));
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        engine.applyEdit(shown, edit("ContrastUp"));
        const QString step = shown.fileName();
        engine.undo(shown);
        QVERIFY(QFile::remove(step));
        // The redo must throw the error type rather than show a missing file.
        QVERIFY_THROWS_EXCEPTION(QuilloraError, engine.redo(shown));
        QCOMPARE(shown.fileName(), original);
        // The failed redo keeps its entry, so a redo is still offered.
        QVERIFY(engine.canRedo(shown));
        QVERIFY(!engine.canUndo(shown));
        // A new edit takes a fresh step and ends the redo.
        engine.applyEdit(shown, edit("FlipV"));
        QVERIFY(!engine.canRedo(shown));
        QCOMPARE(engine.totalUndoCount(), 1);
    }

    // reloadGoesBackToTheOriginal: three steps, then a reload.
    void reloadGoesBackToTheOriginal()
    {
        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        QStringList updates;
        engine.setOnUpdateImage([&](const QString &name) { updates << name; });
        FileImage shown;
        QVERIFY(shown.open(original));
        engine.applyEdit(shown, edit("ContrastUp"));
        engine.applyEdit(shown, edit("Rotate90_1"));
        engine.applyEdit(shown, edit("GrayScale"));
        // The step paths after the original, kept to check that the reload leaves them on disk.
        const QStringList steps = engine.historyFiles().front().mid(1);

        engine.reload(shown);
        QCOMPARE(shown.fileName(), original);
        QCOMPARE(shown.image().convertToFormat(QImage::Format_RGB32), picture);
        QVERIFY(engine.historyFiles().empty());
        QCOMPARE(updates.last(), original);
        // The reload forgets the history but deletes none of its step files.
        for (const QString &step : steps)
            QVERIFY2(QFileInfo::exists(step), qPrintable(step));
        // With no history, the last image path of the photo is the photo itself.
        QCOMPARE(engine.getLastImagePath(original), original);
    }

    // The first save keeps the original as "_bak"; a backup that is there
    // already (from an earlier save) is kept as it is.
    void save_data()
    {
        // Whether a "_bak" file is in the folder before the first save.
        QTest::addColumn<bool>("backupThere");
        // How many edit-and-save rounds to run.
        QTest::addColumn<int>("saves");
        QTest::newRow("first save") << false << 1;
        QTest::newRow("backup from an earlier run") << true << 1;
        QTest::newRow("two saves in a row") << false << 2;
    }

    void save()
    {
        QFETCH(bool, backupThere);
        QFETCH(int, saves);

        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("beach.png"), picture);
        // Unusual permissions, so the check at the end can tell whether the save kept the
        // original's.
        QFile::setPermissions(original, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
        const QFileDevice::Permissions permissions = QFile::permissions(original);
        const QString backup = m_photos + QStringLiteral("beach_bak.png");
        const QByteArray firstVersion = readFile(original);
        // Without an earlier backup, the first save must copy the original's own bytes into
        // beach_bak.png.
        QByteArray backupBefore = firstVersion;
        if (backupThere) {
            // A small 7×7 picture whose bytes differ from the photo, so replacing the existing
            // backup would show.
            writePhoto(QStringLiteral("beach_bak.png"), pattern(7, 7));
            backupBefore = readFile(backup);
        }

        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        for (int i = 0; i < saves; ++i) {
            engine.applyEdit(shown, edit("FlipH"));
            // Saving writes the newest step over the original.
            engine.save(original);
            QCOMPARE(readFile(original), readFile(shown.fileName()));
            // Checked after every round, so the second save must not replace the backup with the
            // first save's result.
            QCOMPARE(readFile(backup), backupBefore);
        }
        // FlipH twice gives the picture back: one save leaves it flipped, two leave it as it was.
        QCOMPARE(readImage(original), saves % 2 ? ImageOps::flipHorizontal(picture) : picture);
        // The history and the shown version stay.
        QCOMPARE(engine.totalUndoCount(), saves);
        QCOMPARE(shown.fileName(), engine.getLastImagePath(original));
        QCOMPARE(QFile::permissions(original), permissions);
        // Hidden files are listed too, so no temporary or extra file may remain beside the photo
        // and its backup.
        QCOMPARE(QDir(m_photos).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{ "beach.png", "beach_bak.png" }));
    }

    // What the editor does not change stays: the colour profile through
    // every step and Save, the EXIF data through Save with the orientation
    // upright (the edited pixels are), the picture itself turned by it.
    void saveKeepsProfileAndMetadata_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("turned");
        // JPEG is shown turned by its EXIF orientation, 40×30 becoming 30×40.
        QTest::newRow("JPEG") << "phone.jpg" << true;
        // The readers do not turn a PNG by its EXIF orientation.
        QTest::newRow("PNG") << "phone.png" << false;
    }
    void saveKeepsProfileAndMetadata()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, turned);
        // Size expected once the orientation is taken into account.
        const QSize shownSize = turned ? QSize(30, 40) : QSize(40, 30);
        QImage picture = pattern(40, 30);
        // A non-default profile, so losing it on the way would be noticed.
        picture.setColorSpace(QColorSpace::DisplayP3);
        const QString original = writePhoto(fileName, picture);
        {
            // Writes a fresh EXIF block with make, quarter-turn orientation and capture time,
            // replacing whatever the writer put there.
            auto image = Exiv2::ImageFactory::open(QFile::encodeName(original).toStdString());
            image->readMetadata();
            Exiv2::ExifData exif;
            exif["Exif.Image.Make"] = "Phonemaker";
            exif["Exif.Image.Orientation"] = uint16_t(6); // shown turned a quarter clockwise
            exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
            image->setExifData(exif);
            image->writeMetadata();
        }
        // The profile must survive the metadata write before the engine sees the file.
        QCOMPARE(QImageReader(original).read().colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        QCOMPARE(shown.image().colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        // The open already applies the orientation for JPEG, so the engine edits upright pixels.
        QCOMPARE(shown.image().size(), shownSize);
        engine.applyEdit(shown, edit("BrightUp"));
        engine.applyEdit(shown, edit("FlipH"));
        // Every step keeps the profile, not only the final save.
        QCOMPARE(QImageReader(shown.fileName()).read().colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        // save returns the path it wrote, here the original itself.
        QCOMPARE(engine.save(original), original);

        QImageReader saved(original);
        // With auto-transform on, an orientation left at 6 would turn the upright pixels again and
        // the size check below would fail.
        saved.setAutoTransform(true);
        const QImage result = saved.read();
        QCOMPARE(result.colorSpace(), QColorSpace(QColorSpace::DisplayP3));
        QCOMPARE(result.size(), shownSize);
        auto image = Exiv2::ImageFactory::open(QFile::encodeName(original).toStdString());
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        // Returns the value of an EXIF key as text, or an empty string when the key is absent.
        const auto value = [&exif](const char *key) {
            const auto it = exif.findKey(Exiv2::ExifKey(key));
            return it == exif.end() ? QString() : QString::fromStdString(it->toString());
        };
        QCOMPARE(value("Exif.Image.Make"), QStringLiteral("Phonemaker"));
        // The saved orientation is 1, since the saved pixels are upright already.
        QCOMPARE(value("Exif.Image.Orientation"), QStringLiteral("1"));
        QCOMPARE(value("Exif.Photo.DateTimeOriginal"), QStringLiteral("2024:05:01 10:00:00"));
    }

    // Nothing here writes GIF, HEIC or AVIF: such a photo is edited in steps
    // of the type it is saved in (lossless PNG for GIF, JPEG for the phones'
    // HEIC and AVIF) and saved into a new file beside it, never over another
    // file; the original stays as it was.
    void unwritableTypeIsSavedAsANewFile_data()
    {
        // Type of the photo to edit, used as its file extension.
        QTest::addColumn<QString>("type");
        // Extension of the type the steps and the saved file must have.
        QTest::addColumn<QString>("savedType");
        QTest::newRow("GIF as PNG") << "gif"
                                    << "png";
        QTest::newRow("HEIC as JPEG") << "heic"
                                      << "jpg";
        QTest::newRow("AVIF as JPEG") << "avif"
                                      << "jpg";
    }

    void unwritableTypeIsSavedAsANewFile()
    {
        QFETCH(QString, type);
        QFETCH(QString, savedType);
        // Named for GIF; the other types replace it with the path makeModernPhoto returns.
        QString original = m_photos + QStringLiteral("anim.gif");
        if (type == QLatin1String("gif")) {
            // Qt reads GIF but cannot write it: a one-pixel GIF, as bytes.
            const QByteArray gif =
                QByteArray::fromBase64("R0lGODlhAQABAIAAAP8AAP///yH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==");
            writeFile(original, gif);
        } else {
            // An empty path means no such photo could be made, which fails the test here.
            original = makeModernPhoto(m_photos, QStringLiteral("anim"), type);
            QVERIFY(!original.isEmpty());
        }
        // Occupies the name a plain change of extension would give, so the save has to find a free
        // one.
        const QString taken = QStringLiteral("anim.") + savedType;
        writePhoto(taken, pattern(7, 7));
        const QByteArray originalBefore = readFile(original);
        const QByteArray takenBefore = readFile(m_photos + taken);
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        // Size before the edits; the quarter turn swaps it, so the saved file must have the
        // transposed size.
        const QSize size = shown.image().size();
        engine.applyEdit(shown, edit("Rotate90_1"));
        engine.applyEdit(shown, edit("FlipV"));
        // The steps are already written in the type the photo will be saved in.
        QVERIFY(shown.fileName().endsWith(QLatin1Char('.') + savedType));

        const QString saved = engine.save(original);
        // anim.png or anim.jpg being taken, the save picks anim_1 with the saved extension.
        QCOMPARE(saved, m_photos + QStringLiteral("anim_1.") + savedType);
        QCOMPARE(
            QImageReader(saved).format(), savedType == QLatin1String("jpg") ? QByteArray("jpeg") : QByteArray("png"));
        QCOMPARE(readImage(saved), readImage(shown.fileName()));
        QCOMPARE(readImage(saved).size(), size.transposed());
        QCOMPARE(readFile(original), originalBefore);
        QCOMPARE(readFile(m_photos + taken), takenBefore);
        // Exactly the original, the occupied file and the new one; nothing else was written.
        QCOMPARE(QDir(m_photos).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList{ QStringLiteral("anim.") + type, taken, QStringLiteral("anim_1.") + savedType }));
    }

    // Nothing to save, or a save that cannot be done: the user's photo is
    // never lost, and the failure says why.
    void saveNeverLosesThePhoto_data()
    {
        // Name of the photo to write and then try to save.
        QTest::addColumn<QString>("fileName");
        // "none" for a save with no step; otherwise text the error message must contain.
        QTest::addColumn<QString>("failure");
        // A history that holds only the original: nothing to save and no error.
        QTest::newRow("history without a step") << "beach.png"
                                                << "none";
        QTest::newRow("newest version gone") << "beach.png"
                                             << "cannot be read";
        // 252 characters + "_bak" exceed what a file name may hold.
        QTest::newRow("backup name too long") << QString(248, QLatin1Char('b')) + ".png"
                                              << "cannot be renamed";
    }

    void saveNeverLosesThePhoto()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, failure);

        const QString original = writePhoto(fileName);
        const QByteArray before = readFile(original);
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        if (failure == QLatin1String("none")) {
            // beginProcess followed by undo leaves a history whose only entry is the original.
            engine.beginProcess(shown);
            engine.undo(shown);
            QCOMPARE(engine.historyFiles().size(), size_t(1));
            engine.save(original);
        } else {
            // One step to save, so the save has something to write.
            engine.applyEdit(shown, edit("ContrastUp"));
            if (failure == QLatin1String("cannot be read"))
                QVERIFY(QFile::remove(shown.fileName()));
            try {
                engine.save(original);
                QFAIL("the save did not fail");
            } catch (const QuilloraError &error) {
                // The message must say why, by containing the expected text.
                QVERIFY2(error.message().contains(failure), qPrintable(error.message()));
            }
        }
        // In every row the original's bytes are unchanged.
        QCOMPARE(readFile(original), before);
        // The photo is the folder's only file: no backup or half-written file remains.
        QCOMPARE(QDir(m_photos).entryList(QDir::Files | QDir::Hidden), QStringList{ fileName });
    }

    // A step that cannot be written leaves no history and no changed image.
    void failedEditLeavesNothingBehind()
    {
        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        // Makes writing steps into the scratch folder fail for this test.
        QVERIFY(m_sandbox->blockScratchFolder());

        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        // The edit must throw because its step cannot be written.
        QVERIFY_THROWS_EXCEPTION(QuilloraError, engine.applyEdit(shown, edit("ContrastUp")));
        QVERIFY(!engine.canUndo(shown));
        QVERIFY(engine.historyFiles().empty());
        QCOMPARE(shown.fileName(), original);
        QCOMPARE(shown.image().convertToFormat(QImage::Format_RGB32), picture);
        // Lifts the block, so steps can be written again afterwards.
        m_sandbox->unblockScratchFolder();
    }

    // The line is read from left to right whichever way it was drawn.
    void rotateByLine_data()
    {
        // Where the line starts and ends, in picture coordinates.
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        // Expected rotation in degrees, taken from the line read left to right.
        QTest::addColumn<double>("angle");
        // Whether the blank corners the rotation adds are cropped away.
        QTest::addColumn<bool>("cropCorners");
        // From (10,50) to (110,150) the line goes 100 right and 100 down, giving 45 degrees.
        QTest::newRow("down to the right") << QPoint(10, 50) << QPoint(110, 150) << 45.0 << false;
        // Drawn from right to left, the same line is read left to right and still gives 45
        // degrees.
        QTest::newRow("same line drawn back") << QPoint(110, 150) << QPoint(10, 50) << 45.0 << false;
        // From (0,40) to (40,0) it goes 40 right and 40 up, giving -45 degrees.
        QTest::newRow("up to the right") << QPoint(0, 40) << QPoint(40, 0) << -45.0 << false;
        // A level line rotates by zero, yet still makes a step.
        QTest::newRow("horizontal: unchanged, still a step") << QPoint(3, 9) << QPoint(30, 9) << 0.0 << false;
        QTest::newRow("down to the right, corners cropped") << QPoint(10, 50) << QPoint(110, 150) << 45.0 << true;
        QTest::newRow("horizontal, nothing to crop") << QPoint(3, 9) << QPoint(30, 9) << 0.0 << true;
    }

    void rotateByLine()
    {
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(double, angle);
        QFETCH(bool, cropCorners);

        // Taller than it is wide, so a rotation visibly changes the size.
        const QImage picture = pattern(120, 160);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        // A line whose start and end are the same point.
        engine.rotateImage(shown, start, start, cropCorners);
        QVERIFY2(engine.historyFiles().empty(), "a line without length has no direction: no step");

        engine.rotateImage(shown, start, end, cropCorners);
        // The expected image is the rotated picture with white filling the uncovered corners.
        QImage want = ImageOps::rotate(picture, angle, QColor(255, 255, 255));
        if (cropCorners)
            want = ImageOps::crop(want, ImageOps::straightenedArea(picture.size(), angle));
        QCOMPARE(shown.image().convertToFormat(QImage::Format_RGB32), want.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(readImage(shown.fileName()), want.convertToFormat(QImage::Format_RGB32));
        // The zero-length line made no step, so only this rotation counts.
        QCOMPARE(engine.totalUndoCount(), 1);
    }

    // Both corners of the box are inside the crop.
    void cropToTheBox()
    {
        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        // An empty rectangle must not make a step.
        engine.cropImage(shown, QRect());
        QVERIFY2(engine.historyFiles().empty(), "no box, no step");

        // QRect with two corner points includes both, so it is 11 − 2 + 1 = 10 wide and 7 − 3 + 1
        // = 5 high.
        engine.cropImage(shown, QRect(QPoint(2, 3), QPoint(11, 7)));
        QCOMPARE(shown.image().size(), QSize(10, 5));
        QCOMPARE(readImage(shown.fileName()), picture.copy(2, 3, 10, 5));
        QCOMPARE(engine.totalUndoCount(), 1);
    }

    void clearTheSelectedArea()
    {
        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        // An empty selection must not make a step.
        engine.clearSelectedArea(shown, QRect());
        QVERIFY2(engine.historyFiles().empty(), "no selection, no step");

        engine.clearSelectedArea(shown, QRect(5, 6, 10, 4));
        // The selected area is filled with white; the rest stays as it was.
        QCOMPARE(readImage(shown.fileName()), ImageOps::clearArea(picture, QRect(5, 6, 10, 4), Qt::white));
        QCOMPARE(engine.totalUndoCount(), 1);
    }

    // Previews start from the newest version in memory each time, write
    // nothing, and never read the newest version back from its file.
    void blackWhitePreviews()
    {
        // blackWhitePreviews: one real step, then previews on top of it, cancelled and then
        // submitted.
        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        engine.applyEdit(shown, edit("BrightUp"));
        const QString newest = shown.fileName();
        const QImage newestImage = shown.image();
        // Kept on the side: the previews must not need the file.
        QVERIFY(QFile::rename(newest, newest + QStringLiteral(".aside")));

        engine.beginProcess(shown);
        engine.previewEdit(shown, blackWhite(), 100);
        const QImage first = shown.image();
        // A preview is the threshold of the newest version, not of the image on screen.
        QCOMPARE(first, ImageOps::threshold(newestImage, 100));
        engine.previewEdit(shown, blackWhite(), 200);
        QVERIFY(shown.image() != first);
        // Going back to threshold 100 gives the first preview again, so each preview starts from
        // the newest version and never from the previous preview.
        engine.previewEdit(shown, blackWhite(), 100);
        QCOMPARE(shown.image(), first);
        // Previews change only the pixels: the name stays and no step is added.
        QCOMPARE(shown.fileName(), newest);
        QCOMPARE(engine.totalUndoCount(), 1);

        // Cancelling shows the newest version's pixels again without needing its file.
        engine.cancelProcess(shown);
        QCOMPARE(shown.image(), newestImage);
        QCOMPARE(shown.fileName(), newest);
        QCOMPARE(engine.totalUndoCount(), 1);
        // The file is put back before the submit below.
        QVERIFY(QFile::rename(newest + QStringLiteral(".aside"), newest));

        engine.beginProcess(shown);
        engine.previewEdit(shown, blackWhite(), 128);
        // Submitting writes the last preview, threshold 128, as a new step.
        engine.submitProcess(shown);
        QCOMPARE(engine.totalUndoCount(), 2);
        QCOMPARE(readImage(shown.fileName()), ImageOps::threshold(newestImage, 128));
    }

    void blackWhiteFrameWithoutEdits_data()
    {
        // Whether the process is submitted before any preview, or previewed and then cancelled.
        QTest::addColumn<bool>("submit");
        QTest::newRow("cancel removes the frame") << false;
        QTest::newRow("submit before a preview writes the image as it is") << true;
    }

    void blackWhiteFrameWithoutEdits()
    {
        QFETCH(bool, submit);
        const QImage picture = pattern(40, 30);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        ImageAdjust engine;
        FileImage shown;
        QVERIFY(shown.open(original));
        // Beginning a process alone makes an undo possible while the step count stays 0.
        engine.beginProcess(shown);
        QVERIFY(engine.canUndo(shown));
        QCOMPARE(engine.totalUndoCount(), 0);
        if (submit) {
            // A submit without a preview writes the image unchanged as one step.
            engine.submitProcess(shown);
            QCOMPARE(engine.totalUndoCount(), 1);
            QCOMPARE(readImage(shown.fileName()), picture);
        } else {
            engine.previewEdit(shown, blackWhite(), 90);
            // Cancelling ends the process with nothing written, so nothing is left to undo.
            engine.cancelProcess(shown);
            QVERIFY(!engine.canUndo(shown));
            QCOMPARE(shown.fileName(), original);
            QCOMPARE(shown.image().convertToFormat(QImage::Format_RGB32), picture);
        }
    }
};

QUILLORA_TEST_CLASS(TestImageAdjust)
#pragma GCC diagnostic pop
#include "tst_imageadjust.moc"
