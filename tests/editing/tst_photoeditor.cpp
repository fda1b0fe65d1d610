/*
 * Drives a shown PhotoEditor window through its actions, keys, mouse drags and fields, and checks
 * its menus, which commands are enabled, its undo history, the image on its view and the files it
 * writes. Every test writes its photos into a folder that init() renews, opens them with open(),
 * and has its window destroyed by cleanup(), so no state passes from one test to the next. The
 * helpers in the anonymous namespace build the list of edit command names from the catalogue,
 * compare menu orders while ignoring entries they do not know, and turn image pixels into view
 * points for drags. Message boxes are answered with answerMessageBox before the action that shows
 * them.
 */
#include "editing/editcatalogue.h"
#include "editing/imageops.h"
#include "editing/ui/photoeditor.h"
#include "editing/ui/tools/clearareatool.h"
#include "editing/ui/tools/shapetool.h"
#include "editingfixture.h"
#include "lang/languagefile.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpapergeometry.h"
#include "testregistry.h"
#include "widgets/dialoghelper.h"
#include "widgets/imageview.h"

#include <QAction>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace EditingFixture;

namespace {

// The commands that edit: every edit of the catalogue and the drawing tools.
QStringList editCommands()
{
    // The three operations that open a tool are named here; every other edit comes from the
    // catalogue as "act" followed by its id, so the catalogue edit "FlipH" gives "actFlipH".
    QStringList names = { "actRotate", "actCrop", "actClearColor" };
    for (const OneClickEdit &edit : oneClickEdits())
        names << QStringLiteral("act") + QLatin1String(edit.id);
    for (const ParamEdit &edit : paramEdits())
        names << QStringLiteral("act") + QLatin1String(edit.id);
    return names;
}

// names without those that known does not hold, and without separators that no longer separate anything.
QStringList knownOnly(const QStringList &names, const QStringList &known)
{
    // Filters in a single pass, so a separator can only be judged by what has already been kept.
    QStringList kept;
    for (const QString &name : names) {
        // A separator is kept only when something is already kept and the last kept entry is not a
        // separator, whatever known holds; any other name is kept only if known contains it. So
        // names { "actCrop", "-", "actNew", "-", "actAutoSharp" } with known { "actCrop", "-",
        // "actAutoSharp" } give { "actCrop", "-", "actAutoSharp" }: actNew goes, and the second
        // "-" goes because it would follow the first.
        if (name == QLatin1String("-") ? !kept.isEmpty() && kept.last() != name : known.contains(name))
            kept << name;
    }
    // Dropping names can leave a separator with nothing after it, and such a separator would make
    // the comparison fail.
    if (!kept.isEmpty() && kept.last() == QLatin1String("-"))
        kept.removeLast();
    return kept;
}

// The object names of a menu's or tool bar's actions in order, "-" for a separator.
QStringList actionNames(const QList<QAction *> &actions)
{
    QStringList names;
    // A separator's object name is ignored and "-" is written instead, so the result can be
    // compared directly with the lists that knownOnly filters by.
    for (const QAction *action : actions)
        names << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
    return names;
}

// (QTest reads the point (0, 0) as "the widget's centre".)
void drag(QWidget *viewport, const QPoint &from, const QPoint &to)
{
    // The press, a move to the halfway point, a move to the end and the release give the view move
    // events between press and release. The view therefore sees a drag and not a click. from and
    // to are viewport coordinates, such as those onView returns.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(viewport, (from + to) / 2);
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
}

// Where the middle of an image pixel lies on the view.
QPoint onView(const ImageView *view, const QPoint &pixel)
{
    // Half a pixel is added to aim at the pixel's centre, and flooring picks the view pixel
    // holding that centre, so the view maps the point back to the same image pixel. If the view
    // showed the image unscaled at its top left, pixel (30, 40) would give (30.5, 40.5) and so the
    // point (30, 40).
    const QPointF middle = view->mapFromImage(QPointF(pixel) + QPointF(0.5, 0.5));
    return QPoint(int(std::floor(middle.x())), int(std::floor(middle.y())));
}

// Replaces the field's whole text: selectAll and Backspace empty it, keyClicks types the text one
// key at a time so that any validator sees each key, and Return commits the value. With an empty
// text this only clears the field and presses Return. Focus is set first so that the field is the
// focus widget while the keys arrive.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

// Each private slot is one QtTest case, and a slot ending in _data supplies the rows for the slot
// of the same name. initTestCase and cleanupTestCase run once around all cases, while init and
// cleanup run around each case. The helper members reach the editor's children by object name
// through findChild.
class TestPhotoEditor : public QObject
{
    Q_OBJECT

    std::unique_ptr<Sandbox> m_sandbox;
    // The folder of the current test, renewed by init(). writePhoto and the backup check append
    // file names to it directly, so it ends with a separator.
    QString m_photos;
    // Owns the window the current test opened. A new open() replaces it and cleanup() resets it,
    // and either one destroys the old window.
    std::unique_ptr<PhotoEditor> m_editor;

    QString writePhoto(const QString &name, const QImage &image)
    {
        // A file that cannot be written stops the whole run through qFatal, because every later
        // check would only be about a missing photo. The full path is returned for open() and for
        // comparing file contents.
        const QString path = m_photos + name;
        if (!writePicture(path, image))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // A shown editor on the photos, of a known size.
    PhotoEditor &open(const QStringList &paths)
    {
        // A failed load only prints a warning, so the test goes on and fails at its own checks.
        m_editor = std::make_unique<PhotoEditor>();
        if (!m_editor->loadImage(paths))
            qWarning("cannot load: %s", qPrintable(m_editor->errorString()));
        // The window is taken out of any maximised state and given a fixed size, so the view's
        // room, the fit of a photo and the zoom are the same on every run.
        m_editor->setWindowState(Qt::WindowNoState);
        m_editor->resize(1000, 700);
        m_editor->show();
        // Waits until the window is really on screen, so the view has its final size and grabs of
        // the viewport show painted pixels.
        if (!QTest::qWaitForWindowExposed(m_editor.get()))
            qWarning("the editor was not exposed");
        // The reference is valid until the next open() or the next cleanup().
        return *m_editor;
    }

    // Returns nullptr when no child of the editor has that name.
    QAction *action(const char *name) const { return m_editor->findChild<QAction *>(QLatin1String(name)); }
    QAction *action(const QString &name) const { return m_editor->findChild<QAction *>(name); }
    template <typename T> T *control(const char *name) const { return m_editor->findChild<T *>(QLatin1String(name)); }
    // True only if every command from editCommands is enabled. Undo, Reload, Save and Cancel are
    // not checked here, because their state follows the history rather than the open operation.
    bool commandsEnabled() const
    {
        for (const QString &name : editCommands()) {
            if (!action(name)->isEnabled())
                return false;
        }
        return true;
    }
    // The two points of the open edit's shape (a line's ends, a box's corners); (-1, -1) twice without one.
    QPair<QPoint, QPoint> shape() const
    {
        // Both points start at (-1, -1) and stay there when no tool is open, because corners is
        // only called on an open tool.
        QPoint p1(-1, -1), p2(-1, -1);
        if (EditTool *tool = m_editor->openTool())
            tool->corners(&p1, &p2);
        return { p1, p2 };
    }
    // The first ClearAreaTool among the editor's children. nothingDrawn reads its selection
    // without checking for null, so it relies on the editor having one.
    ClearAreaTool *clearArea() const { return m_editor->findChild<ClearAreaTool *>(); }
    // No edit tool holds a shape or an area, and the view has none.
    bool nothingDrawn() const
    {
        // Each ShapeTool child is checked, not only the open one, so a shape left behind by an
        // operation that has ended also counts as drawn.
        for (const ShapeTool *tool : m_editor->findChildren<ShapeTool *>()) {
            if (tool->hasShape())
                return false;
        }
        return clearArea()->selection().isEmpty() && !m_editor->imageView()->tool();
    }
    // The opposite of commandsEnabled, and stricter: besides every edit command, Undo, Reload,
    // Save and Cancel must also be off, as they must be while an operation is open.
    bool commandsDisabled() const
    {
        for (const QString &name : editCommands()) {
            if (action(name)->isEnabled())
                return false;
        }
        return !action("actUndo")->isEnabled() && !action("actReload")->isEnabled() && !action("actSave")->isEnabled()
            && !action("actCancel")->isEnabled();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Built once for the whole run; if it is not valid, every case would fail for the same
        // reason.
        m_sandbox = std::make_unique<Sandbox>();
        QVERIFY(m_sandbox->isValid());
    }
    void cleanupTestCase() { m_sandbox.reset(); }
    // A fresh folder for each case, so the files of one case never meet the files of another.
    void init() { m_photos = m_sandbox->freshPhotoFolder(); }
    // Destroys the window after each case, whether the case passed or failed.
    void cleanup() { m_editor.reset(); }

    // The state of Undo, Reload and Save follows the history: they are off while the photo is as
    // opened, on after one step, and off again when that single step is undone. Cancel stays on
    // throughout. The title is the file's name without its extension, so "photo.png" gives
    // "photo".
    void undoReloadAndSaveFollowTheHistory()
    {
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(60, 40)) });
        QCOMPARE(editor.windowTitle(), QStringLiteral("photo"));
        QVERIFY(commandsEnabled());
        QVERIFY(!action("actUndo")->isEnabled());
        QVERIFY(!action("actReload")->isEnabled());
        QVERIFY(!action("actSave")->isEnabled());
        QVERIFY(action("actCancel")->isEnabled());

        action("actContrastUp")->trigger();
        QVERIFY(action("actUndo")->isEnabled());
        QVERIFY(action("actReload")->isEnabled());
        QVERIFY(action("actSave")->isEnabled());
        // The status panel is empty once the edit is over, so no progress text is left behind.
        QVERIFY(control<QLabel>("stbPanel0")->text().isEmpty());
        // Checked right after trigger() returns, so the edit must already be over at that point.
        QVERIFY(!editor.isBusy());

        action("actUndo")->trigger();
        QVERIFY(!action("actUndo")->isEnabled());
        QVERIFY(!action("actReload")->isEnabled());
        QVERIFY(!action("actSave")->isEnabled());
    }

    // Every one-click edit of the catalogue has its command, which writes one
    // step of the edit and leaves the window idle.
    void everyOneClickEditRunsFromItsCommand_data()
    {
        // One row for each catalogue entry, named by its id, so an edit added to the catalogue is
        // tested without any change here.
        QTest::addColumn<QString>("id");
        for (const OneClickEdit &edit : oneClickEdits())
            QTest::newRow(edit.id) << QString::fromLatin1(edit.id);
    }

    void everyOneClickEditRunsFromItsCommand()
    {
        QFETCH(QString, id);
        // The id comes from the catalogue itself, so the lookup always finds an entry and the
        // dereference has something to read.
        const OneClickEdit &edit = *findOneClickEdit(id);
        const QImage picture = pattern(60, 40);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        QAction *command = action(QStringLiteral("act") + id);
        QVERIFY(command);
        // The catalogue holds its hint as UTF-8, which is why it is read with fromUtf8.
        QCOMPARE(command->toolTip(), QString::fromUtf8(edit.hint));
        command->trigger();
        // Exactly one history step per command.
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 1);
        // Both sides are converted to RGB32, so only the pixels are compared and not the image
        // formats.
        const QImage want = edit.apply(picture).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(editor.imageView()->image().convertToFormat(QImage::Format_RGB32), want);
        // The step is also written to disk: the file of the newest version holds the same pixels
        // as the view.
        QCOMPARE(readImage(editor.editedImage().fileName()), want);
        QVERIFY(!editor.isBusy());
        QVERIFY(commandsEnabled());
        QVERIFY(control<QLabel>("stbPanel0")->text().isEmpty());
    }

    // The menus and the tool bar as users know them, made from the catalogue:
    // the commands known here keep their order and their groups (edits added
    // to the catalogue later may join them), and every edit of the catalogue
    // is in its menu, and on the tool bar when its row puts it there.
    void menusAndToolBarKeepTheirOrder()
    {
        // knownOnly drops every command that is not in the listed order. An edit added later
        // between actGrayScale and actEdgeDetection therefore still passes, while moving actCrop
        // behind actContrastUp, or losing a separator between two listed groups, fails.
        open({ writePhoto(QStringLiteral("photo.png"), pattern(30, 20)) });
        const QStringList editMenu = actionNames(control<QMenu>("mniEdit")->actions());
        const QStringList rotateMenu = actionNames(control<QMenu>("mniRotate")->actions());
        const QStringList toolBar = actionNames(control<QToolBar>("tlbEdit")->actions());
        QCOMPARE(knownOnly(editMenu,
                     { "actCrop", "-", "actContrastUp", "actContrastDown", "actBrightUp", "actBrightDown", "-",
                         "actAutoSharp", "actGrayScale", "actEdgeDetection" }),
            QStringList({ "actCrop", "-", "actContrastUp", "actContrastDown", "actBrightUp", "actBrightDown", "-",
                "actAutoSharp", "actGrayScale", "actEdgeDetection" }));
        const QStringList rotateOrder = { "actRotate", "-", "actRotate90_1", "actRotate90_2", "actFlipH", "actFlipV" };
        QCOMPARE(knownOnly(rotateMenu, rotateOrder), rotateOrder);
        const QStringList toolBarOrder = { "actAutoSharp", "actContrastUp", "actContrastDown", "actBrightUp",
            "actBrightDown", "actGrayScale", "-", "actRotate90_2", "actRotate90_1", "actFlipH", "actFlipV", "-",
            "actRotate", "actCrop", "actBlackwhite", "actClearColor", "-", "actUndo", "actReload", "-", "actSave",
            "actCancel" };
        QCOMPARE(knownOnly(toolBar, toolBarOrder), toolBarOrder);

        // Edits of the Turn group belong in the Rotate menu and all others in the Edit menu. An
        // edit is on the tool bar exactly when its toolBarOrder is above zero, and then it also
        // has a tool button named "btn" followed by its id.
        for (const OneClickEdit &edit : oneClickEdits()) {
            const QString name = QStringLiteral("act") + QLatin1String(edit.id);
            QVERIFY2((edit.group == EditGroup::Turn ? rotateMenu : editMenu).contains(name), edit.id);
            QCOMPARE(toolBar.contains(name), edit.toolBarOrder > 0);
            if (edit.toolBarOrder > 0)
                QVERIFY(control<QToolButton>(qPrintable(QStringLiteral("btn") + QLatin1String(edit.id))));
        }
        // Every edit with parameters is on the tool bar, whatever its row says.
        for (const ParamEdit &edit : paramEdits())
            QVERIFY(toolBar.contains(QStringLiteral("act") + QLatin1String(edit.id)));
    }

    void reloadAsksFirst_data()
    {
        // yes chooses the answer given to the question that Reload asks.
        QTest::addColumn<bool>("yes");
        QTest::newRow("no changes nothing") << false;
        QTest::newRow("yes shows the original") << true;
    }

    void reloadAsksFirst()
    {
        QFETCH(bool, yes);
        const QImage picture = pattern(60, 40);
        const QString original = writePhoto(QStringLiteral("photo.png"), picture);
        PhotoEditor &editor = open({ original });
        // Two steps, so that No can be seen to keep both of them and Yes can be seen to drop both.
        action("actFlipH")->trigger();
        action("actGrayScale")->trigger();
        // The file of the newest step, which must still be current after No.
        const QString newest = editor.editedImage().fileName();

        // The answer is set before the trigger, because the question is shown while Reload runs.
        answerMessageBox(yes ? QMessageBox::Yes : QMessageBox::No);
        action("actReload")->trigger();
        if (yes) {
            // Yes goes back to the file that was opened, with its pixels on the view and the
            // history controls off.
            QCOMPARE(editor.editedImage().fileName(), original);
            QCOMPARE(editor.imageView()->image().convertToFormat(QImage::Format_RGB32), picture);
            QVERIFY(!action("actUndo")->isEnabled());
            QVERIFY(!action("actReload")->isEnabled());
            QVERIFY(!action("actSave")->isEnabled());
        } else {
            QCOMPARE(editor.editedImage().fileName(), newest);
            QCOMPARE(editor.imageAdjust().totalUndoCount(), 2);
            QVERIFY(action("actUndo")->isEnabled());
        }
    }

    // The zoom the user reads is the photo's size on the screen against its
    // print size: at 100% an inch of the photo, at its own resolution, is an
    // inch of the screen; each step is a fifth of that.
    void zoomShowsThePhotoAtItsPrintSize_data()
    {
        // percent is the zoom the test expects; dpi is the photo's own resolution.
        QTest::addColumn<int>("dpi");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("percent");
        QTest::newRow("as opened") << 96 << QStringList() << "100%" << 100.0;
        QTest::newRow("in once") << 96 << QStringList{ "actZoomin" } << "120%" << 120.0;
        // The steps are added, not multiplied: 100 + 20 - 20 - 20 gives 80, where steps of a
        // factor of 1.2 would give about 83.
        QTest::newRow("in, then out twice")
            << 96 << QStringList{ "actZoomin", "actZoomout", "actZoomout" } << "80%" << 80.0;
        QTest::newRow("300 dpi as opened") << 300 << QStringList() << "100%" << 100.0;
        QTest::newRow("300 dpi in once") << 300 << QStringList{ "actZoomin" } << "120%" << 120.0;
    }
    void zoomShowsThePhotoAtItsPrintSize()
    {
        QFETCH(int, dpi);
        QFETCH(QStringList, steps);
        QFETCH(QString, label);
        QFETCH(double, percent);
        // An inch and a half by half an inch at its own resolution: it opens at 100%.
        QImage photo(dpi * 3 / 2, dpi / 2, QImage::Format_RGB32);
        photo.fill(Qt::red);
        // The image stores its resolution per metre: 96 / 0.0254 is about 3779.5, which rounds to
        // 3780.
        photo.setDotsPerMeterX(qRound(dpi / 0.0254));
        photo.setDotsPerMeterY(qRound(dpi / 0.0254));
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), photo) });
        for (const QString &step : steps)
            action(step)->trigger();
        QCOMPARE(control<QLabel>("lblZoom")->text(), label);

        // The red the view paints, measured in the screen's inches.
        const QImage shown = editor.imageView()->viewport()->grab().toImage();
        // The bounding box of all strongly red pixels, built by joining one-pixel rectangles. Soft
        // edges and the background around the photo fall outside the colour test.
        QRect red;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    red |= QRect(x, y, 1, 1);
            }
        }
        // The expected size in screen pixels is inches x the screen's logical dpi x percent / 100.
        // At 96 logical dpi and 120% this is 1.5 x 96 x 1.2 = 172.8 by 57.6. The photo's own dpi
        // does not appear, so a 300 dpi photo must be drawn with fewer screen pixels per image
        // pixel to reach the same size. A pixel and a half of tolerance covers rounding at the
        // edges.
        const double inch = editor.imageView()->screen()->logicalDotsPerInchX();
        const QSizeF expected(1.5 * inch * percent / 100, 0.5 * inch * percent / 100);
        QVERIFY2(qAbs(red.width() - expected.width()) <= 1.5 && qAbs(red.height() - expected.height()) <= 1.5,
            qPrintable(QStringLiteral("%1 x %2 screen pixels, %3 x %4 expected")
                           .arg(red.width())
                           .arg(red.height())
                           .arg(expected.width())
                           .arg(expected.height())));
    }

    void pagesStripOnlyForSeveralPhotos()
    {
        // isVisibleTo asks whether the strip would be shown inside the editor, whatever the state
        // of the screen. One photo hides the strip and two photos show it; the title is taken from
        // the first photo.
        const QString first = writePhoto(QStringLiteral("a.png"), pattern(30, 20));
        open({ first });
        QVERIFY(!control<QListWidget>("iemPages")->isVisibleTo(m_editor.get()));
        // The first window is destroyed before the second opens, so only one editor exists at a
        // time.
        m_editor.reset();
        open({ first, writePhoto(QStringLiteral("b.png"), pattern(20, 30)) });
        QVERIFY(control<QListWidget>("iemPages")->isVisibleTo(m_editor.get()));
        QCOMPARE(m_editor->windowTitle(), QStringLiteral("a"));
    }

    // While an operation is open every other edit is off; Esc on the view
    // ends it without a step.
    void operationsLockTheEditCommands_data()
    {
        // Each row gives the command, the operation state it must open, the hint label that must
        // show (empty when no hint is checked) and the bar that must show.
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("bar");
        QTest::newRow("rotate") << "actRotate" << int(StraightenTool) << "pnlRotateHint"
                                << "pnlPosition";
        QTest::newRow("crop") << "actCrop" << int(CropTool) << "pnlCropHint"
                              << "pnlPosition";
        QTest::newRow("clear area") << "actClearColor" << int(ClearColorTool) << "pnlClearHint"
                                    << "pnlPosition";
        QTest::newRow("black and white") << "actBlackwhite" << int(BlackWhiteTool) << ""
                                         << "pnlThreadhold";
    }

    void operationsLockTheEditCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, state);
        QFETCH(QString, hint);
        QFETCH(QString, bar);

        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(200, 150)) });
        // While the operation is open, every edit command and Undo, Reload, Save and Cancel must
        // be off.
        editor.findChild<QAction *>(command)->trigger();
        QCOMPARE(int(editor.opeState()), state);
        QVERIFY(commandsDisabled());
        QVERIFY(editor.findChild<QWidget *>(bar)->isVisibleTo(&editor));
        if (!hint.isEmpty())
            QVERIFY(editor.findChild<QLabel *>(hint)->isVisibleTo(&editor));
        // A box drawn for crop must go with the operation.
        if (state == CropTool)
            drag(editor.imageView()->viewport(), onView(editor.imageView(), QPoint(20, 20)),
                onView(editor.imageView(), QPoint(80, 60)));

        // Only a key release is sent, so the operation must end on the release of Esc. The drawn
        // crop box must go with it, and no step may be written.
        QTest::keyRelease(editor.imageView(), Qt::Key_Escape);
        QCOMPARE(int(editor.opeState()), int(NoTool));
        QVERIFY(commandsEnabled());
        QVERIFY(!control<QWidget>("pnlPosition")->isVisibleTo(&editor));
        QVERIFY(!control<QWidget>("pnlThreadhold")->isVisibleTo(&editor));
        for (const char *panel : { "pnlRotateHint", "pnlCropHint", "pnlClearHint" })
            QVERIFY(!control<QLabel>(panel)->isVisibleTo(&editor));
        QVERIFY(nothingDrawn());
        // No history files at all: ending an operation writes nothing.
        QVERIFY(editor.imageAdjust().historyFiles().empty());
        QVERIFY(!action("actUndo")->isEnabled());
        QVERIFY(!action("actSave")->isEnabled());
    }

    // The position fields show a box's x1, y1, x2 - x1 and y2 - y1; a typed
    // width of n makes the box n pixels wide, and the crop keeps both corners.
    void cropByDrawnBox()
    {
        // The shape's corners are inclusive pixels, while the width and height fields show x2 - x1
        // and y2 - y1.
        const QImage picture = pattern(400, 300);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        ImageView *view = editor.imageView();
        action("actCrop")->trigger();
        auto *submit = control<QToolButton>("btnSubmitOpe");
        // Apply stays off until there is a box to crop to.
        QVERIFY(!submit->isEnabled());

        // A drag from (30, 40) to (130, 90) shows 30, 40, 100 and 50 in the fields, although the
        // box covers 101 x 51 pixels.
        drag(view->viewport(), onView(view, QPoint(30, 40)), onView(view, QPoint(130, 90)));
        QCOMPARE(shape().first, QPoint(30, 40));
        QCOMPARE(shape().second, QPoint(130, 90));
        QVERIFY(submit->isEnabled());
        QVERIFY(!control<QLabel>("pnlCropHint")->isVisibleTo(&editor));
        auto *left = control<QLineEdit>("edtLeft");
        auto *top = control<QLineEdit>("edtTop");
        auto *width = control<QLineEdit>("edtWidth");
        auto *height = control<QLineEdit>("edtHeight");
        QCOMPARE(QStringList({ left->text(), top->text(), width->text(), height->text() }),
            QStringList({ "30", "40", "100", "50" }));

        // A typed width of 200 puts the right corner at 30 + 200 - 1 = 229, so the box is 200
        // pixels wide.
        typeInto(width, QStringLiteral("200"));
        QCOMPARE(shape().second.x(), 229);
        // A letter never reaches the field; an empty field changes nothing.
        QTest::keyClicks(height, QStringLiteral("x"));
        QCOMPARE(height->text(), QStringLiteral("50"));
        typeInto(height, QString());
        QCOMPARE(shape().second.y(), 90);
        // A new left moves the box without changing its size: both x values shift by 20, to 10 and
        // 209.
        typeInto(left, QStringLiteral("10"));
        QCOMPARE(shape().first.x(), 10);
        QCOMPARE(shape().second.x(), 209);
        // A click inside the box leaves it in place, and the width field then reads 209 - 10 = 199
        // again.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onView(view, QPoint(100, 60)));
        QCOMPARE(width->text(), QStringLiteral("199"));

        // Both corners are kept: x 10 to 209 is 200 pixels and y 40 to 90 is 51 pixels, so the
        // crop is copy(10, 40, 200, 51).
        submit->click();
        QCOMPARE(int(editor.opeState()), int(NoTool));
        QCOMPARE(view->image().size(), QSize(200, 51));
        QCOMPARE(readImage(editor.editedImage().fileName()), picture.copy(10, 40, 200, 51));
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 1);
        QVERIFY(nothingDrawn());
        QVERIFY(commandsEnabled());
    }

    // Straightening shows the angle, not a line's numbers, and crops the
    // white corners away unless the user says otherwise.
    void rotateByDrawnLine_data()
    {
        // from and to are image pixels for the drawn line; cropCorners says whether the white
        // corners are cut away.
        QTest::addColumn<QPoint>("from");
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("cropCorners");
        QTest::newRow("drawn down to the right") << QPoint(10, 50) << QPoint(110, 150) << true;
        // The same line drawn in the other direction must also give 45 degrees and not a different
        // angle.
        QTest::newRow("drawn up to the left") << QPoint(110, 150) << QPoint(10, 50) << true;
        QTest::newRow("white corners kept") << QPoint(10, 50) << QPoint(110, 150) << false;
    }

    void rotateByDrawnLine()
    {
        QFETCH(QPoint, from);
        QFETCH(QPoint, to);
        QFETCH(bool, cropCorners);
        const QImage picture = pattern(200, 200);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        ImageView *view = editor.imageView();
        action("actRotate")->trigger();
        // The option to crop the corners is shown and checked when straightening opens; one click
        // turns it off.
        auto *crop = control<QCheckBox>("chkCropCorners");
        QVERIFY(crop->isVisible());
        QVERIFY(crop->isChecked());
        if (!cropCorners)
            crop->click();
        drag(view->viewport(), onView(view, from), onView(view, to));
        QCOMPARE(shape().first, from);
        QCOMPARE(shape().second, to);
        // The angle is shown through the message table with one decimal in the current locale, and
        // no coordinates appear.
        QCOMPARE(
            control<QLabel>("lblAngle")->text(), msg(MessageId::StraightenAngle, { QLocale().toString(45.0, 'f', 1) }));
        control<QToolButton>("btnSubmitOpe")->click();

        // The expected image is built with the same ImageOps functions: rotate by 45 degrees, then
        // crop to straightenedArea of the original size when the corners are cut.
        QImage want = ImageOps::rotate(picture, 45).convertToFormat(QImage::Format_RGB32);
        if (cropCorners)
            want = ImageOps::crop(want, ImageOps::straightenedArea(picture.size(), 45));
        QCOMPARE(view->image().convertToFormat(QImage::Format_RGB32), want);
        QCOMPARE(readImage(editor.editedImage().fileName()), want);
        QCOMPARE(int(editor.opeState()), int(NoTool));
    }

    // A click without a drag leaves nothing to clear; a dragged area is
    // cleared by Delete.
    void clearSelectedArea()
    {
        const QImage picture = pattern(200, 150);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        ImageView *view = editor.imageView();
        action("actClearColor")->trigger();
        auto *submit = control<QToolButton>("btnSubmitOpe");

        // A click without a drag leaves no area selected, Apply off and the position fields empty.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, onView(view, QPoint(50, 50)));
        QVERIFY(clearArea()->selection().isEmpty());
        QVERIFY(!submit->isEnabled());
        QVERIFY(control<QLineEdit>("edtLeft")->text().isEmpty());
        // Delete with no area selected does nothing: the tool stays open and no history file
        // appears.
        QTest::keyRelease(view, Qt::Key_Delete);
        QCOMPARE(int(editor.opeState()), int(ClearColorTool));
        QVERIFY(editor.imageAdjust().historyFiles().empty());

        // The corners are inclusive: 69 - 20 + 1 = 50 wide and 59 - 30 + 1 = 30 high, while the
        // width field shows 69 - 20 = 49.
        drag(view->viewport(), onView(view, QPoint(20, 30)), onView(view, QPoint(69, 59)));
        QCOMPARE(clearArea()->selection(), QRect(20, 30, 50, 30));
        QVERIFY(submit->isEnabled());
        QCOMPARE(control<QLineEdit>("edtWidth")->text(), QStringLiteral("49"));
        QVERIFY(!control<QLabel>("pnlClearHint")->isVisibleTo(&editor));
        // Delete applies the clear with white and ends the operation, like Apply.
        QTest::keyRelease(view, Qt::Key_Delete);

        QCOMPARE(int(editor.opeState()), int(NoTool));
        QCOMPARE(
            readImage(editor.editedImage().fileName()), ImageOps::clearArea(picture, QRect(20, 30, 50, 30), Qt::white));
        QVERIFY(nothingDrawn());
    }

    // Changes that come before the value has rested for half a second give
    // one preview, half a second after the last; the field, the up-down and
    // the track bar agree. Each change waits for a tick of the preview's own
    // timer, the moment it decides whether a preview is due.
    void thresholdPreviewWaitsForTheLastChange()
    {
        const QImage picture = pattern(120, 80);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        // previews counts the previews, and the lambda notes how long the value had rested before
        // each one.
        QSignalSpy previews(&editor, &PhotoEditor::blackWhitePreviewed);
        QElapsedTimer sinceLastChange;
        qint64 restedFor = -1;
        connect(&editor, &PhotoEditor::blackWhitePreviewed, this, [&] { restedFor = sinceLastChange.elapsed(); });
        auto *field = control<QLineEdit>("edtThreadhold");
        auto *trackBar = control<QSlider>("trckbrThreadhold");
        action("actBlackwhite")->trigger();
        // Black and white opens at 150 with the focus in the field, and its timer runs for as long
        // as the operation is open.
        QCOMPARE(field->text(), QStringLiteral("150"));
        QVERIFY(field->hasFocus());
        auto *timer = editor.findChild<QTimer *>(QStringLiteral("tmrBW"));
        QVERIFY(timer && timer->isActive());
        // ticks lets each change wait for one timeout of the preview's own timer.
        QSignalSpy ticks(timer, &QTimer::timeout);

        // Each change restarts the clock that measures the rest, and exactly one tick comes
        // between one change and the next. A preview at any of these ticks would show a value that
        // had not rested for half a second.
        for (const int value : { 140, 120, 100, 80, 77 }) {
            sinceLastChange.start();
            field->setText(QString::number(value));
            QVERIFY(ticks.wait(3000));
            QVERIFY2(previews.isEmpty(),
                qPrintable(QStringLiteral("a preview %1 ms after a change").arg(sinceLastChange.elapsed())));
        }
        // The track bar follows the text typed in the field.
        QCOMPARE(trackBar->value(), 77);
        // The preview must come, and only after the last value has rested for at least 500 ms.
        QVERIFY(previews.wait(3000));
        QVERIFY2(restedFor >= 500, qPrintable(QString::number(restedFor)));
        // The preview carries the value it shows, and the view holds the threshold of the original
        // photo at that value.
        QCOMPARE(previews.first().first().toInt(), 77);
        QCOMPARE(editor.imageView()->image(), ImageOps::threshold(picture, 77));
        // No second preview of the same value: a repeated one would come at
        // the next tick, one the preview itself made due again at the fifth
        // (the timer never fires more than 5% early).
        for (int tick = 0; tick < 6; ++tick)
            QVERIFY(ticks.wait(3000));
        QCOMPARE(previews.count(), 1);

        // A change from the track bar is written into the field and brings its own preview.
        trackBar->setValue(30);
        QCOMPARE(field->text(), QStringLiteral("30"));
        QVERIFY(previews.wait(3000));
        QCOMPARE(previews.count(), 2);
        QCOMPARE(previews.last().first().toInt(), 30);
        // Previews only show; they never write a history step.
        QVERIFY(editor.imageAdjust().totalUndoCount() == 0);
    }

    void blackWhiteEnds_data()
    {
        QTest::addColumn<bool>("submit");
        // The first row submits at once, so no preview has run yet and the value in the field,
        // 150, is applied.
        QTest::newRow("submit before any preview applies the field's threshold") << true;
        QTest::newRow("cancel on a photo without edits leaves no history") << false;
    }

    void blackWhiteEnds()
    {
        QFETCH(bool, submit);
        const QImage picture = pattern(120, 80);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        action("actBlackwhite")->trigger();
        // Each row ends black and white with its own pair of buttons, and both return to no tool
        // with the commands on.
        control<QToolButton>(submit ? "btnSubmitBW" : "btnCancelBW")->click();
        QCOMPARE(int(editor.opeState()), int(NoTool));
        QVERIFY(commandsEnabled());
        if (submit) {
            QCOMPARE(editor.imageAdjust().totalUndoCount(), 1);
            QCOMPARE(readImage(editor.editedImage().fileName()), ImageOps::threshold(picture, 150));
            QVERIFY(action("actUndo")->isEnabled());
        } else {
            QVERIFY(editor.imageAdjust().historyFiles().empty());
            QVERIFY(!action("actUndo")->isEnabled());
            QVERIFY(!action("actReload")->isEnabled());
        }
    }

    // A failed edit is reported and leaves the window usable and the photo as it was.
    void failedEditIsReported()
    {
        const QImage picture = pattern(60, 40);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        // blockScratchFolder makes the next edit fail. The block is lifted right after the
        // trigger, so the second edit below can succeed.
        QVERIFY(m_sandbox->blockScratchFolder());
        QString message;
        // Ok answers the report, and the report's text is kept in message.
        answerMessageBox(QMessageBox::Ok, &message);
        action("actContrastUp")->trigger();
        m_sandbox->unblockScratchFolder();

        // The report names the scratch folder in the platform's own separators, without a trailing
        // separator.
        QVERIFY2(message.contains(QDir::toNativeSeparators(removeTrailingBackslash(getScratchFolder()))),
            qPrintable(message));
        QVERIFY(!editor.isBusy());
        QVERIFY(commandsEnabled());
        QVERIFY(action("actCancel")->isEnabled());
        QVERIFY(!action("actUndo")->isEnabled());
        QVERIFY(control<QLabel>("stbPanel0")->text().isEmpty());
        // The failure left the photo on the view as it was, the window idle, and no step to undo.
        QCOMPARE(editor.imageView()->image().convertToFormat(QImage::Format_RGB32), picture);

        // The same command works once the folder is usable, so the failure left nothing behind
        // that blocks the next edit.
        action("actContrastUp")->trigger();
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 1);
    }

    // The main window's entry: the file changes only on save (with its
    // backup), and the caller hears about the path either way.
    void editImageEntry_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("cancel leaves the file") << false;
        QTest::newRow("save writes the newest version") << true;
    }

    void editImageEntry()
    {
        QFETCH(bool, save);
        const QImage picture = pattern(80, 60);
        const QString path = writePhoto(QStringLiteral("beach.jpg"), picture);
        // The file's bytes before editing, to show later that Cancel left the file alone and that
        // the backup holds them.
        const QByteArray before = readFile(path);
        QByteArray newest;
        // Runs when editImage opens its window; any other dialog is closed so that the test cannot
        // hang on it.
        whenDialogOpens([&](QWidget *dialog) {
            auto *editor = qobject_cast<PhotoEditor *>(dialog);
            if (!editor) {
                dialog->close();
                return;
            }
            editor->findChild<QAction *>(QStringLiteral("actFlipH"))->trigger();
            editor->findChild<QAction *>(QStringLiteral("actBrightUp"))->trigger();
            // Read before the window ends, while the newest version's file is still known.
            newest = readFile(editor->editedImage().fileName());
            // Cancel asks before the edits go.
            if (!save)
                answerMessageBox(QMessageBox::Discard);
            // Save writes the newest version over the photo; Cancel, answered with Discard, throws
            // the edits away.
            editor->findChild<QAction *>(QLatin1String(save ? "actSave" : "actCancel"))->trigger();
        });
        QStringList updated;
        // editImage is called as the main window calls it, with no parent; the callback collects
        // every path reported to it.
        editImage(nullptr, path, [&](const QString &imageName) { updated << imageName; });

        // The caller hears about the path exactly once, both after Save and after Cancel.
        QCOMPARE(updated, QStringList{ path });
        QVERIFY(!newest.isEmpty());
        // The backup takes the photo's name with "_bak" before the extension, so "beach.jpg" gives
        // "beach_bak.jpg".
        const QString backup = m_photos + QStringLiteral("beach_bak.jpg");
        if (save) {
            QCOMPARE(readFile(path), newest);
            QCOMPARE(readFile(backup), before);
        } else {
            QCOMPARE(readFile(path), before);
            QVERIFY(!QFileInfo::exists(backup));
        }
    }

    void editImageRefusesAnUnreadablePhoto()
    {
        // The file is never written, so opening it must fail.
        const QString path = m_photos + QStringLiteral("missing.jpg");
        QString message;
        answerMessageBox(QMessageBox::Ok, &message);
        bool called = false;
        editImage(nullptr, path, [&](const QString &) { called = true; });
        // A photo that cannot be read never reaches the caller's callback, and the report names
        // the file.
        QVERIFY(!called);
        QVERIFY2(message.contains(QStringLiteral("missing.jpg")), qPrintable(message));
    }

    // Submit applies the number in the field, also when it was typed after the last preview.
    void blackWhiteSubmitAppliesTheFieldsNumber()
    {
        const QImage picture = pattern(120, 80);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        QSignalSpy previews(&editor, &PhotoEditor::blackWhitePreviewed);
        action("actBlackwhite")->trigger();
        // Waits for the first preview, which shows the opening value.
        QTRY_COMPARE_WITH_TIMEOUT(previews.count(), 1, 3000);
        auto *field = control<QLineEdit>("edtThreadhold");
        // The new number is submitted at once, before any preview of it could run.
        field->setText(QStringLiteral("40"));
        control<QToolButton>("btnSubmitBW")->click();
        // Still one preview, yet the step uses 40, so Apply reads the field and not the last
        // preview.
        QCOMPARE(previews.count(), 1);
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 1);
        QCOMPARE(readImage(editor.editedImage().fileName()), ImageOps::threshold(picture, 40));
    }

    // The keys people expect: Ctrl+Z undoes, F5 reloads (after asking), Ctrl+S saves and closes.
    void editorKeys()
    {
        const QImage picture = pattern(60, 40);
        const QString path = writePhoto(QStringLiteral("photo.png"), picture);
        PhotoEditor &editor = open({ path });
        action("actFlipH")->trigger();
        action("actBrightUp")->trigger();
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 2);

        // Ctrl+Z removes one of the two steps.
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 1);

        // Reload asks first, so Yes is set before F5; afterwards nothing is left to undo and the
        // original pixels are back.
        answerMessageBox(QMessageBox::Yes);
        QTest::keyClick(&editor, Qt::Key_F5);
        QVERIFY(!action("actUndo")->isEnabled());
        QCOMPARE(editor.imageView()->image().convertToFormat(QImage::Format_RGB32), picture);

        action("actFlipV")->trigger();
        // The question took the focus; shortcuts need the editor active again.
        editor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&editor));
        // The bytes of the newest version, which Ctrl+S must write over the photo.
        const QByteArray newest = readFile(editor.editedImage().fileName());
        QTest::keyClick(&editor, Qt::Key_S, Qt::ControlModifier);
        // Ctrl+S saves and closes the window as accepted.
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        QCOMPARE(readFile(path), newest);
    }

    // Esc ends an open operation wherever the focus is, the threshold field included;
    // with none open it closes the window like Cancel.
    void escapeEndsTheOperationThenTheWindow()
    {
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(120, 80)) });
        action("actBlackwhite")->trigger();
        auto *field = control<QLineEdit>("edtThreadhold");
        // Typing goes to the threshold at once.
        QCOMPARE(editor.focusWidget(), static_cast<QWidget *>(field));
        // Esc in the threshold field ends black and white without a step and leaves the window
        // open.
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(int(editor.opeState()), int(NoTool));
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 0);

        action("actCrop")->trigger();
        QTest::keyClick(editor.imageView(), Qt::Key_Escape);
        QCOMPARE(int(editor.opeState()), int(NoTool));
        QVERIFY(editor.isVisible());

        // Esc held down to end a crop repeats its press: it ends the crop, not the window.
        action("actCrop")->trigger();
        // One press followed by two auto-repeat presses, then a single release: the repeated
        // presses must not reach the window once the crop has ended.
        for (bool repeat : { false, true, true }) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), repeat);
            QApplication::sendEvent(editor.imageView(), &press);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor.imageView(), &release);
        QCOMPARE(int(editor.opeState()), int(NoTool));
        QVERIFY(editor.isVisible());

        // Without edits there is nothing to ask about.
        QTest::keyClick(editor.imageView(), Qt::Key_Escape);
        // No answer was prepared, because with no edits the window closes at once, as rejected.
        QVERIFY(!editor.isVisible());
        QCOMPARE(editor.result(), int(QDialog::Rejected));
    }

    // Cancel, Esc and the close box ask before edits are thrown away.
    void closingWithEditsAsks_data()
    {
        // Each row gives the answer to the question, the way of leaving, whether the window stays
        // open, and whether the photo file changes.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<bool>("written");
        // The names yes, no and cancel stand for the buttons Save, Discard and Cancel of the
        // question.
        const int yes = QMessageBox::Save, no = QMessageBox::Discard, cancel = QMessageBox::Cancel;
        QTest::newRow("Cancel, answer Cancel: stays") << cancel << QStringLiteral("cancel") << true << false;
        QTest::newRow("close box, answer Cancel: stays") << cancel << QStringLiteral("close") << true << false;
        QTest::newRow("close box, answer Don't Save: closes, file kept")
            << no << QStringLiteral("close") << false << false;
        QTest::newRow("Esc, answer Save: saves and closes") << yes << QStringLiteral("escape") << false << true;
        QTest::newRow("Cancel, answer Save: saves and closes") << yes << QStringLiteral("cancel") << false << true;
    }

    void closingWithEditsAsks()
    {
        QFETCH(int, answer);
        QFETCH(QString, how);
        QFETCH(bool, staysOpen);
        QFETCH(bool, written);
        const QString path = writePhoto(QStringLiteral("photo.png"), pattern(60, 40));
        const QByteArray before = readFile(path);
        PhotoEditor &editor = open({ path });
        // One step, so there is an edit to ask about.
        action("actFlipH")->trigger();

        QString question;
        answerMessageBox(QMessageBox::StandardButton(answer), &question);
        // how chooses the Cancel command, the close box through close(), or Esc on the view.
        if (how == QLatin1String("cancel"))
            action("actCancel")->trigger();
        else if (how == QLatin1String("close"))
            editor.close();
        else
            QTest::keyClick(editor.imageView(), Qt::Key_Escape);

        // The question names the photo in quotes, by the name shown in the title.
        QVERIFY2(question.contains(QStringLiteral("\"photo\"")), qPrintable(question));
        QCOMPARE(editor.isVisible(), staysOpen);
        // The file changes only when the answer was Save.
        QCOMPARE(readFile(path) != before, written);
        // Saved on the way out counts as saved for whoever opened the editor.
        if (!staysOpen)
            QCOMPARE(editor.result(), int(written ? QDialog::Accepted : QDialog::Rejected));
    }

    void fitWholeShowsTheWholePhoto()
    {
        // The photo is 3000 x 1000, far wider than the view, so its width limits the fit.
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(3000, 1000)) });
        ImageView *view = editor.imageView();
        action("actFitWhole")->trigger();
        // The size on screen is the image's pixels x zoom / 100.
        const double shownWidth = view->image().width() * view->zoom() / 100;
        const double shownHeight = view->image().height() * view->zoom() / 100;
        // Half a pixel of slack for rounding, and the width must fill the view to within a pixel
        // and a half.
        QVERIFY(shownWidth <= view->viewport()->width() + 0.5);
        QVERIFY(shownHeight <= view->viewport()->height() + 0.5);
        QVERIFY(qAbs(shownWidth - view->viewport()->width()) < 1.5);
        // The label shows the zoom cut to a whole number.
        QCOMPARE(control<QLabel>("lblZoom")->text(), QStringLiteral("%1%").arg(int(view->zoom())));
    }

    // The crop preset: the largest box of the phone screen's shape, centred; cropping keeps that shape.
    void cropToThePhonesShape()
    {
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(400, 300)) });
        // A portrait screen of 1080 x 2400; the preset button appears only while cropping.
        editor.setPhoneScreen(QSize(1080, 2400));
        action("actCrop")->trigger();
        auto *preset = control<QToolButton>("btnPhoneShape");
        QVERIFY(preset->isVisible());
        preset->click();
        // 300 high: 300 × 1080 / 2400 = 135 wide, centred at (400 - 135) / 2 = 132.
        QCOMPARE(shape().first, QPoint(132, 0));
        // The corners are inclusive: 132 to 266 is 135 pixels, while the width field shows 266 -
        // 132 = 134.
        QCOMPARE(shape().second, QPoint(132 + 134, 299));
        QVERIFY(control<QToolButton>("btnSubmitOpe")->isEnabled());
        QCOMPARE(control<QLineEdit>("edtWidth")->text(), QStringLiteral("134"));
        control<QToolButton>("btnSubmitOpe")->click();
        // The crop keeps the phone's shape exactly: 135 x 300 is in the same ratio as 1080 x 2400.
        QCOMPARE(editor.imageView()->image().size(), QSize(135, 300));

        action("actRotate")->trigger();
        // Straighten hides the crop preset; Esc then ends straightening so the test leaves no
        // operation open.
        QVERIFY(!preset->isVisible());
        QTest::keyClick(editor.imageView(), Qt::Key_Escape);
    }

    // On a 1024 x 700 screen the whole window fits, whatever edit is open:
    // Save and Cancel, and the open edit's Apply and Cancel, are on screen.
    void fitsASmallScreen_data()
    {
        // command is the operation to open, or empty for none; buttons are the controls that must
        // be fully inside the window.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("buttons");
        const QStringList window = { "btnSave", "btnCancel", "btnUndo", "btnRedo" };
        QTest::newRow("no edit open") << QString() << window;
        QTest::newRow("crop") << "actCrop" << QStringList{ "btnSubmitOpe", "btnCancelOpe", "btnPhoneShape" };
        QTest::newRow("straighten") << "actRotate" << QStringList{ "btnSubmitOpe", "btnCancelOpe", "chkCropCorners" };
        QTest::newRow("clear area") << "actClearColor" << QStringList{ "btnSubmitOpe", "btnCancelOpe" };
        QTest::newRow("black and white") << "actBlackwhite" << QStringList{ "btnSubmitBW", "btnCancelBW" };
    }

    void fitsASmallScreen()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, buttons);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(400, 300)) });
        const QSize screen(1024, 700);
        // The smallest size the window allows must fit on 1024 x 700.
        const QSize least = editor.minimumSizeHint().expandedTo(editor.minimumSize());
        QVERIFY2(least.width() <= screen.width() && least.height() <= screen.height(),
            qPrintable(QStringLiteral("%1 x %2").arg(least.width()).arg(least.height())));
        // The frame and the title bar take some of the screen.
        editor.resize(screen - QSize(10, 40));
        // Opening the operation comes after the resize, so a window that grew for its bar would
        // fail the size check below.
        if (!command.isEmpty())
            editor.findChild<QAction *>(command)->trigger();
        // QTRY_COMPARE waits, because the window system applies the resize later.
        QTRY_COMPARE(editor.size(), screen - QSize(10, 40));
        for (const QString &name : buttons) {
            auto *button = editor.findChild<QWidget *>(name);
            QVERIFY2(button, qPrintable(name));
            QTRY_VERIFY2(button->isVisible(), qPrintable(name));
            // The button's rectangle in the editor's coordinates must lie wholly inside the
            // window.
            const QRect where(button->mapTo(&editor, QPoint(0, 0)), button->size());
            QVERIFY2(editor.rect().contains(where), qPrintable(name));
        }
    }

    // The bar of an edit shows what belongs to it, and nothing an earlier edit left.
    void positionBarShowsOnlyWhatBelongs()
    {
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(400, 300)) });
        ImageView *view = editor.imageView();
        auto *height = control<QLineEdit>("edtHeight");
        auto *angle = control<QLabel>("lblAngle");

        // A line drawn upward leaves a negative height behind.
        action("actRotate")->trigger();
        // Straighten shows the angle but not the height field, and the angle stays empty until a
        // line is drawn.
        QVERIFY(!height->isVisible());
        QVERIFY(angle->isVisible());
        QVERIFY(angle->text().isEmpty());
        // A line from (20, 200) up to (300, 34), so its height is negative.
        drag(view->viewport(), onView(view, QPoint(20, 200)), onView(view, QPoint(300, 34)));
        QVERIFY(!angle->text().isEmpty());
        QTest::keyClick(view, Qt::Key_Escape);

        // Clear area shows the height field but neither the angle nor the corners option, and all
        // four fields are empty rather than holding the line's numbers.
        action("actClearColor")->trigger();
        QVERIFY(height->isVisible());
        QVERIFY(!angle->isVisible());
        QVERIFY(!control<QCheckBox>("chkCropCorners")->isVisible());
        for (const char *name : { "edtLeft", "edtTop", "edtWidth", "edtHeight" })
            QVERIFY2(control<QLineEdit>(name)->text().isEmpty(), name);
        // The area's fields move it, as a box's do.
        drag(view->viewport(), onView(view, QPoint(20, 30)), onView(view, QPoint(69, 59)));
        // 59 - 30 = 29, from the inclusive corners of the drag.
        QCOMPARE(height->text(), QStringLiteral("29"));
        typeInto(control<QLineEdit>("edtLeft"), QStringLiteral("100"));
        // A typed left moves the area and keeps its size of 50 x 30.
        QCOMPARE(clearArea()->selection(), QRect(100, 30, 50, 30));
        QTest::keyClick(view, Qt::Key_Escape);

        action("actRotate")->trigger();
        // The angle from the first line is gone when straightening opens again, and crop does not
        // show the area's height.
        QVERIFY(angle->text().isEmpty());
        QTest::keyClick(view, Qt::Key_Escape);
        action("actCrop")->trigger();
        QVERIFY(height->text().isEmpty());
    }

    // Enter applies the open edit from the photo or its bar; Enter in a
    // position field only takes the number typed.
    void enterApplies_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QSize>("size");
        // For crop, the drag from (30, 40) to (130, 90) covers 101 x 51 pixels.
        QTest::newRow("crop") << "actCrop" << QSize(101, 51);
        // For straighten, the expected size is the straightened area of 400 x 300 at the angle of
        // the same line.
        QTest::newRow("straighten") << "actRotate"
                                    << ImageOps::straightenedArea(QSize(400, 300),
                                           ImageOps::rotationAngleFromLine(QPoint(30, 40), QPoint(130, 90)))
                                           .size();
        // Clear area and black and white keep the photo's size.
        QTest::newRow("clear area") << "actClearColor" << QSize(400, 300);
        QTest::newRow("black and white") << "actBlackwhite" << QSize(400, 300);
    }

    void enterApplies()
    {
        QFETCH(QString, command);
        QFETCH(QSize, size);
        const QImage picture = pattern(400, 300);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        ImageView *view = editor.imageView();
        action(command)->trigger();
        // Black and white opens with its threshold ready, so only the tools that need a drawing
        // are tested for Enter with nothing drawn.
        if (editor.opeState() != BlackWhiteTool) {
            // Nothing drawn yet: Enter has nothing to apply.
            const EditorTool opened = editor.opeState();
            // Return with nothing drawn leaves the operation open.
            QTest::keyClick(view, Qt::Key_Return);
            QCOMPARE(int(editor.opeState()), int(opened));
            drag(view->viewport(), onView(view, QPoint(30, 40)), onView(view, QPoint(130, 90)));
            // Enter in a position field only takes the number: typing 40, which is the drawn top,
            // keeps the operation open and writes no step.
            if (editor.opeState() != StraightenTool)
                typeInto(control<QLineEdit>("edtTop"), QStringLiteral("40"));
            QVERIFY(editor.opeState() != NoTool);
            QCOMPARE(editor.imageAdjust().totalUndoCount(), 0);
            // The focus goes back to the photo, so the Enter below comes from the view.
            view->setFocus();
        }
        // Key_Enter is the keypad key, while Return was used above, so both keys must apply. The
        // key goes to the focus widget, which is the threshold field for black and white.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view, Qt::Key_Enter);
        QCOMPARE(int(editor.opeState()), int(NoTool));
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 1);
        QCOMPARE(view->image().size(), size);
        QVERIFY(editor.isVisible());
    }

    // Redo stands beside Undo, in the Edit menu, under the keys people know.
    void redoBesideUndo_data()
    {
        // Both usual keys for Redo are tested, one row each.
        QTest::addColumn<QKeySequence>("redoKey");
        QTest::newRow("Ctrl+Shift+Z") << QKeySequence(QStringLiteral("Ctrl+Shift+Z"));
        QTest::newRow("Ctrl+Y") << QKeySequence(QStringLiteral("Ctrl+Y"));
    }

    void redoBesideUndo()
    {
        QFETCH(QKeySequence, redoKey);
        const QImage picture = pattern(60, 40);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), picture) });
        const QStringList editMenu = actionNames(control<QMenu>("mniEdit")->actions());
        // Undo and Redo are the first two entries of the Edit menu, and on the tool bar Redo
        // stands right after Undo.
        QCOMPARE(editMenu.mid(0, 2), QStringList({ "actUndo", "actRedo" }));
        const QStringList toolBar = actionNames(control<QToolBar>("tlbEdit")->actions());
        QCOMPARE(toolBar.indexOf(QStringLiteral("actRedo")), toolBar.indexOf(QStringLiteral("actUndo")) + 1);
        QVERIFY(!action("actRedo")->isEnabled());

        action("actFlipH")->trigger();
        // The flipped image, to compare with after Redo.
        const QImage flipped = editor.imageView()->image();
        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor.imageView()->image().convertToFormat(QImage::Format_RGB32), picture);
        QVERIFY(action("actRedo")->isEnabled());
        // Undoing the only step also turns Save off again.
        QVERIFY(action("actSave")->isEnabled() == false);

        // Redo brings the same pixels back and one step, and turns Save on again.
        QTest::keySequence(&editor, redoKey);
        QCOMPARE(editor.imageView()->image(), flipped);
        QCOMPARE(editor.imageAdjust().totalUndoCount(), 1);
        QVERIFY(!action("actRedo")->isEnabled());
        QVERIFY(action("actSave")->isEnabled());

        // A new edit after an undo leaves nothing to redo.
        action("actUndo")->trigger();
        // A new step after an Undo leaves nothing to redo.
        action("actGrayScale")->trigger();
        QVERIFY(!action("actRedo")->isEnabled());
    }

    // A photo opens at its print size when that fits the view, and whole when it does not.
    void opensWholeOrAtPrintSize_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whole");
        // A small photo opens at 100%; a wide one and a tall one open fitted.
        QTest::newRow("small") << QSize(200, 100) << false;
        QTest::newRow("wide") << QSize(3000, 1000) << true;
        QTest::newRow("tall") << QSize(600, 2400) << true;
    }
    void opensWholeOrAtPrintSize()
    {
        QFETCH(QSize, size);
        QFETCH(bool, whole);
        PhotoEditor &editor =
            open({ writePhoto(QStringLiteral("photo.png"), pattern(size.width(), size.height(), 96)) });
        ImageView *view = editor.imageView();
        // The shown size is the image's pixels x zoom / 100, and it must never be larger than the
        // view beyond half a pixel.
        const QSizeF shown = QSizeF(view->image().size()) * view->zoom() / 100;
        const QSize room = view->viewport()->size();
        QVERIFY(shown.width() <= room.width() + 0.5 && shown.height() <= room.height() + 0.5);
        // Fitted means one side fills the view to within a pixel and a half.
        if (whole)
            QVERIFY(qAbs(shown.width() - room.width()) < 1.5 || qAbs(shown.height() - room.height()) < 1.5);
        else
            QCOMPARE(control<QLabel>("lblZoom")->text(), QStringLiteral("100%"));
    }

    // The window takes its size after it is shown (the window manager
    // maximises it): the photo is then fitted to the view's new size,
    // whole and from its left edge, until the user zooms.
    void opensWholeInTheWindowsLaterSize()
    {
        // The window is set up by hand rather than with open(), because this test needs a first
        // size of 700 x 500.
        m_editor = std::make_unique<PhotoEditor>();
        QVERIFY(m_editor->loadImage({ writePhoto(QStringLiteral("photo.png"), pattern(4000, 3000, 96)) }));
        m_editor->setWindowState(Qt::WindowNoState);
        m_editor->resize(700, 500);
        m_editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
        ImageView *view = m_editor->imageView();
        // Whole means the photo fits, fills the view along one side, and is scrolled to its left
        // edge.
        const auto whole = [view] {
            const QSizeF shown = QSizeF(view->image().size()) * view->zoom() / 100;
            const QSize room = view->viewport()->size();
            return shown.width() <= room.width() + 0.5 && shown.height() <= room.height() + 0.5
                && (qAbs(shown.width() - room.width()) < 1.5 || qAbs(shown.height() - room.height()) < 1.5)
                && view->horizontalScrollBar()->value() == view->horizontalScrollBar()->minimum();
        };
        QVERIFY(whole());
        const double small = view->zoom();
        // A larger size given after the window is shown, as the window manager's maximising would
        // give it; the photo must then be fitted again at a larger zoom.
        m_editor->resize(1014, 660);
        QTRY_COMPARE(m_editor->size(), QSize(1014, 660));
        QTRY_VERIFY(whole());
        QVERIFY(view->zoom() > small);
        // 1e-9 keeps a zoom such as 49.9999999 from being cut down to 49.
        QCOMPARE(control<QLabel>("lblZoom")->text(), QStringLiteral("%1%").arg(int(view->zoom() + 1e-9)));

        // A zoom of the user's own stays as chosen.
        action("actZoomin")->trigger();
        const double chosen = view->zoom();
        m_editor->resize(800, 600);
        QTRY_COMPARE(m_editor->size(), QSize(800, 600));
        QCOMPARE(view->zoom(), chosen);
    }

    // The tools whose pictures alone do not say what they do carry their
    // names, and with them the edit bar still fits a 1024-pixel screen.
    void toolButtonsCarryTheirNames()
    {
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(400, 300)) });
        editor.resize(1014, 660);
        QTRY_COMPARE(editor.size(), QSize(1014, 660));
        // The Rotate command carries the name "Straighten".
        QCOMPARE(action("actRotate")->text(), QStringLiteral("Straighten"));
        const char *named[] = { "btnAutoSharp", "btnContrastUp", "btnContrastDown", "btnBrightUp", "btnBrightDown",
            "btnGrayScale", "btnBlackwhite", "btnClearColor", "btnRotate", "btnCrop", "btnSave", "btnCancel" };
        for (const char *name : named) {
            auto *button = control<QToolButton>(name);
            QVERIFY2(button, name);
            // Each of these buttons shows its text next to its picture, and that text is not
            // empty.
            QVERIFY2(button->toolButtonStyle() != Qt::ToolButtonIconOnly, name);
            QVERIFY2(!button->defaultAction()->iconText().isEmpty(), name);
            // Wide enough for its text: not cut to an icon.
            QVERIFY2(button->width() > button->iconSize().width()
                        + button->fontMetrics().horizontalAdvance(button->defaultAction()->iconText()) / 2,
                name);
        }
        auto *bar = control<QToolBar>("tlbEdit");
        // Every button of the bar is shown and lies inside the bar at 1014 pixels wide, so none is
        // pushed out of it.
        for (QAction *action : bar->actions()) {
            QWidget *button = bar->widgetForAction(action);
            if (action->isSeparator() || !button)
                continue;
            QTRY_VERIFY2(button->isVisible(), qPrintable(action->objectName()));
            QVERIFY2(bar->rect().contains(QRect(button->mapTo(bar, QPoint(0, 0)), button->size())),
                qPrintable(action->objectName()));
        }
    }

    // After an edit that changes the photo's size the whole photo is in view again.
    void viewFitsAfterATurn_data()
    {
        QTest::addColumn<QString>("command");
        // Each row checks one command: a quarter turn, or the undo of a quarter turn.
        QTest::newRow("quarter turn") << "actRotate90_1";
        QTest::newRow("undo of the turn") << "actUndo";
    }

    void viewFitsAfterATurn()
    {
        QFETCH(QString, command);
        PhotoEditor &editor = open({ writePhoto(QStringLiteral("photo.png"), pattern(3000, 1000, 96)) });
        ImageView *view = editor.imageView();
        // For the undo row the turn is made first, so there is a turn to undo.
        if (command == QLatin1String("actUndo"))
            action("actRotate90_1")->trigger();
        // Original size stops the view fitting the photo, so a fit afterwards can only come from
        // the command itself.
        action("actOriginalSize")->trigger();
        action(command)->trigger();
        const double shownWidth = view->image().width() * view->zoom() / 100;
        const double shownHeight = view->image().height() * view->zoom() / 100;
        QVERIFY(shownWidth <= view->viewport()->width() + 0.5);
        QVERIFY(shownHeight <= view->viewport()->height() + 0.5);
        QVERIFY(
            qAbs(shownWidth - view->viewport()->width()) < 1.5 || qAbs(shownHeight - view->viewport()->height()) < 1.5);
    }

    // Every line of the window's language file reaches a control.
    void languageFileNamesExistingControls()
    {
        open({ writePhoto(QStringLiteral("photo.png"), pattern(30, 20)) });
        bool ok = false;
        // Reads the window's language file from the source tree; ok reports whether it could be
        // read.
        const QStringList lines =
            readLanguageFileLines(QStringLiteral(QUILLORA_TESTS_SOURCE "../data/Language/uFrmEditImage.lng"), &ok);
        QVERIFY(ok);
        int checked = 0;
        for (const QString &line : lines) {
            // Lines starting with ";" and lines without "=" name no control and are skipped.
            if (line.startsWith(QLatin1Char(';')) || !line.contains(QLatin1Char('=')))
                continue;
            // The control's name is the text before the first ".", and each name must match an
            // object inside the editor.
            const QString component = line.section(QLatin1Char('.'), 0, 0);
            QVERIFY2(m_editor->findChild<QObject *>(component), qPrintable(line));
            ++checked;
        }
        // More than 50 lines checked, so the loop did not pass because it read almost nothing.
        QVERIFY(checked > 50);
        // The window was translated when shown, and kept the photo's name as its caption.
        QCOMPARE(action("actRotate90_1")->toolTip(), QStringLiteral("90 degrees clockwise"));
        QCOMPARE(m_editor->windowTitle(), QStringLiteral("photo"));
    }
};

QUILLORA_TEST_CLASS(TestPhotoEditor)
#include "tst_photoeditor.moc"
