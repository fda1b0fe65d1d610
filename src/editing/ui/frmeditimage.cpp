/*
 * Runs the photo editor dialog: it builds its commands, menus, tool bars and layout, shows one
 * photo at a time from a pages strip, and sends each edit to the TImageAdjust engine. The
 * constructor wires the engine's work runner to runOffThread, so each engine call made inside
 * runEdit runs on a one-thread pool while a nested event loop keeps the window painting. FOpeState
 * (the open interactive edit) and m_busy (an edit running) are the shared state: the command
 * handlers check them, and UpdateControls and updateEditCommands turn them into enabled and
 * visible controls. Save writes every edited page through the engine and accepts the dialog;
 * EditImage runs the whole dialog modally and reports the file each photo ended up in.
 */
#include "editing/ui/frmeditimage.h"

#include "editing/ui/tools/cropboxtool.h"
#include "editing/ui/tools/livepreviewtool.h"
#include "editing/ui/tools/parameterbar.h"
#include "editing/ui/tools/positionbar.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/ui/formtranslator.h"
#include "project/wallpapergeometry.h"
#include "util/error.h"
#include "util/imageio.h"
#include "util/paths.h"
#include "widgets/icons.h"
#include "widgets/imageview.h"
#include "widgets/messagebox.h"
#include "widgets/progressform.h"
#include "widgets/zoombar.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <algorithm>
#include <new>

namespace {

// One command of the window: its name is its objectName, so window
// translation reaches it.
struct CommandEntry
{
    // The window member that createActions fills with the new action, through this->*member.
    QAction *TfrmEditImage::*member;
    const char *name;
    const char *caption;
    const char *hint;
    const char *icon;
    // Rows without a shortcut keep this empty sequence, so setShortcut leaves them with no key.
    QKeySequence shortcut = {};
};

// The hint becomes both tool tip and status tip; runEdit's callers pass the tool tip as the status
// bar text shown while the edit runs.
QAction *newCommand(QObject *parent, const QString &name, const char *caption, const char *hint, const char *icon)
{
    auto *action = new QAction(QString::fromUtf8(caption), parent);
    action->setObjectName(name);
    action->setToolTip(QString::fromUtf8(hint));
    action->setStatusTip(QString::fromUtf8(hint));
    action->setIcon(QuilloraIcon(icon));
    return action;
}

// Shared by the strip's icon size and by every ReadThumbnail call, in LoadImage and ImageUpdated,
// so new thumbnails match the strip.
constexpr int kThumbnailWidth = 130;
constexpr int kThumbnailHeight = 150;
// Edits quicker than this never show the progress bar.
constexpr int kProgressDelayMs = 300;

} // namespace

// ---- Window ----

TfrmEditImage::TfrmEditImage(QWidget *parent)
    : QDialog(parent)
    , FimageAdjust(std::make_unique<TImageAdjust>())
    , m_workers(std::make_unique<QThreadPool>())
    , m_progress(std::make_unique<ProgressWindow>())
{
    setObjectName(QStringLiteral("frmEditImage"));
    setProperty("languageFile", QStringLiteral("uFrmEditImage.lng"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    // One edit at a time; the image operations spread over the global pool themselves.
    m_workers->setMaxThreadCount(1);

    // createToolBars puts pnlPosition and each live preview's bar on the zoom bar and needs
    // ievImage for TZoomBar, and createMenus gives ievImage its context menu, so both run after
    // the layout and the tools exist.
    createActions();
    createLayout();
    createTools();
    createToolBars();
    createMenus();

    // The adapter wraps ievImage, so it comes after createLayout; until it exists UpdateControls
    // returns at once, which keeps the builders' calls harmless.
    m_edited = std::make_unique<TImageViewAdapter>(ievImage);
    FimageAdjust->setOnUpdateImage([this](const QString &imageName) { ImageUpdated(imageName); });
    // Engine work handed to this runner runs through runOffThread, on m_workers with user input
    // held back.
    FimageAdjust->setWorkRunner([this](const std::function<void()> &work) { runOffThread(work); });

    // SetProcessing(true) starts this single-shot timer and SetProcessing(false) stops it, so an
    // edit that ends within kProgressDelayMs never shows pbAdjust.
    tmrShowProgress = new QTimer(this);
    tmrShowProgress->setSingleShot(true);
    tmrShowProgress->setInterval(kProgressDelayMs);
    connect(tmrShowProgress, &QTimer::timeout, pbAdjust, &QWidget::show);

    // The size the window takes when it leaves the maximized state.
    resize(1187, 758);
    setWindowState(Qt::WindowMaximized);
    UpdateControls();
}

TfrmEditImage::~TfrmEditImage()
{
    // Work queued on the pool uses the engine and the view; the members are destroyed only after
    // it has finished.
    m_workers->waitForDone();
}

void TfrmEditImage::createActions()
{
    using M = TfrmEditImage;
    // Each row gives the member to fill, the objectName (which translation uses), the caption, the
    // hint, the icon name and an optional shortcut.
    const CommandEntry commands[] = {
        { &M::actRotate, "actRotate", "Rotate", "Rotate image", "transform-rotate" },
        { &M::actCrop, "actCrop", "Crop", "Crop image", "transform-crop" },
        { &M::actClearColor, "actClearColor", "Clear selected area", "Clear selected area", "draw-eraser" },
        { &M::actUndo, "actUndo", "Undo", "Undo", "edit-undo", QKeySequence(QKeySequence::Undo) },
        { &M::actRedo, "actRedo", "Redo", "Redo", "edit-redo", QKeySequence(QStringLiteral("Ctrl+Shift+Z")) },
        { &M::actReload, "actReload", "Reload", "Reload", "document-revert", QKeySequence(Qt::Key_F5) },
        { &M::actSave, "actSave", "Save", "Save", "document-save", QKeySequence(QKeySequence::Save) },
        { &M::actCancel, "actCancel", "Cancel", "Cancel", "dialog-cancel" },
        { &M::actFitWhole, "actFitWhole", "Fit whole photo", "Fit the whole photo into the window", "zoom-fit-best",
            QKeySequence(QStringLiteral("Ctrl+9")) },
        { &M::actFitWidth, "actFitWidth", "Fit width", "Fit width", "zoom-fit-width" },
        { &M::actFitHeight, "actFitHeight", "Fit height", "Fit height", "zoom-fit-height" },
        { &M::actActualPixels, "actActualPixels", "Actual pixels", "Show one photo pixel on each screen pixel",
            "zoom-original", QKeySequence(QStringLiteral("Ctrl+1")) },
        // The zoom label's 100%: the photo as large as it prints at its own resolution.
        { &M::actOriginalSize, "actOriginalSize", "Print size (100%)",
            "Show the photo as large as it prints at its own resolution", "zoom-print-size",
            QKeySequence(QStringLiteral("Ctrl+0")) },
        { &M::actZoomout, "actZoomout", "Zoom out", "Zoom out", "zoom-out", QKeySequence(QKeySequence::ZoomOut) },
        { &M::actZoomin, "actZoomin", "Zoom in", "Zoom in", "zoom-in", QKeySequence(QKeySequence::ZoomIn) },
    };
    for (const CommandEntry &command : commands) {
        QAction *action = newCommand(this, QLatin1String(command.name), command.caption, command.hint, command.icon);
        action->setShortcut(command.shortcut);
        this->*(command.member) = action;
    }
    // Both keys people know for redo.
    actRedo->setShortcuts({ QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y")) });
    // Nothing is edited yet; updateEditCommands sets these by the engine's undo state from then
    // on.
    actUndo->setEnabled(false);
    actRedo->setEnabled(false);
    actReload->setEnabled(false);
    actSave->setEnabled(false);

    // The edits of the catalogue, one command each.
    for (const TOneClickEdit &edit : OneClickEdits()) {
        QAction *action =
            newCommand(this, QStringLiteral("act") + QLatin1String(edit.id), edit.caption, edit.hint, edit.icon);
        // Both the stored pointer and the lambda refer to the catalogue's own entry, so the
        // catalogue has to outlive the window.
        m_oneClickActions.push_back({ &edit, action });
        connect(action, &QAction::triggered, this, [this, action, &edit] { runOneClickEdit(action, edit); });
    }
    for (const TParamEdit &edit : ParamEdits()) {
        QAction *action =
            newCommand(this, QStringLiteral("act") + QLatin1String(edit.id), edit.caption, edit.hint, edit.icon);
        // Only the edit and its command are known here; createToolBars fills barAction once the
        // bar is on the zoom bar.
        m_livePreviews.push_back({ &edit, action, nullptr, nullptr, nullptr });
    }
    connect(actUndo, &QAction::triggered, this, &TfrmEditImage::actUndoExecute);
    connect(actRedo, &QAction::triggered, this, &TfrmEditImage::actRedoExecute);
    connect(actReload, &QAction::triggered, this, &TfrmEditImage::actReloadExecute);
    connect(actSave, &QAction::triggered, this, &TfrmEditImage::actSaveExecute);
    // Cancel closes through the close box's path, so both ask before edits are thrown away.
    connect(actCancel, &QAction::triggered, this, &QWidget::close);

    // Each zoom command changes the zoom bar and then UpdateZoomLabel stores the zoom shown in
    // FPreviewZoom, which ShowPage reuses for the next page.
    connect(actFitWhole, &QAction::triggered, this, [this] {
        tlbZoom->fitWhole();
        UpdateZoomLabel();
    });
    connect(actFitWidth, &QAction::triggered, this, [this] {
        tlbZoom->fitWidth();
        UpdateZoomLabel();
    });
    connect(actFitHeight, &QAction::triggered, this, [this] {
        tlbZoom->fitHeight();
        UpdateZoomLabel();
    });
    connect(actActualPixels, &QAction::triggered, this, [this] {
        tlbZoom->actualPixels();
        UpdateZoomLabel();
    });
    // Print size sets a physical zoom of 100 and records 100 itself instead of reading it back
    // from the bar.
    connect(actOriginalSize, &QAction::triggered, this, [this] {
        SetPhysicalZoom(100);
        FPreviewZoom = 100;
    });
    connect(actZoomout, &QAction::triggered, this, [this] {
        tlbZoom->stepZoom(-20);
        UpdateZoomLabel();
    });
    connect(actZoomin, &QAction::triggered, this, [this] {
        tlbZoom->stepZoom(+20);
        UpdateZoomLabel();
    });
}

QList<QAction *> TfrmEditImage::oneClickActions(TEditGroup group) const
{
    QList<QAction *> actions;
    // Keeps m_oneClickActions' order, which is the catalogue's order.
    for (const auto &[edit, action] : m_oneClickActions) {
        if (edit->group == group)
            actions << action;
    }
    return actions;
}

QList<QAction *> TfrmEditImage::toolBarOneClickActions() const
{
    // A copy, so sorting does not reorder m_oneClickActions, which the menus read in catalogue
    // order.
    auto onBar = m_oneClickActions;
    onBar.erase(
        std::remove_if(onBar.begin(), onBar.end(), [](const auto &entry) { return entry.first->toolBarOrder <= 0; }),
        onBar.end());
    // stable_sort keeps catalogue order among edits with the same toolBarOrder; edits at zero or
    // below were removed above and stay off the bar.
    std::stable_sort(onBar.begin(), onBar.end(),
        [](const auto &a, const auto &b) { return a.first->toolBarOrder < b.first->toolBarOrder; });
    // The turns and flips are a group of their own.
    QList<QAction *> actions;
    for (size_t i = 0; i < onBar.size(); ++i) {
        // A separator goes in wherever the neighbours differ in being a turn: orders Tone 1, Turn
        // 2, Turn 3, Filter 4 give Tone, null, Turn, Turn, null, Filter.
        if (i > 0 && (onBar[i].first->group == TEditGroup::Turn) != (onBar[i - 1].first->group == TEditGroup::Turn))
            actions << nullptr;
        actions << onBar[i].second;
    }
    return actions;
}

void TfrmEditImage::createMenus()
{
    mmEdit = new QMenuBar(this);
    mmEdit->setObjectName(QStringLiteral("mmEdit"));
    // A nullptr in the list stands for a separator, in the menus and the context menu alike.
    auto fill = [](QMenu *menu, const QList<QAction *> &actions) {
        for (QAction *action : actions) {
            if (action)
                menu->addAction(action);
            else
                menu->addSeparator();
        }
    };
    auto addMenu = [&](const QString &name, const QString &title, const QList<QAction *> &actions) {
        QMenu *menu = mmEdit->addMenu(title);
        menu->setObjectName(name);
        fill(menu, actions);
    };
    addMenu(QStringLiteral("mniFile"), tr("File"), { actReload, nullptr, actSave, actCancel });
    addMenu(QStringLiteral("mniView"), tr("View"),
        { actFitWhole, actFitWidth, actFitHeight, actActualPixels, actOriginalSize, nullptr, actZoomout, actZoomin });
    addMenu(QStringLiteral("mniEdit"), tr("Edit"),
        QList<QAction *>{ actUndo, actRedo, nullptr, actCrop, nullptr } + oneClickActions(TEditGroup::Tone)
            + QList<QAction *>{ nullptr } + oneClickActions(TEditGroup::Filter));
    addMenu(QStringLiteral("mniRotate"), tr("Rotate"),
        QList<QAction *>{ actRotate, nullptr } + oneClickActions(TEditGroup::Turn));
    // The menu bar goes above the tool bars, which createToolBars inserts at the top of the same
    // layout.
    layout()->setMenuBar(mmEdit);

    pmZoom = new QMenu(this);
    pmZoom->setObjectName(QStringLiteral("pmZoom"));
    fill(pmZoom,
        { actFitWhole, actFitWidth, actFitHeight, actActualPixels, actOriginalSize, nullptr, actZoomout, actZoomin });
    ievImage->setContextMenu(pmZoom);
}

void TfrmEditImage::createToolBars()
{
    // Relies on createLayout having installed a QVBoxLayout on the dialog.
    auto *root = static_cast<QVBoxLayout *>(layout());

    tlbEdit = new QToolBar(this);
    tlbEdit->setObjectName(QStringLiteral("tlbEdit"));
    // Sized to fit a 1024-pixel screen with room for longer captions.
    tlbEdit->setFixedHeight(40);
    tlbEdit->setIconSize(QSize(24, 24));
    tlbEdit->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The interactive edits: the drawing tools, the edits with a live preview before clearing an area.
    QList<QAction *> interactive = { nullptr, actRotate, actCrop };
    for (const LivePreview &entry : m_livePreviews)
        interactive << entry.action;
    interactive << actClearColor;
    const QList<QAction *> editBar = toolBarOneClickActions() + interactive
        + QList<QAction *>{ nullptr, actUndo, actRedo, actReload, nullptr, actSave, actCancel };
    for (QAction *action : editBar) {
        if (!action) {
            tlbEdit->addSeparator();
            continue;
        }
        tlbEdit->addAction(action);
        QWidget *button = tlbEdit->widgetForAction(action);
        // Drops the three-letter "act" prefix that every command's objectName has, so actSave's
        // button is btnSave.
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    }
    // These show their caption beside the icon; the others, undo and redo
    // among them, are icons with a tool tip.
    for (QAction *action : { actRotate, actCrop, actSave, actCancel }) {
        // widgetForAction may not give a QToolButton; the cast skips such a widget.
        if (auto *button = qobject_cast<QToolButton *>(tlbEdit->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // Index 0 and, below, 1 put the edit bar above the zoom bar, both above the splitter.
    root->insertWidget(0, tlbEdit);

    tlbZoom = new TZoomBar(ievImage, this);
    tlbZoom->setObjectName(QStringLiteral("tlbZoom"));
    for (QAction *action : QList<QAction *>{ actFitWhole, actFitWidth, actFitHeight, actActualPixels, actOriginalSize,
             nullptr, actZoomout, actZoomin }) {
        if (action)
            tlbZoom->addButton(action);
        else
            tlbZoom->addSeparator();
    }
    // The position bar and the preview bars live on the zoom bar; UpdateControls shows one at a
    // time through these actions.
    m_positionBarAction = tlbZoom->addWidget(pnlPosition);
    for (LivePreview &entry : m_livePreviews)
        entry.barAction = tlbZoom->addWidget(entry.bar);
    root->insertWidget(1, tlbZoom);
}

QLabel *TfrmEditImage::createHintPanel(const QString &name, const QString &caption)
{
    // A child of the image view, so it floats over the photo; it takes the tool tip colours and
    // stays hidden until shown for its tool.
    auto *panel = new QLabel(caption, ievImage);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    panel->setPalette(colours);
    panel->setFrameShape(QFrame::Box);
    panel->setMargin(3);
    panel->hide();
    return panel;
}

void TfrmEditImage::createLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    splMain = new QSplitter(Qt::Horizontal, this);
    splMain->setObjectName(QStringLiteral("splMain"));
    // Neither the strip nor the view can be dragged down to nothing.
    splMain->setChildrenCollapsible(false);
    iemPages = new QListWidget(splMain);
    iemPages->setObjectName(QStringLiteral("iemPages"));
    iemPages->setViewMode(QListView::IconMode);
    iemPages->setFlow(QListView::TopToBottom);
    iemPages->setWrapping(false);
    iemPages->setMovement(QListView::Static);
    iemPages->setIconSize(QSize(kThumbnailWidth, kThumbnailHeight));
    // Leaves room beside the 130-pixel thumbnails.
    iemPages->setFixedWidth(170);
    iemPages->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
    connect(iemPages, &QListWidget::currentRowChanged, this, [this](int row) {
        // Row is -1 while the list is emptied; a page change while an edit runs is ignored.
        if (row < 0 || row >= Fimages.size() || m_busy)
            return;
        // Another page: an open operation belongs to the photo it was opened on.
        cancelOpenEdit();
        // ShowPage leaves the reason in m_errorString.
        if (!ShowPage(row))
            MessageBox::error(this, m_errorString);
    });

    ievImage = new TImageView(splMain);
    ievImage->setObjectName(QStringLiteral("ievImage"));
    ievImage->setBackgroundColor(Qt::white);
    // Index 1 is the image view: it takes the width the splitter gains.
    splMain->setStretchFactor(1, 1);
    connect(ievImage, &TImageView::userZoomed, this, &TfrmEditImage::UpdateZoomLabel);
    root->addWidget(splMain, 1);

    pnlRotateHint = createHintPanel(
        QStringLiteral("pnlRotateHint"), tr("Draw a line along what should be level, then press Enter or Apply."));
    pnlCropHint = createHintPanel(
        QStringLiteral("pnlCropHint"), tr("Draw a box around the part to keep, then press Enter or Apply."));
    pnlClearHint = createHintPanel(
        QStringLiteral("pnlClearHint"), tr("Draw a box around the part to clear, then press Enter or Apply."));

    stbStatus = new QStatusBar(this);
    stbStatus->setObjectName(QStringLiteral("stbStatus"));
    stbStatus->setSizeGripEnabled(false);
    // The panels share the width the window has: none of them may hold the
    // window wider than a small screen.
    const auto shrinkable = [](QWidget *panel) {
        QSizePolicy policy = panel->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        panel->setSizePolicy(policy);
    };
    // Panel 0 shows the running edit's name, right-aligned next to the progress bar in panel 1.
    stbPanel0 = new QLabel(stbStatus);
    stbPanel0->setObjectName(QStringLiteral("stbPanel0"));
    stbPanel0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shrinkable(stbPanel0);
    stbPanel1 = new QWidget(stbStatus);
    stbPanel1->setObjectName(QStringLiteral("stbPanel1"));
    stbPanel1->setMaximumWidth(500);
    shrinkable(stbPanel1);
    auto *progressLayout = new QHBoxLayout(stbPanel1);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    pbAdjust = new QProgressBar(stbPanel1);
    pbAdjust->setObjectName(QStringLiteral("pbAdjust"));
    // The operations do not report how far they are: the bar moves to show
    // that the edit is running.
    pbAdjust->setRange(0, 0);
    pbAdjust->setTextVisible(false);
    pbAdjust->setMinimumWidth(0);
    // The status bar keeps its height when the bar comes and goes.
    QSizePolicy keepSpace = pbAdjust->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    keepSpace.setHorizontalPolicy(QSizePolicy::Ignored);
    pbAdjust->setSizePolicy(keepSpace);
    pbAdjust->hide();
    progressLayout->addWidget(pbAdjust);
    stbPanel2 = new QLabel(stbStatus);
    stbPanel2->setObjectName(QStringLiteral("stbPanel2"));
    shrinkable(stbPanel2);
    // The stretch factors split the status bar's width 5 : 10 : 6 between name, progress bar and
    // panel 2.
    stbStatus->addWidget(stbPanel0, 5);
    stbStatus->addWidget(stbPanel1, 10);
    stbStatus->addWidget(stbPanel2, 6);
    root->addWidget(stbStatus);
}

// ---- Showing and closing ----

void TfrmEditImage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimizing;
    // FormShow runs only for shows the program asks for.
    if (!event->spontaneous())
        FormShow();
}

void TfrmEditImage::FormShow()
{
    // The title read before TranslateForm is put back afterwards only when a photo is loaded.
    const QString caption = windowTitle();
    TranslateForm(this);
    // The caption is the photo's name, whatever the language.
    if (!Fimages.isEmpty())
        setWindowTitle(caption);
    ievImage->setJpegQuality(100);
    ievImage->setWheelScrollPercent(10);
    if (ievImage->hasImage()) {
        // Print size is tried first and measured: a 3000 by 2000 photo at zoom 50 shows at 1500 by
        // 1000, which overflows a 1200 by 800 viewport, so fit whole follows; the 0.5 absorbs
        // rounding.
        actOriginalSize->trigger();
        // A photo larger than the view at its print size opens whole.
        const QSizeF shown = QSizeF(ievImage->image().size()) * ievImage->zoom() / 100;
        const QSize room = ievImage->viewport()->size();
        if (shown.width() > room.width() + 0.5 || shown.height() > room.height() + 0.5)
            actFitWhole->trigger();
    }
    // Each preview bar starts from its reset value on every show.
    for (const LivePreview &entry : m_livePreviews)
        entry.bar->reset();
    m_shownOnce = true;
}

void TfrmEditImage::closeEvent(QCloseEvent *event)
{
    // Saving shows the progress window, and an edit may be running: neither
    // may be cut short.
    if (m_progress->isOpen() || m_busy) {
        // Ignoring keeps the dialog open; the event loop of runOffThread or the save is still
        // running.
        event->ignore();
        return;
    }
    // Edits are never thrown away without a word: save them, drop them, or stay.
    if (!m_closing && FimageAdjust->TotalUndoCount() > 0) {
        const int answer = MessageBox::questionWithCancel(this, Msg(MessageId::SaveEditedPhoto, { windowTitle() }));
        // Cancel, or Yes with a failed save, keeps the window; No falls through and closes as
        // rejected without writing.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !saveAndClose())) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            // Saved: saveAndClose() has accepted the dialog already.
            closeTool();
            event->accept();
            return;
        }
    }
    closeTool();
    // Not QDialog::closeEvent: it would call reject(), which closes again.
    event->accept();
    // Ends exec() with Rejected directly.
    done(QDialog::Rejected);
}

// Every reject goes through close(), so closeEvent's busy check and question apply; keyPressEvent
// handles Esc itself.
void TfrmEditImage::reject()
{
    // Explicit rejects (none of the window's own keys or buttons) ask the same question as Cancel.
    close();
}

void TfrmEditImage::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // A held key repeats: only its first press counts.
        if (m_busy || event->isAutoRepeat())
            return;
        // Esc ends the open operation first (also from the threshold field),
        // and closes the window (asking about edits) when none is open.
        m_escapeClosesPending = FOpeState == osNone;
        cancelOpenEdit();
        return;
    }
    // With no operation open, Enter goes to QDialog's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FOpeState != osNone) {
        event->accept();
        // Enter in a position field takes the number typed; anywhere else it applies the open edit.
        if (m_busy || event->isAutoRepeat() || (qobject_cast<QLineEdit *>(focusWidget()) && openDrawingTool()))
            return;
        submitOpenEdit();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmEditImage::keyReleaseEvent(QKeyEvent *event)
{
    // Closing on release, so the key's release does not reach another window.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && m_escapeClosesPending) {
        m_escapeClosesPending = false;
        event->accept();
        actCancel->trigger();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// ---- Pages ----

bool TfrmEditImage::LoadImage(const QStringList &images)
{
    // The strip shows only for several photos; signals are blocked while it is filled, so
    // setCurrentRow(0) does not reach the row handler and ShowPage(0) below runs once.
    Fimages = images;
    const bool several = images.size() > 1;
    iemPages->setVisible(several);
    {
        const QSignalBlocker blocker(iemPages);
        iemPages->clear();
        for (const QString &path : images) {
            auto *item = new QListWidgetItem(FileNameWithoutExt(path), iemPages);
            item->setData(Qt::UserRole, path);
            // A hidden strip needs no pictures.
            if (several)
                item->setIcon(QPixmap::fromImage(ReadThumbnail(path, QSize(kThumbnailWidth, kThumbnailHeight))));
        }
        if (!images.isEmpty())
            iemPages->setCurrentRow(0);
    }
    // An empty list leaves an empty strip and fails with its own message.
    if (images.isEmpty()) {
        m_errorString = Msg(MessageId::NoPhotoToEdit);
        return false;
    }
    setWindowTitle(FileNameWithoutExt(images.first()));
    return ShowPage(0);
}

bool TfrmEditImage::ShowPage(int index)
{
    // The engine gives the newest version of that page's photo, so a page shown again shows its
    // edits.
    const QString path = FimageAdjust->GetLastImagePath(Fimages.at(index));
    if (!m_edited->loadFromFile(path, &m_errorString))
        return false;
    // FPreviewZoom is 0 until some zoom has been recorded; the first page opens at print size.
    SetPhysicalZoom(FPreviewZoom != 0 ? FPreviewZoom : 100);
    UpdateZoomLabel();
    UpdateControls();
    return true;
}

void TfrmEditImage::ImageUpdated(const QString &imageName)
{
    // Only a visible strip shows thumbnails; the current item gets the new version's picture.
    if (iemPages->isVisible()) {
        if (QListWidgetItem *item = iemPages->currentItem())
            item->setIcon(QPixmap::fromImage(ReadThumbnail(imageName, QSize(kThumbnailWidth, kThumbnailHeight))));
    }
    Q_EMIT imageUpdated(imageName);
}

// ---- Control state ----

void TfrmEditImage::setOpeState(TOperateState state)
{
    FOpeState = state;
    UpdateControls();
}

void TfrmEditImage::updateEditCommands()
{
    // The one-click and preview edits decide from this state; imageSize is the shown image's size.
    TEditorState state;
    state.operationOpen = FOpeState != osNone;
    state.busy = m_busy;
    state.imageSize = ievImage->image().size();
    // Each edit by its own rule; the drawing tools, undo and the window's
    // own commands only while nothing runs and nothing is open.
    for (const auto &[edit, action] : m_oneClickActions)
        action->setEnabled(edit->enabled(state));
    for (const LivePreview &entry : m_livePreviews)
        entry.action->setEnabled(entry.edit->enabled(state));
    const bool idle = !state.operationOpen && !state.busy;
    for (const DrawingTool &entry : m_drawingTools)
        entry.action->setEnabled(idle);
    // Reload follows undo: both need edits on this page, while Save counts the edits of every
    // page.
    const bool canUndo = idle && FimageAdjust->CanUndo(*m_edited);
    actUndo->setEnabled(canUndo);
    actRedo->setEnabled(idle && FimageAdjust->CanRedo(*m_edited));
    actReload->setEnabled(canUndo);
    actSave->setEnabled(idle && FimageAdjust->TotalUndoCount() > 0);
    actCancel->setEnabled(idle);
}

void TfrmEditImage::UpdateControls()
{
    if (!m_edited)
        return;
    const DrawingTool *drawing = openDrawingTool();
    const LivePreview *preview = openLivePreview();
    updateEditCommands();
    // The position bar belongs to the drawing tools and each preview bar to its own edit; both are
    // hidden and disabled otherwise.
    m_positionBarAction->setVisible(drawing);
    pnlPosition->setEnabled(drawing);
    for (const LivePreview &entry : m_livePreviews) {
        entry.barAction->setVisible(&entry == preview);
        entry.bar->setEnabled(&entry == preview);
    }
    // The tool bar shows and hides the widgets of its actions on its next
    // layout; lay it out now, so the focus can go to a field at once.
    tlbZoom->layout()->activate();
    if (drawing) {
        // Submit needs something to apply.
        pnlPosition->submitButton()->setEnabled(drawing->tool->canSubmit());
        pnlPosition->cancelButton()->setEnabled(true);
        pnlPosition->phoneShapeButton()->setVisible(drawing->tool == m_cropTool);
        ievImage->setFocus();
    } else if (preview) {
        preview->bar->field()->setFocus();
    }
}

void TfrmEditImage::SetProcessing(bool busy, const QString &text)
{
    // Busy only turns the commands and bars off; leaving busy runs UpdateControls, which sets them
    // again from FOpeState and gives the open tool its focus back.
    if (busy) {
        m_busy = true;
        stbPanel0->setText(text + QStringLiteral(": "));
        updateEditCommands();
        pnlPosition->setEnabled(false);
        for (const LivePreview &entry : m_livePreviews)
            entry.bar->setEnabled(false);
        tmrShowProgress->start();
        // repaint paints the edit's name synchronously, before the work starts.
        stbPanel0->repaint();
    } else {
        m_busy = false;
        tmrShowProgress->stop();
        pbAdjust->hide();
        stbPanel0->clear();
        UpdateControls();
    }
}

// ---- Running edits ----

void TfrmEditImage::runOffThread(const std::function<void()> &work)
{
    // finished is connected before the future is set, and the loop is skipped when the work is
    // already done, so a fast job cannot leave the loop waiting; m_workers runs one job at a time.
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(m_workers.get(), work));
    // The window keeps painting and its timers run; clicks and keys wait
    // until the edit is done, when the commands are enabled again.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    watcher.waitForFinished();
}

bool TfrmEditImage::runEdit(const QString &text, const std::function<void()> &call)
{
    // A second edit while one runs is refused with false, without a message.
    if (m_busy)
        return false;
    // Compared after the call: a turn or crop changes the size and brings the fit-whole view.
    const QSize sizeBefore = ievImage->image().size();
    SetProcessing(true, text);
    QString error;
    try {
        // Each failure becomes a message: a QuilloraError's own text, a fixed out-of-memory
        // message for bad_alloc, or what() of another std::exception.
        call();
    } catch (const QuilloraError &failure) {
        error = failure.message();
    } catch (const std::bad_alloc &) {
        error = Msg(MessageId::EditOutOfMemory);
    } catch (const std::exception &failure) {
        error = QString::fromLocal8Bit(failure.what());
    }
    // The window is unlocked before any message box appears.
    SetProcessing(false);
    // A turned or cropped photo is seen whole again.
    if (ievImage->hasImage() && ievImage->image().size() != sizeBefore)
        actFitWhole->trigger();
    if (!error.isEmpty()) {
        MessageBox::error(this, error);
        return false;
    }
    return true;
}

void TfrmEditImage::runOneClickEdit(QAction *action, const TOneClickEdit &edit)
{
    // One-click edits are refused while an interactive edit is open.
    if (FOpeState != osNone)
        return;
    runEdit(action->toolTip(), [this, &edit] { FimageAdjust->ApplyEdit(*m_edited, edit); });
}

// ---- Zoom ----

void TfrmEditImage::SetPhysicalZoom(double physicalZoom)
{
    tlbZoom->setPhysicalZoom(physicalZoom);
}

void TfrmEditImage::UpdateZoomLabel()
{
    // FPreviewZoom keeps the zoom the bar shows, for the next page.
    FPreviewZoom = tlbZoom->showZoom();
}

// ---- File commands ----

void TfrmEditImage::actUndoExecute()
{
    if (FOpeState != osNone)
        return;
    // Undo and redo go through runEdit, so they run off the thread and report failures like any
    // edit.
    runEdit(actUndo->toolTip(), [this] { FimageAdjust->Undo(*m_edited); });
}

void TfrmEditImage::actRedoExecute()
{
    if (FOpeState != osNone)
        return;
    runEdit(actRedo->toolTip(), [this] { FimageAdjust->Redo(*m_edited); });
}

void TfrmEditImage::actReloadExecute()
{
    if (FOpeState != osNone || m_busy)
        return;
    // Reload asks first; a No leaves the photo as it is.
    if (!MessageBox::question(this, Msg(MessageId::ReloadPhoto)))
        return;
    runEdit(actReload->toolTip(), [this] { FimageAdjust->reload(*m_edited); });
}

void TfrmEditImage::actSaveExecute()
{
    if (FOpeState != osNone || m_busy)
        return;
    saveAndClose();
}

bool TfrmEditImage::saveAndClose()
{
    if (!SaveAll())
        return false;
    // Set before accept(), so a closeEvent that follows does not ask about the saved edits.
    m_closing = true;
    accept();
    return true;
}

bool TfrmEditImage::SaveAll()
{
    QStringList errors;
    QStringList notices;
    // The progress window's being open also blocks closeEvent while saving runs.
    m_progress->open(this);
    const int count = int(Fimages.size());
    for (int i = 0; i < count; ++i) {
        const QString object = Msg(MessageId::SavingPhotoDetail, { windowTitle() });
        // A single photo shows 0 of 0; several show their count, with a short pause between pages.
        if (count == 1) {
            m_progress->show(Msg(MessageId::SavingPhoto), object, 0, 0);
        } else {
            m_progress->show(Msg(MessageId::SavingPhoto), object, i, count);
            QThread::msleep(50);
        }
        // Pages with nothing to undo are not written.
        if (!FimageAdjust->CanUndo(Fimages.at(i)))
            continue;
        try {
            const QString saved = FimageAdjust->Save(Fimages.at(i));
            // An empty result or the original path needs no notice; another path is recorded for
            // savedPathOf and reported.
            if (!saved.isEmpty() && saved != Fimages.at(i)) {
                m_savedAs.insert(Fimages.at(i), saved);
                notices << Msg(MessageId::EditedPhotoSavedAs,
                    { QDir::toNativeSeparators(Fimages.at(i)), QDir::toNativeSeparators(saved) });
            }
        } catch (const QuilloraError &failure) {
            // A failing page is noted and the others are still saved; any failure returns false
            // and the window stays open.
            errors << failure.message();
        }
    }
    m_progress->close();
    if (!notices.isEmpty())
        MessageBox::information(this, notices.join(QLatin1Char('\n')));
    if (!errors.isEmpty()) {
        MessageBox::error(this, errors.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

// ---- Entry point ----

QString EditImage(QWidget *parent, const QString &path, const std::function<void(const QString &)> &onImageUpdated,
    const QSize &phoneScreen)
{
    // A modal editor on the stack, owned by the parent's top-level window.
    TfrmEditImage editor(parent ? parent->window() : nullptr);
    editor.setPhoneScreen(phoneScreen);
    if (!editor.LoadImage(QStringList{ path })) {
        MessageBox::error(parent, editor.errorString());
        // A photo that cannot be read returns its own path and onImageUpdated is not called.
        return path;
    }
    editor.exec();
    // The path itself unless Save wrote the photo to another file.
    const QString now = editor.savedPathOf(path);
    if (onImageUpdated)
        onImageUpdated(now);
    return now;
}
