/*
 * Builds and runs the modal photo editing window. Its actions come from a fixed table and from the
 * engine's edit catalogues, and it has edit and zoom bars, menus, a page strip for several photos,
 * and a status bar with a delayed busy indicator. Edits, undo, redo and reload go through runEdit,
 * which marks the window busy, runs the engine call with its work on a one-thread pool while a
 * local event loop keeps painting, and reports errors. m_tool and m_busy together decide which
 * commands are enabled. Closing asks about unsaved edits, and editImage returns the path the photo
 * ends up at.
 */
#include "editing/ui/photoeditor.h"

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
#include "widgets/menus.h"
#include "widgets/messagebox.h"
#include "widgets/progressdialog.h"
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
    // A pointer to member, so the loop in createActions stores each new action in the field named
    // here.
    QAction *PhotoEditor::*member;
    const char *name;
    const char *caption;
    const char *hint;
    const char *icon;
    // Left empty, the shortcut set in createActions is an empty key sequence, meaning no shortcut.
    QKeySequence shortcut = {};
};

// The hint becomes both tool tip and status tip; the tool tip is later also used as the status
// text that runEdit shows while the command works.
QAction *newCommand(QObject *parent, const QString &name, const char *caption, const char *hint, const char *icon)
{
    auto *action = new QAction(QString::fromUtf8(caption), parent);
    action->setObjectName(name);
    action->setToolTip(QString::fromUtf8(hint));
    action->setStatusTip(QString::fromUtf8(hint));
    action->setIcon(quilloraIcon(icon));
    return action;
}

// Used both as the strip's icon size and as the size asked of readThumbnail.
constexpr int kThumbnailWidth = 130;
constexpr int kThumbnailHeight = 150;
// Edits quicker than this never show the progress bar.
constexpr int kProgressDelayMs = 300;

} // namespace

// ---- Window ----

PhotoEditor::PhotoEditor(QWidget *parent)
    : QDialog(parent)
    , m_imageAdjust(std::make_unique<ImageAdjust>())
    , m_workers(std::make_unique<QThreadPool>())
    , m_progress(std::make_unique<ProgressWindow>())
{
    setObjectName(QStringLiteral("frmEditImage"));
    setProperty("languageFile", QStringLiteral("uFrmEditImage.lng"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    // One edit at a time; the image operations spread over the global pool themselves.
    m_workers->setMaxThreadCount(1);

    // The order matters: createToolBars needs the root layout, the image view and the bars made by
    // createTools, and createMenus needs the layout and the view.
    createActions();
    createLayout();
    createTools();
    createToolBars();
    createMenus();

    // Must come before the updateControls call at the end, which does nothing while m_edited is
    // null.
    m_edited = std::make_unique<ImageViewAdapter>(m_imageView);
    // Each image the engine reports refreshes the current page's thumbnail and is passed on
    // through imageUpdated.
    m_imageAdjust->setOnUpdateImage([this](const QString &imageName) { takeUpdatedImage(imageName); });
    // Engine work runs on the one-thread pool through runOffThread, which waits without blocking
    // painting.
    m_imageAdjust->setWorkRunner([this](const std::function<void()> &work) { runOffThread(work); });

    // Single shot: setProcessing(false) stops it, so an edit that ends within the delay never
    // shows the bar.
    m_showProgressTimer = new QTimer(this);
    m_showProgressTimer->setSingleShot(true);
    m_showProgressTimer->setInterval(kProgressDelayMs);
    connect(m_showProgressTimer, &QTimer::timeout, m_progressBar, &QWidget::show);

    // The size the window has when it is not maximised.
    resize(1187, 758);
    setWindowState(Qt::WindowMaximized);
    updateControls();
}

PhotoEditor::~PhotoEditor()
{
    // Any work still on the pool finishes before the window's members are destroyed.
    m_workers->waitForDone();
}

void PhotoEditor::createActions()
{
    using M = PhotoEditor;
    const CommandEntry commands[] = {
        // Straighten, not Rotate: the turns by 90 degrees and the Rotate menu are beside it.
        { &M::m_straightenAction, "actRotate", "Straighten", "Straighten the photo along a line drawn on it",
            "transform-rotate" },
        { &M::m_cropAction, "actCrop", "Crop", "Crop image", "transform-crop" },
        { &M::m_clearColorAction, "actClearColor", "Clear selected area", "Clear selected area", "draw-eraser" },
        { &M::m_undoAction, "actUndo", "Undo", "Undo", "edit-undo", QKeySequence(QKeySequence::Undo) },
        { &M::m_redoAction, "actRedo", "Redo", "Redo", "edit-redo", QKeySequence(QStringLiteral("Ctrl+Shift+Z")) },
        { &M::m_reloadAction, "actReload", "Reload", "Reload", "document-revert", QKeySequence(Qt::Key_F5) },
        { &M::m_saveAction, "actSave", "Save", "Save", "document-save", QKeySequence(QKeySequence::Save) },
        { &M::m_cancelAction, "actCancel", "Cancel", "Cancel", "dialog-cancel" },
        { &M::m_fitWholeAction, "actFitWhole", "Fit whole photo", "Fit the whole photo into the window",
            "zoom-fit-best", QKeySequence(QStringLiteral("Ctrl+9")) },
        { &M::m_fitWidthAction, "actFitWidth", "Fit width", "Fit width", "zoom-fit-width" },
        { &M::m_fitHeightAction, "actFitHeight", "Fit height", "Fit height", "zoom-fit-height" },
        { &M::m_actualPixelsAction, "actActualPixels", "Actual pixels", "Show one photo pixel on each screen pixel",
            "zoom-original", QKeySequence(QStringLiteral("Ctrl+1")) },
        // The zoom label's 100%: the photo as large as it prints at its own resolution.
        { &M::m_originalSizeAction, "actOriginalSize", "Photo's own size (100%)",
            "Show the photo at 100%, the size its file gives it", "zoom-print-size",
            QKeySequence(QStringLiteral("Ctrl+0")) },
        { &M::m_zoomOutAction, "actZoomout", "Zoom out", "Zoom out", "zoom-out", QKeySequence(QKeySequence::ZoomOut) },
        { &M::m_zoomInAction, "actZoomin", "Zoom in", "Zoom in", "zoom-in", QKeySequence(QKeySequence::ZoomIn) },
    };
    for (const CommandEntry &command : commands) {
        QAction *action = newCommand(this, QLatin1String(command.name), command.caption, command.hint, command.icon);
        action->setShortcut(command.shortcut);
        // For example, the first row stores its new action in m_straightenAction.
        this->*(command.member) = action;
    }
    // Both keys people know for redo.
    m_redoAction->setShortcuts(
        { QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y")) });
    // Kept off until updateEditCommands decides from the engine's undo state.
    m_undoAction->setEnabled(false);
    m_redoAction->setEnabled(false);
    m_reloadAction->setEnabled(false);
    m_saveAction->setEnabled(false);

    // The edits of the catalogue, one command each.
    for (const OneClickEdit &edit : oneClickEdits()) {
        // Names are "act" plus the catalogue id. The address of each catalogue entry is kept, so
        // the entries must outlive the window.
        QAction *action =
            newCommand(this, QStringLiteral("act") + QLatin1String(edit.id), edit.caption, edit.hint, edit.icon);
        m_oneClickActions.push_back({ &edit, action });
        connect(action, &QAction::triggered, this, [this, action, &edit] { runOneClickEdit(action, edit); });
    }
    for (const ParamEdit &edit : paramEdits()) {
        QAction *action =
            newCommand(this, QStringLiteral("act") + QLatin1String(edit.id), edit.caption, edit.hint, edit.icon);
        // The three null members are filled later: the bar and tool by createTools, the bar's tool
        // bar action by createToolBars.
        m_livePreviews.push_back({ &edit, action, nullptr, nullptr, nullptr });
    }
    connect(m_undoAction, &QAction::triggered, this, &PhotoEditor::undoEdit);
    connect(m_redoAction, &QAction::triggered, this, &PhotoEditor::redoEdit);
    connect(m_reloadAction, &QAction::triggered, this, &PhotoEditor::reloadPhoto);
    connect(m_saveAction, &QAction::triggered, this, &PhotoEditor::savePhoto);
    // Cancel closes through the close box's path, so both ask before edits are thrown away.
    connect(m_cancelAction, &QAction::triggered, this, &QWidget::close);

    // A zoom the user chose is kept from then on.
    for (QAction *zoom : { m_fitWholeAction, m_fitWidthAction, m_fitHeightAction, m_actualPixelsAction,
             m_originalSizeAction, m_zoomOutAction, m_zoomInAction })
        connect(zoom, &QAction::triggered, this, [this] { m_openingZoom = false; });
    connect(m_fitWholeAction, &QAction::triggered, this, [this] {
        m_zoomBar->fitWhole();
        updateZoomLabel();
    });
    connect(m_fitWidthAction, &QAction::triggered, this, [this] {
        m_zoomBar->fitWidth();
        updateZoomLabel();
    });
    connect(m_fitHeightAction, &QAction::triggered, this, [this] {
        m_zoomBar->fitHeight();
        updateZoomLabel();
    });
    connect(m_actualPixelsAction, &QAction::triggered, this, [this] {
        m_zoomBar->actualPixels();
        updateZoomLabel();
    });
    connect(m_originalSizeAction, &QAction::triggered, this, [this] {
        setPhysicalZoom(100);
        // Set directly rather than read back through updateZoomLabel.
        m_previewZoom = 100;
    });
    connect(m_zoomOutAction, &QAction::triggered, this, [this] {
        m_zoomBar->stepZoom(-20);
        updateZoomLabel();
    });
    connect(m_zoomInAction, &QAction::triggered, this, [this] {
        m_zoomBar->stepZoom(+20);
        updateZoomLabel();
    });
}

// Catalogue order is kept within the group.
QList<QAction *> PhotoEditor::oneClickActions(EditGroup group) const
{
    QList<QAction *> actions;
    for (const auto &[edit, action] : m_oneClickActions) {
        if (edit->group == group)
            actions << action;
    }
    return actions;
}

QList<QAction *> PhotoEditor::toolBarOneClickActions() const
{
    // Works on a copy, so m_oneClickActions keeps catalogue order.
    auto onBar = m_oneClickActions;
    onBar.erase(
        std::remove_if(onBar.begin(), onBar.end(), [](const auto &entry) { return entry.first->toolBarOrder <= 0; }),
        onBar.end());
    // A stable sort keeps catalogue order among edits with equal toolBarOrder. Entries with an
    // order of zero or below were removed just above and never reach the bar.
    std::stable_sort(onBar.begin(), onBar.end(),
        [](const auto &a, const auto &b) { return a.first->toolBarOrder < b.first->toolBarOrder; });
    // The turns and flips are a group of their own.
    QList<QAction *> actions;
    for (size_t i = 0; i < onBar.size(); ++i) {
        // A separator is inserted where the Turn group begins or ends. Example: Turn 1, Turn 2,
        // Tone 3 gives Turn 1, Turn 2, separator, Tone 3.
        if (i > 0 && (onBar[i].first->group == EditGroup::Turn) != (onBar[i - 1].first->group == EditGroup::Turn))
            actions << nullptr;
        actions << onBar[i].second;
    }
    return actions;
}

void PhotoEditor::createMenus()
{
    m_menuBar = new QMenuBar(this);
    m_menuBar->setObjectName(QStringLiteral("mmEdit"));
    auto addMenu = [&](const QString &name, const QString &title, const QList<QAction *> &actions) {
        QMenu *menu = m_menuBar->addMenu(title);
        menu->setObjectName(name);
        fillMenu(menu, actions);
    };
    addMenu(QStringLiteral("mniFile"), tr("File"), { m_reloadAction, nullptr, m_saveAction, m_cancelAction });
    addMenu(QStringLiteral("mniView"), tr("View"),
        { m_fitWholeAction, m_fitWidthAction, m_fitHeightAction, m_actualPixelsAction, m_originalSizeAction, nullptr,
            m_zoomOutAction, m_zoomInAction });
    addMenu(QStringLiteral("mniEdit"), tr("Edit"),
        QList<QAction *>{ m_undoAction, m_redoAction, nullptr, m_cropAction, nullptr }
            + oneClickActions(EditGroup::Tone) + QList<QAction *>{ nullptr } + oneClickActions(EditGroup::Filter));
    addMenu(QStringLiteral("mniRotate"), tr("Rotate"),
        QList<QAction *>{ m_straightenAction, nullptr } + oneClickActions(EditGroup::Turn));
    // Requires the layout from createLayout.
    layout()->setMenuBar(m_menuBar);

    m_zoomMenu = new QMenu(this);
    m_zoomMenu->setObjectName(QStringLiteral("pmZoom"));
    fillMenu(m_zoomMenu,
        { m_fitWholeAction, m_fitWidthAction, m_fitHeightAction, m_actualPixelsAction, m_originalSizeAction, nullptr,
            m_zoomOutAction, m_zoomInAction });
    m_imageView->setContextMenu(m_zoomMenu);
}

void PhotoEditor::createToolBars()
{
    // The static_cast is valid because createLayout installed a QVBoxLayout.
    auto *root = static_cast<QVBoxLayout *>(layout());

    m_editToolBar = new QToolBar(this);
    m_editToolBar->setObjectName(QStringLiteral("tlbEdit"));
    m_editToolBar->setIconSize(QSize(24, 24));
    m_editToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The interactive edits: the drawing tools, the edits with a live preview before clearing an area.
    QList<QAction *> interactive = { nullptr, m_straightenAction, m_cropAction };
    for (const LivePreview &entry : m_livePreviews)
        interactive << entry.action;
    interactive << m_clearColorAction;
    const QList<QAction *> editBar = toolBarOneClickActions() + interactive
        + QList<QAction *>{ nullptr, m_undoAction, m_redoAction, m_reloadAction, nullptr, m_saveAction,
              m_cancelAction };
    for (QAction *action : editBar) {
        if (!action) {
            m_editToolBar->addSeparator();
            continue;
        }
        m_editToolBar->addAction(action);
        QWidget *button = m_editToolBar->widgetForAction(action);
        // The button's name is "btn" plus the action's name without "act": actCrop gives btnCrop.
        // Every action put on this bar has a name starting with "act".
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    }
    // The tools whose pictures alone do not say what they do show their
    // names under them (short ones where the caption is long), so that the
    // bar fits a 1024-pixel screen; the turns, flips, undo, redo and reload
    // are known by their pictures and keep a tool tip.
    QList<QAction *> named = { m_straightenAction, m_cropAction, m_clearColorAction, m_saveAction, m_cancelAction };
    for (const auto &entry : m_oneClickActions) {
        if (entry.first->group != EditGroup::Turn)
            named << entry.second;
    }
    for (const LivePreview &entry : m_livePreviews)
        named << entry.action;
    // findChild returns null when the catalogue has no edit with that name, hence the check below.
    const QPair<QAction *, QString> shortNames[] = {
        { findChild<QAction *>(QStringLiteral("actAutoSharp")), tr("Sharpen") },
        { findChild<QAction *>(QStringLiteral("actContrastUp")), tr("Contrast +") },
        { findChild<QAction *>(QStringLiteral("actContrastDown")), tr("Contrast \u2212") },
        { m_clearColorAction, tr("Clear area") },
    };
    for (const auto &[command, text] : shortNames) {
        if (command)
            command->setIconText(text);
    }
    int height = 0;
    for (QAction *command : std::as_const(named)) {
        // Any action whose widget is not a QToolButton is skipped.
        if (auto *button = qobject_cast<QToolButton *>(m_editToolBar->widgetForAction(command))) {
            button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            // A little smaller than the window's text, as labels under tool pictures are.
            QFont small = button->font();
            // For example, a 10-point font becomes 8.5 points.
            small.setPointSizeF(small.pointSizeF() * 0.85);
            button->setFont(small);
            height = std::max(height, button->sizeHint().height());
        }
    }
    // Its height stays when an edit's own bar shows or hides beside it.
    m_editToolBar->setFixedHeight(height + 4);
    root->insertWidget(0, m_editToolBar);

    m_zoomBar = new ZoomBar(m_imageView, this);
    m_zoomBar->setObjectName(QStringLiteral("tlbZoom"));
    for (QAction *action : QList<QAction *>{ m_fitWholeAction, m_fitWidthAction, m_fitHeightAction,
             m_actualPixelsAction, m_originalSizeAction, nullptr, m_zoomOutAction, m_zoomInAction }) {
        if (action)
            m_zoomBar->addButton(action);
        else
            m_zoomBar->addSeparator();
    }
    // The position panel and every parameter bar sit on the zoom bar; updateControls shows only
    // the one that belongs to the open tool, through these actions.
    m_positionBarAction = m_zoomBar->addWidget(m_positionPanel);
    for (LivePreview &entry : m_livePreviews)
        entry.barAction = m_zoomBar->addWidget(entry.bar);
    // Together with the insert above, this puts the edit bar first and the zoom bar second, both
    // above the splitter and status bar added by createLayout.
    root->insertWidget(1, m_zoomBar);
}

QLabel *PhotoEditor::createHintPanel(const QString &name, const QString &caption)
{
    // Parented to the image view, so showHint places it over the view's top-left corner.
    auto *panel = new QLabel(caption, m_imageView);
    panel->setObjectName(name);
    panel->setAutoFillBackground(true);
    QPalette colours = panel->palette();
    // Uses the palette's tool tip colours.
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    panel->setPalette(colours);
    panel->setFrameShape(QFrame::Box);
    panel->setMargin(3);
    panel->hide();
    return panel;
}

void PhotoEditor::createLayout()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_mainSplitter->setObjectName(QStringLiteral("splMain"));
    m_mainSplitter->setChildrenCollapsible(false);
    m_pages = new QListWidget(m_mainSplitter);
    m_pages->setObjectName(QStringLiteral("iemPages"));
    m_pages->setViewMode(QListView::IconMode);
    m_pages->setFlow(QListView::TopToBottom);
    m_pages->setWrapping(false);
    m_pages->setMovement(QListView::Static);
    m_pages->setIconSize(QSize(kThumbnailWidth, kThumbnailHeight));
    m_pages->setFixedWidth(170);
    m_pages->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
    // Out-of-range rows, such as the -1 during clearing, and changes while an edit runs are
    // ignored.
    connect(m_pages, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= m_images.size() || m_busy)
            return;
        // Another page: an open operation belongs to the photo it was opened on.
        cancelOpenEdit();
        if (!showPage(row))
            MessageBox::error(this, m_errorString);
    });

    m_imageView = new ImageView(m_mainSplitter);
    m_imageView->setObjectName(QStringLiteral("ievImage"));
    m_imageView->setBackgroundColor(Qt::white);
    // Index 1 is the image view, so extra width goes to it and the strip keeps its fixed 170
    // pixels.
    m_mainSplitter->setStretchFactor(1, 1);
    connect(m_imageView, &ImageView::userZoomed, this, &PhotoEditor::updateZoomLabel);
    connect(m_imageView, &ImageView::userZoomed, this, [this] { m_openingZoom = false; });
    // The window takes its size after it is shown (maximised by the window
    // manager): a photo shown whole is fitted again to the view's new size.
    m_imageView->installEventFilter(this);
    root->addWidget(m_mainSplitter, 1);

    m_rotateHintPanel = createHintPanel(
        QStringLiteral("pnlRotateHint"), tr("Draw a line along what should be level, then press Enter or Apply."));
    m_cropHintPanel = createHintPanel(
        QStringLiteral("pnlCropHint"), tr("Draw a box around the part to keep, then press Enter or Apply."));
    m_clearHintPanel = createHintPanel(
        QStringLiteral("pnlClearHint"), tr("Draw a box around the part to clear, then press Enter or Apply."));

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("stbStatus"));
    m_statusBar->setSizeGripEnabled(false);
    // The panels share the width the window has: none of them may hold the
    // window wider than a small screen.
    const auto shrinkable = [](QWidget *panel) {
        QSizePolicy policy = panel->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        panel->setSizePolicy(policy);
    };
    m_statusZoomLabel = new QLabel(m_statusBar);
    m_statusZoomLabel->setObjectName(QStringLiteral("stbPanel0"));
    m_statusZoomLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shrinkable(m_statusZoomLabel);
    m_statusProgress = new QWidget(m_statusBar);
    m_statusProgress->setObjectName(QStringLiteral("stbPanel1"));
    m_statusProgress->setMaximumWidth(500);
    shrinkable(m_statusProgress);
    auto *progressLayout = new QHBoxLayout(m_statusProgress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progressBar = new QProgressBar(m_statusProgress);
    m_progressBar->setObjectName(QStringLiteral("pbAdjust"));
    // The operations do not report how far they are: the bar moves to show
    // that the edit is running.
    m_progressBar->setRange(0, 0);
    m_progressBar->setTextVisible(false);
    m_progressBar->setMinimumWidth(0);
    // The status bar keeps its height when the bar comes and goes.
    QSizePolicy keepSpace = m_progressBar->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    keepSpace.setHorizontalPolicy(QSizePolicy::Ignored);
    m_progressBar->setSizePolicy(keepSpace);
    m_progressBar->hide();
    progressLayout->addWidget(m_progressBar);
    m_statusLabel = new QLabel(m_statusBar);
    m_statusLabel->setObjectName(QStringLiteral("stbPanel2"));
    shrinkable(m_statusLabel);
    // Stretch factors 5, 10 and 6 split the status bar's width among zoom, progress and message
    // panels.
    m_statusBar->addWidget(m_statusZoomLabel, 5);
    m_statusBar->addWidget(m_statusProgress, 10);
    m_statusBar->addWidget(m_statusLabel, 6);
    root->addWidget(m_statusBar);
}

// ---- Showing and closing ----

void PhotoEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events, such as restoring a minimised window, do not run formShow again.
    if (!event->spontaneous())
        formShow();
}

void PhotoEditor::formShow()
{
    // The title is saved before translation so it can be put back.
    const QString caption = windowTitle();
    translateForm(this);
    // The caption is the photo's name, whatever the language.
    if (!m_images.isEmpty())
        setWindowTitle(caption);
    m_imageView->setJpegQuality(100);
    m_imageView->setWheelScrollPercent(10);
    // The photo opens whole, in the view at its size.
    if (m_imageView->hasImage() && m_openingZoom) {
        // The layout is activated first so the view has its real size before the zoom is worked
        // out.
        layout()->activate();
        applyOpeningZoom();
    }
    // Every parameter bar starts from its reset value.
    for (const LivePreview &entry : m_livePreviews)
        entry.bar->reset();
    m_shownOnce = true;
}

void PhotoEditor::closeEvent(QCloseEvent *event)
{
    // Saving shows the progress window, and an edit may be running: neither
    // may be cut short.
    if (m_progress->isOpen() || m_busy) {
        event->ignore();
        return;
    }
    // Edits are never thrown away without a word: save them, drop them, or stay.
    if (!m_closing && m_imageAdjust->totalUndoCount() > 0) {
        const int answer = MessageBox::saveChanges(this, msg(MessageId::SaveEditedPhoto, { windowTitle() }));
        // If saving fails, the window stays open just as it does for Cancel.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Save && !saveAndClose())) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Save) {
            // Saved: saveAndClose() has accepted the dialog already.
            closeTool();
            event->accept();
            return;
        }
    }
    closeTool();
    // Not QDialog::closeEvent: it would call reject(), which closes again.
    event->accept();
    // Ends exec with Rejected without going back through reject.
    done(QDialog::Rejected);
}

void PhotoEditor::reject()
{
    // Explicit rejects (none of the window's own keys or buttons) ask the same question as Cancel.
    close();
}

void PhotoEditor::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // A held key repeats: only its first press counts.
        if (m_busy || event->isAutoRepeat())
            return;
        // Esc ends the open operation first (also from the threshold field),
        // and closes the window (asking about edits) when none is open.
        m_escapeClosesPending = m_tool == NoTool;
        cancelOpenEdit();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_tool != NoTool) {
        event->accept();
        // Enter in a position field takes the number typed; anywhere else it applies the open edit.
        if (m_busy || event->isAutoRepeat() || (qobject_cast<QLineEdit *>(focusWidget()) && openDrawingTool()))
            return;
        submitOpenEdit();
        return;
    }
    QDialog::keyPressEvent(event);
}

void PhotoEditor::keyReleaseEvent(QKeyEvent *event)
{
    // Closing on release, so the key's release does not reach another window.
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && m_escapeClosesPending) {
        m_escapeClosesPending = false;
        event->accept();
        m_cancelAction->trigger();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// ---- Pages ----

bool PhotoEditor::loadImage(const QStringList &images)
{
    m_images = images;
    const bool several = images.size() > 1;
    // The strip shows only for two or more photos.
    m_pages->setVisible(several);
    {
        // Blocking signals keeps clear and setCurrentRow from reaching the row handler, which
        // would cancel edits and load the page a second time.
        const QSignalBlocker blocker(m_pages);
        m_pages->clear();
        for (const QString &path : images) {
            auto *item = new QListWidgetItem(fileNameWithoutExt(path), m_pages);
            item->setData(Qt::UserRole, path);
            // A hidden strip needs no pictures.
            if (several)
                item->setIcon(QPixmap::fromImage(readThumbnail(path, QSize(kThumbnailWidth, kThumbnailHeight))));
        }
        if (!images.isEmpty())
            m_pages->setCurrentRow(0);
    }
    if (images.isEmpty()) {
        // An empty list fails with a message for the caller to show.
        m_errorString = msg(MessageId::NoPhotoToEdit);
        return false;
    }
    setWindowTitle(fileNameWithoutExt(images.first()));
    return showPage(0);
}

bool PhotoEditor::showPage(int index)
{
    // The engine maps the page's photo path to the file to load.
    const QString path = m_imageAdjust->getLastImagePath(m_images.at(index));
    if (!m_edited->loadFromFile(path, &m_errorString))
        return false;
    if (m_openingZoom)
        applyOpeningZoom();
    else
        setPhysicalZoom(m_previewZoom != 0 ? m_previewZoom : 100);
    updateZoomLabel();
    updateControls();
    return true;
}

void PhotoEditor::takeUpdatedImage(const QString &imageName)
{
    // Only a visible strip has thumbnails to refresh, and only the current item's is renewed.
    if (m_pages->isVisible()) {
        if (QListWidgetItem *item = m_pages->currentItem())
            item->setIcon(QPixmap::fromImage(readThumbnail(imageName, QSize(kThumbnailWidth, kThumbnailHeight))));
    }
    Q_EMIT imageUpdated(imageName);
}

// ---- Control state ----

void PhotoEditor::setOpeState(EditorTool state)
{
    m_tool = state;
    updateControls();
}

void PhotoEditor::updateEditCommands()
{
    EditorState state;
    state.operationOpen = m_tool != NoTool;
    state.busy = m_busy;
    state.imageSize = m_imageView->image().size();
    // Each edit by its own rule; the drawing tools, undo and the window's
    // own commands only while nothing runs and nothing is open.
    for (const auto &[edit, action] : m_oneClickActions)
        action->setEnabled(edit->enabled(state));
    for (const LivePreview &entry : m_livePreviews)
        entry.action->setEnabled(entry.edit->enabled(state));
    const bool idle = !state.operationOpen && !state.busy;
    for (const DrawingTool &entry : m_drawingTools)
        entry.action->setEnabled(idle);
    const bool canUndo = idle && m_imageAdjust->canUndo(*m_edited);
    m_undoAction->setEnabled(canUndo);
    m_redoAction->setEnabled(idle && m_imageAdjust->canRedo(*m_edited));
    // Reload follows undo: it is available only when there is something to undo.
    m_reloadAction->setEnabled(canUndo);
    m_saveAction->setEnabled(idle && m_imageAdjust->totalUndoCount() > 0);
    m_cancelAction->setEnabled(idle);
}

void PhotoEditor::updateControls()
{
    // Runs during construction through setOpeState before m_edited exists; it does nothing until
    // then.
    if (!m_edited)
        return;
    const DrawingTool *drawing = openDrawingTool();
    const LivePreview *preview = openLivePreview();
    updateEditCommands();
    // The position bar shows only for a drawing tool, and each parameter bar only for its own open
    // preview.
    m_positionBarAction->setVisible(drawing);
    m_positionPanel->setEnabled(drawing);
    for (const LivePreview &entry : m_livePreviews) {
        entry.barAction->setVisible(&entry == preview);
        entry.bar->setEnabled(&entry == preview);
    }
    // The tool bar shows and hides the widgets of its actions on its next
    // layout; lay it out now, so the focus can go to a field at once.
    m_zoomBar->layout()->activate();
    if (drawing) {
        // Submit needs something to apply.
        m_positionPanel->submitButton()->setEnabled(drawing->tool->canSubmit());
        m_positionPanel->cancelButton()->setEnabled(true);
        m_positionPanel->phoneShapeButton()->setVisible(drawing->tool == m_cropTool);
        m_imageView->setFocus();
    } else if (preview) {
        preview->bar->field()->setFocus();
    }
}

void PhotoEditor::setProcessing(bool busy, const QString &text)
{
    if (busy) {
        // m_busy must be set before updateEditCommands, which reads it to disable the commands.
        m_busy = true;
        m_statusZoomLabel->setText(text + QStringLiteral(": "));
        updateEditCommands();
        m_positionPanel->setEnabled(false);
        for (const LivePreview &entry : m_livePreviews)
            entry.bar->setEnabled(false);
        m_showProgressTimer->start();
        // Paints the status text at once, since the event loop may not run before the work starts.
        m_statusZoomLabel->repaint();
    } else {
        m_busy = false;
        m_showProgressTimer->stop();
        m_progressBar->hide();
        m_statusZoomLabel->clear();
        // updateControls restores the commands and the bar that belongs to the open tool.
        updateControls();
    }
}

// ---- Running edits ----

void PhotoEditor::runOffThread(const std::function<void()> &work)
{
    // The pool has one thread, so engine work runs one piece at a time in the order it was queued.
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(m_workers.get(), work));
    // The window keeps painting and its timers run; clicks and keys wait
    // until the edit is done, when the commands are enabled again.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Makes sure the work has finished before returning, whichever way the loop ended.
    watcher.waitForFinished();
}

bool PhotoEditor::runEdit(const QString &text, const std::function<void()> &call)
{
    // A second edit while one runs is refused without a message.
    if (m_busy)
        return false;
    const QSize sizeBefore = m_imageView->image().size();
    setProcessing(true, text);
    QString error;
    try {
        call();
    } catch (const QuilloraError &failure) {
        error = failure.message();
    } catch (const std::bad_alloc &) {
        error = msg(MessageId::EditOutOfMemory);
    } catch (const std::exception &failure) {
        error = QString::fromLocal8Bit(failure.what());
    }
    // The busy state is cleared before any message box, so the commands are live again behind it.
    setProcessing(false);
    // A turned or cropped photo is seen whole again.
    if (m_imageView->hasImage() && m_imageView->image().size() != sizeBefore)
        m_fitWholeAction->trigger();
    if (!error.isEmpty()) {
        MessageBox::error(this, error);
        return false;
    }
    return true;
}

void PhotoEditor::runOneClickEdit(QAction *action, const OneClickEdit &edit)
{
    // One-click edits are refused while a tool is open.
    if (m_tool != NoTool)
        return;
    runEdit(action->toolTip(), [this, &edit] { m_imageAdjust->applyEdit(*m_edited, edit); });
}

// ---- Zoom ----

void PhotoEditor::applyOpeningZoom()
{
    // At its print size when the whole photo fits the view so, else fitted
    // whole: never a part of it.
    setPhysicalZoom(100);
    const QSizeF shown = QSizeF(m_imageView->image().size()) * m_imageView->zoom() / 100;
    const QSize room = m_imageView->viewport()->size();
    // Example: if a 4000×3000 photo shows at zoom() 40, it is 1600×1200; a 1500×900 viewport is
    // too small, so the photo is fitted whole. The 0.5 allows for rounding.
    if (shown.width() > room.width() + 0.5 || shown.height() > room.height() + 0.5)
        m_zoomBar->fitWhole();
    updateZoomLabel();
}

bool PhotoEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Each resize fits the photo again until the user picks a zoom.
    if (watched == m_imageView && event->type() == QEvent::Resize && m_openingZoom && m_imageView->hasImage())
        applyOpeningZoom();
    return QDialog::eventFilter(watched, event);
}

void PhotoEditor::setPhysicalZoom(double physicalZoom)
{
    m_zoomBar->setPhysicalZoom(physicalZoom);
}

void PhotoEditor::updateZoomLabel()
{
    // Remembered so that showPage can reuse it for the next page.
    m_previewZoom = m_zoomBar->showZoom();
}

// ---- File commands ----

void PhotoEditor::undoEdit()
{
    if (m_tool != NoTool)
        return;
    runEdit(m_undoAction->toolTip(), [this] { m_imageAdjust->undo(*m_edited); });
}

void PhotoEditor::redoEdit()
{
    if (m_tool != NoTool)
        return;
    runEdit(m_redoAction->toolTip(), [this] { m_imageAdjust->redo(*m_edited); });
}

void PhotoEditor::reloadPhoto()
{
    if (m_tool != NoTool || m_busy)
        return;
    // Nothing happens unless the user confirms.
    if (!MessageBox::question(this, msg(MessageId::ReloadPhoto)))
        return;
    runEdit(m_reloadAction->toolTip(), [this] { m_imageAdjust->reload(*m_edited); });
}

void PhotoEditor::savePhoto()
{
    if (m_tool != NoTool || m_busy)
        return;
    saveAndClose();
}

bool PhotoEditor::saveAndClose()
{
    if (!saveAll())
        return false;
    // Set before accept, so closeEvent does not ask about the edits again.
    m_closing = true;
    accept();
    return true;
}

bool PhotoEditor::saveAll()
{
    QStringList errors;
    QStringList notices;
    m_progress->open(this);
    const int count = int(m_images.size());
    for (int i = 0; i < count; ++i) {
        const QString object = msg(MessageId::SavingPhotoDetail, { windowTitle() });
        if (count == 1) {
            m_progress->show(msg(MessageId::SavingPhoto), object, 0, 0);
        } else {
            m_progress->show(msg(MessageId::SavingPhoto), object, i, count);
            // Between photos there is a 50-millisecond pause after the progress update.
            QThread::msleep(50);
        }
        // Photos with nothing to undo are skipped.
        if (!m_imageAdjust->canUndo(m_images.at(i)))
            continue;
        try {
            const QString saved = m_imageAdjust->save(m_images.at(i));
            // A photo saved under another name is recorded and reported once the loop ends.
            if (!saved.isEmpty() && saved != m_images.at(i)) {
                m_savedAs.insert(m_images.at(i), saved);
                notices << msg(MessageId::EditedPhotoSavedAs,
                    { QDir::toNativeSeparators(m_images.at(i)), QDir::toNativeSeparators(saved) });
            }
        } catch (const QuilloraError &failure) {
            // A failure is collected and the remaining photos are still saved.
            errors << failure.message();
        }
    }
    m_progress->close();
    if (!notices.isEmpty())
        MessageBox::information(this, notices.join(QLatin1Char('\n')));
    if (!errors.isEmpty()) {
        MessageBox::error(this, errors.join(QLatin1Char('\n')));
        // Any failure keeps the window open, after the notices are shown.
        return false;
    }
    return true;
}

// ---- Entry point ----

QString editImage(QWidget *parent, const QString &path, const std::function<void(const QString &)> &onImageUpdated,
    const QSize &phoneScreen)
{
    // The editor belongs to the caller's top-level window and lives only for this call.
    PhotoEditor editor(parent ? parent->window() : nullptr);
    editor.setPhoneScreen(phoneScreen);
    if (!editor.loadImage(QStringList{ path })) {
        MessageBox::error(parent, editor.errorString());
        // When loading fails, the caller gets its own path back and the window never opens.
        return path;
    }
    editor.exec();
    const QString now = editor.savedPathOf(path);
    // The callback receives the same path this function returns, whether or not anything was
    // saved.
    if (onImageUpdated)
        onImageUpdated(now);
    return now;
}
