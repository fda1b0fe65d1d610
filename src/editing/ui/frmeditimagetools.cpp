// The window's side of the interactive edits: it opens one tool at a time
// on the image view, shows the tool's bar, runs the tool's engine calls
// between its busy marks and ends the edit on Submit or Cancel.
#include "editing/ui/frmeditimage.h"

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

// Wires up and drives the window's interactive edits: three drawing tools that share one position
// bar, and a parameter bar with a preview tool for each live-preview edit. At most one tool is
// open at a time, held in m_openTool. openTool sets it before changing the operation state, so
// that updateControls sees it, and closeTool clears it before resetting the state. A tool's
// signals are acted on only while that tool is the open one. Apply, preview and discard all go
// through runEdit, so none of them starts while m_busy is set. createTools must run before any
// tool is opened, because it fills the tables that openDrawingTool and openLivePreview search.
void TfrmEditImage::createTools()
{
    m_straightenTool = new TStraightenLineTool(this);
    m_cropTool = new TCropBoxTool(this);
    m_clearAreaTool = new TClearAreaTool(this);
    // Each row ties a tool to the command that opens it, the operation state it sets and the hint
    // panel shown while it is open; openDrawingTool finds the open row by comparing tool pointers.
    m_drawingTools = { { m_straightenTool, actRotate, osRotate, pnlRotateHint },
        { m_cropTool, actCrop, osCrop, pnlCropHint }, { m_clearAreaTool, actClearColor, osClearColor, pnlClearHint } };

    pnlPosition = new TPositionBar(this);
    // A typed coordinate moves the open shape through PositionEditExit; the bar's buttons lead to
    // the same handlers as the Enter and Esc keys.
    connect(pnlPosition, &TPositionBar::fieldEdited, this, &TfrmEditImage::PositionEditExit);
    connect(pnlPosition, &TPositionBar::submitClicked, this, &TfrmEditImage::btnSubmitOpeClick);
    connect(pnlPosition, &TPositionBar::cancelClicked, this, &TfrmEditImage::btnCancelOpeClick);
    connect(pnlPosition, &TPositionBar::phoneShapeClicked, this, &TfrmEditImage::cropToPhoneShape);
    for (const DrawingTool &entry : m_drawingTools) {
        TEditTool *tool = entry.tool;
        // The lambda keeps a reference to the row, so m_drawingTools must keep its elements in
        // place from here on.
        connect(entry.action, &QAction::triggered, this, [this, &entry] { openDrawing(entry); });
        // What the tool reports counts only while it is the open edit.
        connect(tool, &TEditTool::canSubmitChanged, this, [this, tool](bool canSubmit) {
            if (tool != m_openTool)
                return;
            // Submit stays off while an edit runs, even when the tool has a shape; updateControls
            // sets it again from canSubmit once the edit ends.
            pnlPosition->submitButton()->setEnabled(canSubmit && !m_busy);
            // Something drawn: the hint has done its work.
            if (canSubmit)
                hideHints();
        });
        connect(tool, &TEditTool::cornersPicked, this, [this, tool](const QPoint &p1, const QPoint &p2) {
            if (tool == m_openTool)
                pnlPosition->showCorners(p1, p2);
        });
        connect(tool, &TEditTool::cornersDropped, this, [this, tool] {
            if (tool == m_openTool)
                pnlPosition->clearFields();
        });
        connect(tool, &TEditTool::submitRequested, this, [this, tool] {
            if (tool == m_openTool)
                btnSubmitOpeClick();
        });
        connect(tool, &TEditTool::cancelRequested, this, [this, tool] {
            // A cancel request that arrives while busy is dropped here, whereas a submit request
            // reaches btnSubmitOpeClick, which checks m_busy itself.
            if (tool == m_openTool && !m_busy)
                btnCancelOpeClick();
        });
    }

    for (LivePreview &entry : m_livePreviews) {
        // The bar and the tool are built from the same catalogue entry; the tool starts with the
        // bar's value, so the first preview uses what the bar shows.
        entry.bar = new TParameterBar(*entry.edit, this);
        entry.tool = new TLivePreviewTool(*entry.edit, this);
        entry.tool->setValue(entry.bar->value());
        // The lambdas keep this pointer to the list element, so m_livePreviews must not move its
        // elements after this loop.
        LivePreview *preview = &entry;
        connect(entry.action, &QAction::triggered, this, [this, preview] { openPreview(*preview); });
        // Each value change goes straight to the tool, which emits previewDue when a preview is to
        // run; runPreview does the work.
        connect(entry.bar, &TParameterBar::valueChanged, entry.tool, &TLivePreviewTool::setValue);
        connect(entry.bar, &TParameterBar::submitClicked, this, [this, preview] { submitPreview(*preview); });
        connect(entry.bar, &TParameterBar::cancelClicked, this, [this, preview] { cancelPreview(*preview); });
        connect(entry.tool, &TLivePreviewTool::previewDue, this,
            [this, preview](int value) { runPreview(*preview, value); });
        connect(entry.tool, &TEditTool::cancelRequested, this, [this, preview] { cancelPreview(*preview); });
    }
}

void TfrmEditImage::showHint(QLabel *panel)
{
    // The panel is sized to its text and put at its parent's top-left corner; raising it keeps it
    // above its sibling widgets.
    panel->adjustSize();
    panel->move(0, 0);
    panel->show();
    panel->raise();
}

void TfrmEditImage::hideHints()
{
    // All three hints are hidden, whichever one was shown.
    for (QLabel *panel : { pnlRotateHint, pnlCropHint, pnlClearHint })
        panel->hide();
}

void TfrmEditImage::openTool(TEditTool *tool, TOperateState state)
{
    // m_openTool must be set before setOpeState, because setOpeState calls updateControls, which
    // looks the open tool up to decide which bar to show.
    m_openTool = tool;
    ievImage->setTool(tool);
    setOpeState(state);
}

void TfrmEditImage::closeTool()
{
    if (m_openTool) {
        // The tool drops its shape before it leaves the view, so the next time it opens it starts
        // empty.
        m_openTool->clearDrawing();
        ievImage->setTool(nullptr);
        m_openTool = nullptr;
    }
    hideHints();
    // By this point m_openTool is null, so the updateControls call made by setOpeState hides every
    // edit bar.
    if (FOpeState != osNone)
        setOpeState(osNone);
}

void TfrmEditImage::cancelOpenEdit()
{
    // A live preview is checked first. With nothing open, neither branch runs and the call does
    // nothing.
    if (LivePreview *preview = openLivePreview())
        cancelPreview(*preview);
    else if (openDrawingTool())
        btnCancelOpeClick();
}

void TfrmEditImage::submitOpenEdit()
{
    if (LivePreview *preview = openLivePreview())
        submitPreview(*preview);
    else if (const DrawingTool *drawing = openDrawingTool(); drawing && drawing->tool->canSubmit())
        btnSubmitOpeClick();
}

const TfrmEditImage::DrawingTool *TfrmEditImage::openDrawingTool() const
{
    for (const DrawingTool &entry : m_drawingTools) {
        if (m_openTool && entry.tool == m_openTool)
            return &entry;
    }
    // Null when nothing is open or when the open tool is a live preview.
    return nullptr;
}

TfrmEditImage::LivePreview *TfrmEditImage::openLivePreview()
{
    for (LivePreview &entry : m_livePreviews) {
        if (m_openTool && entry.tool == m_openTool)
            return &entry;
    }
    return nullptr;
}

void TfrmEditImage::openDrawing(const DrawingTool &entry)
{
    // Only one operation at a time, and none while an edit runs.
    if (FOpeState != osNone || m_busy)
        return;
    // The shape drawn next is the operation's only one; the bar shows what
    // belongs to it, and nothing of an earlier edit.
    entry.tool->clearDrawing();
    // The straighten tool draws a line; crop and clear draw a box.
    pnlPosition->setMode(entry.tool == m_straightenTool ? TPositionBar::Line : TPositionBar::Box);
    showHint(entry.hint);
    openTool(entry.tool, entry.state);
}

void TfrmEditImage::cropToPhoneShape()
{
    // Fitting works only for the crop tool, on a loaded photo, and not while an edit runs.
    if (m_openTool != m_cropTool || m_busy || !ievImage->hasImage())
        return;
    m_cropTool->fitScreenShape(m_phoneScreen);
}

void TfrmEditImage::PositionEditExit(QLineEdit *field, int n)
{
    // Only a shape moves; before one is drawn, and for an area, the fields change nothing.
    QPoint p1, p2;
    if (!m_openTool || !m_openTool->corners(&p1, &p2))
        return;
    // applyTyped changes the corner pair according to what was typed in field n; the tool then
    // takes both corners back.
    pnlPosition->applyTyped(field, n, &p1, &p2);
    m_openTool->setCorners(p1, p2);
}

void TfrmEditImage::btnSubmitOpeClick()
{
    const DrawingTool *drawing = openDrawingTool();
    if (m_busy || !drawing)
        return;
    // Without a shape or an area there is nothing to apply: the edit just ends.
    // After a failure the shape goes as on Cancel; the photo is as it was.
    if (drawing->tool->canSubmit()) {
        TEditTool *tool = drawing->tool;
        // The straighten tool is given the bar's current crops-corners setting before each apply.
        m_straightenTool->setCropsCorners(pnlPosition->cropsCorners());
        // The command's tool tip doubles as the status text shown while the edit runs.
        runEdit(drawing->action->toolTip(), [this, tool] { tool->apply(*FimageAdjust, *m_edited); });
    }
    // Reached after success, after a failure that runEdit has already reported, and when nothing
    // was drawn.
    closeTool();
}

void TfrmEditImage::btnCancelOpeClick()
{
    if (m_busy || !openDrawingTool())
        return;
    closeTool();
}

void TfrmEditImage::openPreview(LivePreview &entry)
{
    if (FOpeState != osNone || m_busy)
        return;
    entry.tool->setValue(entry.bar->value());
    // begin is called directly, outside runEdit and before the tool counts as open.
    entry.tool->begin(*FimageAdjust, *m_edited);
    // Every live-preview edit opens under the same osBlackWhite state.
    openTool(entry.tool, osBlackWhite);
}

void TfrmEditImage::runPreview(LivePreview &entry, int value)
{
    if (m_openTool != entry.tool)
        return;
    // A preview asked for while another edit runs is not lost: the tool is told to run it later.
    if (m_busy) {
        entry.tool->previewLater();
        return;
    }
    // The status text is the catalogue's prefix followed by the number currently in the bar's
    // field.
    const QString status = QString::fromUtf8(entry.edit->previewStatus) + entry.bar->field()->text();
    if (runEdit(status, [this, &entry] { entry.tool->preview(*FimageAdjust, *m_edited); }))
        Q_EMIT blackWhitePreviewed(value);
}

void TfrmEditImage::submitPreview(LivePreview &entry)
{
    if (m_busy || m_openTool != entry.tool)
        return;
    // Stopping the timer first keeps a queued preview from running after the apply.
    entry.tool->timer()->stop();
    if (!runEdit(entry.action->toolTip(), [this, &entry] { entry.tool->apply(*FimageAdjust, *m_edited); })) {
        // The newest version comes back; the frame opened for this edit closes.
        try {
            // The discard is best effort and its own error is dropped, since runEdit has already
            // reported the apply's failure.
            entry.tool->discard(*FimageAdjust, *m_edited);
        } catch (const QuilloraError &) { }
    }
    stbPanel0->clear();
    closeTool();
}

void TfrmEditImage::cancelPreview(LivePreview &entry)
{
    if (m_busy || m_openTool != entry.tool)
        return;
    entry.tool->timer()->stop();
    // If the discard fails, runEdit reports it, and the tool still closes below.
    runEdit(entry.action->toolTip(), [this, &entry] { entry.tool->discard(*FimageAdjust, *m_edited); });
    stbPanel0->clear();
    closeTool();
}
