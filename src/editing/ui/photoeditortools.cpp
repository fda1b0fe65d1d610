// The window's side of the interactive edits: it opens one tool at a time
// on the image view, shows the tool's bar, runs the tool's engine calls
// between its busy marks and ends the edit on Submit or Cancel.
#include "editing/ui/photoeditor.h"

#include "editing/ui/tools/clearareatool.h"
#include "editing/ui/tools/cropboxtool.h"
#include "editing/ui/tools/livepreviewtool.h"
#include "editing/ui/tools/parameterbar.h"
#include "editing/ui/tools/positionbar.h"
#include "editing/ui/tools/straightenlinetool.h"
#include "project/wallpapergeometry.h"
#include "util/error.h"
#include "widgets/imageview.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

void PhotoEditor::createTools()
{
    // Builds the three drawing tools, the position bar and each live preview's bar and tool, then
    // connects their signals to the window. The table below copies the command and hint panel
    // pointers as they are at this moment, so the actions and hint panels must already exist, and
    // m_livePreviews must already hold each entry's edit and action.
    m_straightenTool = new StraightenLineTool(this);
    m_cropTool = new CropBoxTool(this);
    m_clearAreaTool = new ClearAreaTool(this);
    m_drawingTools = { { m_straightenTool, m_straightenAction, StraightenTool, m_rotateHintPanel },
        { m_cropTool, m_cropAction, CropTool, m_cropHintPanel },
        { m_clearAreaTool, m_clearColorAction, ClearColorTool, m_clearHintPanel } };

    m_positionPanel = new PositionBar(this);
    connect(m_positionPanel, &PositionBar::fieldEdited, this, &PhotoEditor::positionEditExit);
    connect(m_positionPanel, &PositionBar::submitClicked, this, &PhotoEditor::applyTool);
    connect(m_positionPanel, &PositionBar::cancelClicked, this, &PhotoEditor::cancelTool);
    connect(m_positionPanel, &PositionBar::phoneShapeClicked, this, &PhotoEditor::cropToPhoneShape);
    for (const DrawingTool &entry : m_drawingTools) {
        EditTool *tool = entry.tool;
        // The lambda keeps a reference into m_drawingTools, so that vector must not be reassigned
        // or grow after this point.
        connect(entry.action, &QAction::triggered, this, [this, &entry] { openDrawing(entry); });
        // What the tool reports counts only while it is the open edit.
        connect(tool, &EditTool::canSubmitChanged, this, [this, tool](bool canSubmit) {
            // Every tool stays connected all the time, so each handler first checks that the
            // sender is the open edit. Reports from a closed tool are dropped.
            if (tool != m_openTool)
                return;
            // Submit stays off while an edit runs, even when the tool already has a shape to
            // apply.
            m_positionPanel->submitButton()->setEnabled(canSubmit && !m_busy);
            // Something drawn: the hint has done its work.
            if (canSubmit)
                hideHints();
        });
        connect(tool, &EditTool::cornersPicked, this, [this, tool](const QPoint &p1, const QPoint &p2) {
            if (tool == m_openTool)
                m_positionPanel->showCorners(p1, p2);
        });
        connect(tool, &EditTool::cornersDropped, this, [this, tool] {
            if (tool == m_openTool)
                m_positionPanel->clearFields();
        });
        connect(tool, &EditTool::submitRequested, this, [this, tool] {
            if (tool == m_openTool)
                applyTool();
        });
        connect(tool, &EditTool::cancelRequested, this, [this, tool] {
            // A cancel request that arrives while an edit runs is ignored, so the running engine
            // call is never cut short.
            if (tool == m_openTool && !m_busy)
                cancelTool();
        });
    }

    // Each entry's bar and tool are created here, and the lambdas keep a pointer to the entry in
    // m_livePreviews, so that vector must stay unchanged from now on.
    for (LivePreview &entry : m_livePreviews) {
        entry.bar = new ParameterBar(*entry.edit, this);
        entry.tool = new LivePreviewTool(*entry.edit, this);
        // The tool starts at the bar's value, so the first preview uses the value the bar shows.
        entry.tool->setValue(entry.bar->value());
        LivePreview *preview = &entry;
        connect(entry.action, &QAction::triggered, this, [this, preview] { openPreview(*preview); });
        connect(entry.bar, &ParameterBar::valueChanged, entry.tool, &LivePreviewTool::setValue);
        connect(entry.bar, &ParameterBar::submitClicked, this, [this, preview] { submitPreview(*preview); });
        connect(entry.bar, &ParameterBar::cancelClicked, this, [this, preview] { cancelPreview(*preview); });
        // The tool decides when a preview is due, and the window runs it through runPreview.
        connect(entry.tool, &LivePreviewTool::previewDue, this,
            [this, preview](int value) { runPreview(*preview, value); });
        connect(entry.tool, &EditTool::cancelRequested, this, [this, preview] { cancelPreview(*preview); });
    }
}

void PhotoEditor::showHint(QLabel *panel)
{
    // The panel is sized to its text and placed at the top-left corner of its parent, above its
    // sibling widgets.
    panel->adjustSize();
    panel->move(0, 0);
    panel->show();
    panel->raise();
}

void PhotoEditor::hideHints()
{
    for (QLabel *panel : { m_rotateHintPanel, m_cropHintPanel, m_clearHintPanel })
        panel->hide();
}

void PhotoEditor::openTool(EditTool *tool, EditorTool state)
{
    m_openTool = tool;
    m_imageView->setTool(tool);
    setOpeState(state);
}

void PhotoEditor::closeTool()
{
    // Safe to call when nothing is open. In that case it only hides the hints and, if needed,
    // resets the state to NoTool.
    if (m_openTool) {
        m_openTool->clearDrawing();
        m_imageView->setTool(nullptr);
        m_openTool = nullptr;
    }
    hideHints();
    if (m_tool != NoTool)
        setOpeState(NoTool);
}

void PhotoEditor::cancelOpenEdit()
{
    // A live preview is checked first. When no edit is open, nothing happens.
    if (LivePreview *preview = openLivePreview())
        cancelPreview(*preview);
    else if (openDrawingTool())
        cancelTool();
}

void PhotoEditor::submitOpenEdit()
{
    if (LivePreview *preview = openLivePreview())
        submitPreview(*preview);
    else if (const DrawingTool *drawing = openDrawingTool(); drawing && drawing->tool->canSubmit())
        applyTool();
}

const PhotoEditor::DrawingTool *PhotoEditor::openDrawingTool() const
{
    for (const DrawingTool &entry : m_drawingTools) {
        // The m_openTool check is needed: if no tool is open and an entry's tool were nullptr, the
        // two would still compare equal.
        if (m_openTool && entry.tool == m_openTool)
            return &entry;
    }
    return nullptr;
}

PhotoEditor::LivePreview *PhotoEditor::openLivePreview()
{
    for (LivePreview &entry : m_livePreviews) {
        if (m_openTool && entry.tool == m_openTool)
            return &entry;
    }
    return nullptr;
}

void PhotoEditor::openDrawing(const DrawingTool &entry)
{
    // A drawing edit opens only when the window is idle and no other edit is open. A second
    // command while one is open does nothing.
    if (m_tool != NoTool || m_busy)
        return;
    // The shape drawn next is the operation's only one; the bar shows what
    // belongs to it, and nothing of an earlier edit.
    entry.tool->clearDrawing();
    // The straighten tool takes a line, and every other drawing tool takes a box.
    m_positionPanel->setMode(entry.tool == m_straightenTool ? PositionBar::Line : PositionBar::Box);
    showHint(entry.hint);
    openTool(entry.tool, entry.state);
}

void PhotoEditor::cropToPhoneShape()
{
    // Does nothing unless crop is the open edit, the window is idle and the view shows an image.
    if (m_openTool != m_cropTool || m_busy || !m_imageView->hasImage())
        return;
    m_cropTool->fitScreenShape(m_phoneScreen);
}

void PhotoEditor::positionEditExit(QLineEdit *field, int n)
{
    // Only a shape moves; before one is drawn, and for an area, the fields change nothing.
    QPoint p1, p2;
    // corners() reports false when there is no shape to move. Typed values are then left unused.
    if (!m_openTool || !m_openTool->corners(&p1, &p2))
        return;
    m_positionPanel->applyTyped(field, n, &p1, &p2);
    m_openTool->setCorners(p1, p2);
}

void PhotoEditor::applyTool()
{
    const DrawingTool *drawing = openDrawingTool();
    // Does nothing while busy, or when the open edit is a live preview rather than a drawing.
    if (m_busy || !drawing)
        return;
    // Without a shape or an area there is nothing to apply: the edit just ends.
    // After a failure the shape goes as on Cancel; the photo is as it was.
    if (drawing->tool->canSubmit()) {
        EditTool *tool = drawing->tool;
        // The bar's crop-corners choice is passed to the straighten tool before any drawing edit
        // runs, whichever tool is open.
        m_straightenTool->setCropsCorners(m_positionPanel->cropsCorners());
        // runEdit's result is not checked here: closeTool runs after a success and after a failure
        // alike.
        runEdit(drawing->action->toolTip(), [this, tool] { tool->apply(*m_imageAdjust, *m_edited); });
    }
    closeTool();
}

void PhotoEditor::cancelTool()
{
    if (m_busy || !openDrawingTool())
        return;
    closeTool();
}

void PhotoEditor::openPreview(LivePreview &entry)
{
    if (m_tool != NoTool || m_busy)
        return;
    entry.tool->setValue(entry.bar->value());
    entry.tool->begin(*m_imageAdjust, *m_edited);
    openTool(entry.tool, BlackWhiteTool);
}

void PhotoEditor::runPreview(LivePreview &entry, int value)
{
    if (m_openTool != entry.tool)
        return;
    // While an edit runs, the value is not dropped: the tool is asked to run the preview later.
    if (m_busy) {
        entry.tool->previewLater();
        return;
    }
    // The status is the edit's previewStatus text followed by what the bar's field shows. The
    // signal fires only when the preview succeeded.
    const QString status = QString::fromUtf8(entry.edit->previewStatus) + entry.bar->field()->text();
    if (runEdit(status, [this, &entry] { entry.tool->preview(*m_imageAdjust, *m_edited); }))
        Q_EMIT blackWhitePreviewed(value);
}

void PhotoEditor::submitPreview(LivePreview &entry)
{
    if (m_busy || m_openTool != entry.tool)
        return;
    // Stopping the timer keeps a pending preview from firing after the edit has been applied.
    entry.tool->timer()->stop();
    if (!runEdit(entry.action->toolTip(), [this, &entry] { entry.tool->apply(*m_imageAdjust, *m_edited); })) {
        // The newest version comes back; the frame opened for this edit closes.
        try {
            entry.tool->discard(*m_imageAdjust, *m_edited);
        } catch (const QuilloraError &) { }
    }
    m_statusZoomLabel->clear();
    closeTool();
}

void PhotoEditor::cancelPreview(LivePreview &entry)
{
    if (m_busy || m_openTool != entry.tool)
        return;
    entry.tool->timer()->stop();
    // The discard runs as an edit, so a failure is reported. The tool closes either way.
    runEdit(entry.action->toolTip(), [this, &entry] { entry.tool->discard(*m_imageAdjust, *m_edited); });
    m_statusZoomLabel->clear();
    closeTool();
}
