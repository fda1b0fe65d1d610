/*
 * The photo editor window builds its commands, menus, tool bars and status bar from fixed tables
 * and the edit catalogue, shows one or several photos as pages, and sends every change through
 * TImageAdjust acting on an adapter around the image view. Edits run on a one-thread pool while a
 * local event loop keeps the window painting, and m_busy together with FOpeState gates every
 * command. An interactive operation (a line to straighten, a box to crop, a selection to clear, or
 * a black/white threshold with delayed preview) starts in an *Execute method that sets the state.
 * View signals then fill the position fields, and Submit or Cancel runs the edit and returns to
 * osNone. Closing asks about unsaved edits, and EditImage runs the window modally and returns the
 * path the window reports for the photo.
 */
#include "editing/frmeditimage.h"

#include "lang/formtranslator.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpapergeometry.h"
#include "util/error.h"
#include "util/imageio.h"
#include "util/paths.h"
#include "widgets/icons.h"
#include "widgets/imageview.h"
#include "widgets/inputdialogs.h"
#include "widgets/messagebox.h"
#include "widgets/progressform.h"
#include "widgets/zoombar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <new>

namespace {

// Dereferences the lookup directly, so every use relies on the catalogue holding a "Blackwhite"
// row; the reference points into the catalogue's static table.
const TParamEdit &blackWhite()
{
    return *FindParamEdit(QStringLiteral("Blackwhite"));
}

// One command of the window: its name is its objectName, so window
// translation reaches it.
struct CommandEntry
{
    // The window field that receives the new action; createActions assigns through it, so one
    // table row both describes a command and fills its field.
    QAction *TfrmEditImage::*member;
    const char *name;
    const char *caption;
    const char *hint;
    const char *icon;
    // Left empty, the command gets no shortcut.
    QKeySequence shortcut = {};
};

// The same size serves as the strip's icon size and as the size thumbnails are read at, so the
// pictures fit their cells.
constexpr int kThumbnailWidth = 130;
constexpr int kThumbnailHeight = 150;
// The threshold has to stay put this long before it is previewed.
constexpr qint64 kPreviewDelayMs = 500;
// How often tmrBW checks whether the threshold has rested. With the 500 ms delay, a preview starts
// between 500 and 600 ms after the last change.
constexpr int kPreviewTickMs = 100;
// Edits quicker than this never show the progress bar.
constexpr int kProgressDelayMs = 300;
constexpr int kInitialThreshold = 150;

// The bars begin with two of these lines, which set them apart from the zoom buttons before them.
QFrame *separator(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *result = new QLabel(text, parent);
    result->setObjectName(name);
    return result;
}

// The object name lets form translation reach the field; its keys go through the stInteger key
// filter.
QLineEdit *numberField(const QString &name, int width, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setFixedWidth(width);
    InstallKeyFilter(field, stInteger);
    return field;
}

// Falls back to the style's standard pixmap when the program has no icon of that name (a null
// QIcon).
QToolButton *iconButton(
    const QString &name, const char *icon, QStyle::StandardPixmap fallback, const QString &hint, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    const QIcon own = QuilloraIcon(icon);
    button->setIcon(own.isNull() ? QApplication::style()->standardIcon(fallback) : own);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

} // namespace

/**
 * An up-down control bound to a text field: its arrows step the number in
 * the field within a range. Its position follows the field while the field
 * holds a number.
 */
class TUpDown : public QWidget
{
public:
    // Builds two auto-repeating arrows, up above down, so holding one keeps stepping. Each click
    // first takes the field's number as the base: with "200" typed and the position still 150, Up
    // gives 201, not 151.
    TUpDown(QLineEdit *buddy, int minimum, int maximum, QWidget *parent)
        : QWidget(parent), m_buddy(buddy), m_minimum(minimum), m_maximum(maximum)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const int step : { +1, -1 }) {
            auto *arrow = new QToolButton(this);
            arrow->setObjectName(step > 0 ? QStringLiteral("btnUp") : QStringLiteral("btnDown"));
            arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            arrow->setAutoRepeat(true);
            arrow->setFixedSize(16, 11);
            layout->addWidget(arrow);
            QObject::connect(arrow, &QToolButton::clicked, this, [this, step] {
                syncFromBuddy();
                setPosition(m_position + step);
            });
        }
    }

    int position() const { return m_position; }
    /** Sets the position (kept in range) and writes it into the field. */
    void setPosition(int position)
    {
        // Out-of-range values are pulled in: 300 becomes 255 and -4 becomes 0. The field is
        // written only when its text differs, which ends the field, up-down and slider round trip
        // once all three agree.
        m_position = std::clamp(position, m_minimum, m_maximum);
        const QString text = QString::number(m_position);
        if (m_buddy->text() != text)
            m_buddy->setText(text);
    }
    /** Takes the field's number, kept in range, as the position; other text leaves it. */
    void syncFromBuddy()
    {
        // Text that is no number (empty, "abc") keeps the old position; "-5" becomes 0 and "999"
        // becomes 255.
        bool ok = false;
        const int number = m_buddy->text().toInt(&ok);
        if (ok)
            m_position = std::clamp(number, m_minimum, m_maximum);
    }

private:
    QLineEdit *m_buddy;
    int m_minimum;
    int m_maximum;
    int m_position = 0;
};

// ---- Adapter ----

bool TImageViewAdapter::loadFromFile(const QString &path, QString *error)
{
    // The error text is written only when a pointer is given, and the remembered file name changes
    // only after a successful load.
    if (!m_view->loadFromFile(path)) {
        if (error)
            *error = m_view->errorString();
        return false;
    }
    m_fileName = path;
    return true;
}

QImage TImageViewAdapter::image() const
{
    return m_view->image();
}

// Unlike showPreview, this also records which file the shown image now belongs to.
void TImageViewAdapter::showFile(const QImage &image, const QString &path)
{
    m_view->setImage(image);
    m_fileName = path;
}

void TImageViewAdapter::showPreview(const QImage &image)
{
    // A preview replaces the picture but keeps the file name, so the photo still belongs to its
    // file.
    m_view->setImage(image);
}

int TImageViewAdapter::jpegQuality() const
{
    return m_view->jpegQuality();
}

bool TImageViewAdapter::hasShapes() const
{
    return !m_view->vectorObjects().empty();
}

// The outputs are written only when a shape of that id exists; both pointers must be non-null.
bool TImageViewAdapter::shape(int id, QPoint *p1, QPoint *p2) const
{
    const TVectorObject *object = m_view->object(id);
    if (!object)
        return false;
    *p1 = object->p1;
    *p2 = object->p2;
    return true;
}

void TImageViewAdapter::removeShapes()
{
    m_view->removeAllObjects();
}

QRect TImageViewAdapter::selection() const
{
    return m_view->selection();
}

// Leaves the mouse mode alone unless it was Selection, so a shape-editing mode is not switched
// off.
void TImageViewAdapter::endSelection()
{
    m_view->clearSelection();
    if (m_view->mouseMode() == TImageView::Selection)
        m_view->setMouseMode(TImageView::NoMouse);
}

QColor TImageViewAdapter::backgroundColor() const
{
    return m_view->backgroundColor();
}

// ---- Window ----

TfrmEditImage::TfrmEditImage(QWidget *parent)
    : QDialog(parent), FimageAdjust(std::make_unique<TImageAdjust>()), m_workers(std::make_unique<QThreadPool>())
{
    setObjectName(QStringLiteral("frmEditImage"));
    setProperty("languageFile", QStringLiteral("uFrmEditImage.lng"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
        | Qt::WindowCloseButtonHint);
    // One edit at a time; the image operations spread over the global pool themselves.
    m_workers->setMaxThreadCount(1);
    // The threshold's change times (FThreadChange) are measured on this clock.
    m_clock.start();

    // The order matters: the tool bars and menus use the actions, and createToolBars and
    // createMenus use the layout and ievImage that createLayout makes.
    createActions();
    createLayout();
    createToolBars();
    createMenus();

    // Made after createLayout because it wraps ievImage; until then UpdateControls returns early.
    m_edited = std::make_unique<TImageViewAdapter>(ievImage);
    // The adjuster reports each newly written version through ImageUpdated and runs its heavy work
    // through runOffThread, so both adopt the window's progress handling.
    FimageAdjust->setOnUpdateImage([this](const QString &imageName) { ImageUpdated(imageName); });
    FimageAdjust->setWorkRunner([this](const std::function<void()> &work) { runOffThread(work); });

    // Repeats every 100 ms, but only from actBlackwhiteExecute on; it stops at submit, cancel or
    // close.
    tmrBW = new QTimer(this);
    tmrBW->setObjectName(QStringLiteral("tmrBW"));
    tmrBW->setInterval(kPreviewTickMs);
    connect(tmrBW, &QTimer::timeout, this, &TfrmEditImage::tmrBWTimer);
    // Single-shot: the progress bar appears only if the edit still runs after 300 ms, and
    // SetProcessing(false) stops the timer before it fires for quicker edits.
    tmrShowProgress = new QTimer(this);
    tmrShowProgress->setSingleShot(true);
    tmrShowProgress->setInterval(kProgressDelayMs);
    connect(tmrShowProgress, &QTimer::timeout, pbAdjust, &QWidget::show);

    // Gives the window a normal size to return to when the user leaves the maximized state.
    resize(1187, 758);
    setWindowState(Qt::WindowMaximized);
    // Sets the starting enabled and visible states now that the position and threshold bar actions
    // exist.
    UpdateControls();
}

TfrmEditImage::~TfrmEditImage()
{
    // Blocks until queued work is done, so no edit is still running when the members it uses are
    // destroyed.
    m_workers->waitForDone();
}

void TfrmEditImage::createActions()
{
    using M = TfrmEditImage;
    const CommandEntry commands[] = {
        { &M::actRotate, "actRotate", "Rotate", "Rotate image", "transform-rotate" },
        { &M::actCrop, "actCrop", "Crop", "Crop image", "transform-crop" },
        { &M::actClearColor, "actClearColor", "Clear selected area", "Clear selected area", "draw-eraser" },
        { &M::actUndo, "actUndo", "Undo", "Undo", "edit-undo", QKeySequence(QKeySequence::Undo) },
        { &M::actReload, "actReload", "Reload", "Reload", "document-revert", QKeySequence(Qt::Key_F5) },
        { &M::actSave, "actSave", "Save", "Save", "document-save", QKeySequence(QKeySequence::Save) },
        { &M::actCancel, "actCancel", "Cancel", "Cancel", "dialog-cancel" },
        { &M::actFitWhole, "actFitWhole", "Fit whole photo", "Fit the whole photo into the window", "zoom-fit-best",
            QKeySequence(QStringLiteral("Ctrl+9")) },
        { &M::actFitWidth, "actFitWidth", "Fit width", "Fit width", "zoom-fit-width" },
        { &M::actFitHeight, "actFitHeight", "Fit height", "Fit height", "zoom-fit-height" },
        { &M::actOriginalSize, "actOriginalSize", "Original size", "Original size", "zoom-original",
            QKeySequence(QStringLiteral("Ctrl+0")) },
        { &M::actZoomout, "actZoomout", "Zoom out", "Zoom out", "zoom-out", QKeySequence(QKeySequence::ZoomOut) },
        { &M::actZoomin, "actZoomin", "Zoom in", "Zoom in", "zoom-in", QKeySequence(QKeySequence::ZoomIn) },
    };
    for (const CommandEntry &command : commands) {
        auto *action = new QAction(QString::fromUtf8(command.caption), this);
        action->setObjectName(QLatin1String(command.name));
        action->setToolTip(QString::fromUtf8(command.hint));
        action->setStatusTip(QString::fromUtf8(command.hint));
        action->setIcon(QuilloraIcon(command.icon));
        action->setShortcut(command.shortcut);
        // Stores the new action in the window field the row names, for example actUndo.
        this->*(command.member) = action;
    }
    // Off until there is something to undo or save; setEditCommandsEnabled recomputes them later.
    actUndo->setEnabled(false);
    actReload->setEnabled(false);
    actSave->setEnabled(false);

    // The one-click edits, one command each, from the catalogue.
    for (const TOneClickEdit &edit : OneClickEdits()) {
        auto *action = new QAction(QString::fromUtf8(edit.caption), this);
        action->setObjectName(QStringLiteral("act") + QLatin1String(edit.id));
        action->setToolTip(QString::fromUtf8(edit.hint));
        action->setStatusTip(QString::fromUtf8(edit.hint));
        action->setIcon(QuilloraIcon(edit.icon));
        m_oneClickActions.push_back({ &edit, action });
        connect(action, &QAction::triggered, this, [this, action, &edit] { runOneClickEdit(action, edit); });
    }
    // The black/white command is built from the catalogue row but is not in m_oneClickActions, so
    // setEditCommandsEnabled enables it from its fixed list, not through the row's rule.
    const TParamEdit &preview = blackWhite();
    actBlackwhite = new QAction(QString::fromUtf8(preview.caption), this);
    actBlackwhite->setObjectName(QStringLiteral("act") + QLatin1String(preview.id));
    actBlackwhite->setToolTip(QString::fromUtf8(preview.hint));
    actBlackwhite->setStatusTip(QString::fromUtf8(preview.hint));
    actBlackwhite->setIcon(QuilloraIcon(preview.icon));
    connect(actRotate, &QAction::triggered, this, &TfrmEditImage::actRotateExecute);
    connect(actCrop, &QAction::triggered, this, &TfrmEditImage::actCropExecute);
    connect(actBlackwhite, &QAction::triggered, this, &TfrmEditImage::actBlackwhiteExecute);
    connect(actClearColor, &QAction::triggered, this, &TfrmEditImage::actClearColorExecute);
    connect(actUndo, &QAction::triggered, this, &TfrmEditImage::actUndoExecute);
    connect(actReload, &QAction::triggered, this, &TfrmEditImage::actReloadExecute);
    connect(actSave, &QAction::triggered, this, &TfrmEditImage::actSaveExecute);
    // Cancel closes through the close box's path, so both ask before edits are thrown away.
    connect(actCancel, &QAction::triggered, this, &QWidget::close);

    // After each zoom change, UpdateZoomLabel stores the shown zoom in FPreviewZoom, which
    // ShowPage reuses for the next page.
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
    // Original size sets the remembered zoom to 100 directly instead of reading it back from the
    // bar.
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

// Keeps catalogue order and filters by group, so menu order follows the catalogue rows.
QList<QAction *> TfrmEditImage::oneClickActions(TEditGroup group) const
{
    QList<QAction *> actions;
    for (const auto &[edit, action] : m_oneClickActions) {
        if (edit->group == group)
            actions << action;
    }
    return actions;
}

// Copies the pairs, drops those whose order is 0 or less, and sorts stably by order. A nullptr,
// which callers turn into a separator, goes wherever a turn meets a non-turn. With the catalogue's
// orders, places 1 to 6 are tone and filter edits and 7 to 10 are turns, so one separator lands
// before Rotate anticlockwise (7).
QList<QAction *> TfrmEditImage::toolBarOneClickActions() const
{
    auto onBar = m_oneClickActions;
    onBar.erase(
        std::remove_if(onBar.begin(), onBar.end(), [](const auto &entry) { return entry.first->toolBarOrder <= 0; }),
        onBar.end());
    std::stable_sort(onBar.begin(), onBar.end(),
        [](const auto &a, const auto &b) { return a.first->toolBarOrder < b.first->toolBarOrder; });
    // The turns and flips are a group of their own.
    QList<QAction *> actions;
    for (size_t i = 0; i < onBar.size(); ++i) {
        if (i > 0 && (onBar[i].first->group == TEditGroup::Turn) != (onBar[i - 1].first->group == TEditGroup::Turn))
            actions << nullptr;
        actions << onBar[i].second;
    }
    return actions;
}

// In every list a nullptr becomes a separator. The Edit menu reads Crop, separator, tone edits,
// separator, filter edits, matching the catalogue's group order.
void TfrmEditImage::createMenus()
{
    mmEdit = new QMenuBar(this);
    mmEdit->setObjectName(QStringLiteral("mmEdit"));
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
    addMenu(QStringLiteral("mniFile"), tr("File"), { actUndo, actReload, nullptr, actSave, actCancel });
    addMenu(QStringLiteral("mniView"), tr("View"),
        { actFitWhole, actFitWidth, actFitHeight, actOriginalSize, nullptr, actZoomout, actZoomin });
    addMenu(QStringLiteral("mniEdit"), tr("Edit"),
        QList<QAction *>{ actCrop, nullptr } + oneClickActions(TEditGroup::Tone) + QList<QAction *>{ nullptr }
            + oneClickActions(TEditGroup::Filter));
    addMenu(QStringLiteral("mniRotate"), tr("Rotate"),
        QList<QAction *>{ actRotate, nullptr } + oneClickActions(TEditGroup::Turn));
    // Needs the layout from createLayout; the menu bar then sits above the tool bars inserted at 0
    // and 1.
    layout()->setMenuBar(mmEdit);

    pmZoom = new QMenu(this);
    pmZoom->setObjectName(QStringLiteral("pmZoom"));
    fill(pmZoom, { actFitWhole, actFitWidth, actFitHeight, actOriginalSize, nullptr, actZoomout, actZoomin });
    // The view's right-click menu offers the same zoom actions as the View menu.
    ievImage->setContextMenu(pmZoom);
}

void TfrmEditImage::createToolBars()
{
    auto *root = static_cast<QVBoxLayout *>(layout());

    tlbEdit = new QToolBar(this);
    tlbEdit->setObjectName(QStringLiteral("tlbEdit"));
    tlbEdit->setFixedHeight(50);
    tlbEdit->setIconSize(QSize(32, 32));
    tlbEdit->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const QList<QAction *> editBar = toolBarOneClickActions()
        + QList<QAction *>{ nullptr, actRotate, actCrop, actBlackwhite, actClearColor, nullptr, actUndo, actReload,
              nullptr, actSave, actCancel };
    for (QAction *action : editBar) {
        if (!action) {
            tlbEdit->addSeparator();
            continue;
        }
        tlbEdit->addAction(action);
        QWidget *button = tlbEdit->widgetForAction(action);
        // Drops the "act" prefix, so actCrop's button becomes btnCrop and actContrastUp's becomes
        // btnContrastUp, the names the language file expects.
        button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    }
    // These show their caption beside the icon; the others are icons with a tool tip.
    for (QAction *action : { actRotate, actCrop, actUndo, actReload, actSave, actCancel }) {
        if (auto *button = qobject_cast<QToolButton *>(tlbEdit->widgetForAction(action)))
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    // Index 0 puts the edit bar above the zoom bar (index 1) and the splitter added in
    // createLayout.
    root->insertWidget(0, tlbEdit);

    tlbZoom = new TZoomBar(ievImage, this);
    tlbZoom->setObjectName(QStringLiteral("tlbZoom"));
    for (QAction *action :
        QList<QAction *>{ actFitWhole, actFitWidth, actFitHeight, actOriginalSize, nullptr, actZoomout, actZoomin }) {
        if (action)
            tlbZoom->addButton(action);
        else
            tlbZoom->addSeparator();
    }
    // The two panels are added as tool bar widgets; the actions returned for them are what
    // UpdateControls shows and hides per operation.
    createPositionBar();
    createThresholdBar();
    m_positionBarAction = tlbZoom->addWidget(pnlPosition);
    m_thresholdBarAction = tlbZoom->addWidget(pnlThreadhold);
    root->insertWidget(1, tlbZoom);
}

// The four fields take effect on editingFinished (Enter or focus leaving), one field at a time,
// through PositionEditExit.
void TfrmEditImage::createPositionBar()
{
    pnlPosition = new QWidget(this);
    pnlPosition->setObjectName(QStringLiteral("pnlPosition"));
    pnlPosition->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *bar = new QHBoxLayout(pnlPosition);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(4);
    bar->addWidget(separator(pnlPosition));
    bar->addWidget(separator(pnlPosition));
    edtLeft = numberField(QStringLiteral("edtLeft"), 37, pnlPosition);
    edtTop = numberField(QStringLiteral("edtTop"), 37, pnlPosition);
    edtWidth = numberField(QStringLiteral("edtWidth"), 37, pnlPosition);
    edtHeight = numberField(QStringLiteral("edtHeight"), 37, pnlPosition);
    bar->addWidget(label(QStringLiteral("lblLeft"), tr("Left:"), pnlPosition));
    bar->addWidget(edtLeft);
    bar->addWidget(label(QStringLiteral("lblTop"), tr("Top:"), pnlPosition));
    bar->addWidget(edtTop);
    bar->addWidget(label(QStringLiteral("lblWidth"), tr("Width:"), pnlPosition));
    bar->addWidget(edtWidth);
    bar->addWidget(label(QStringLiteral("lblHeight"), tr("Height:"), pnlPosition));
    bar->addWidget(edtHeight);
    btnSubmitOpe = iconButton(
        QStringLiteral("btnSubmitOpe"), "dialog-ok-apply", QStyle::SP_DialogApplyButton, tr("Submit"), pnlPosition);
    btnCancelOpe = iconButton(
        QStringLiteral("btnCancelOpe"), "dialog-cancel", QStyle::SP_DialogCancelButton, tr("Cancel"), pnlPosition);
    // Crop only: a box of the phone screen's shape, as large as the photo allows.
    btnPhoneShape = new QToolButton(pnlPosition);
    btnPhoneShape->setObjectName(QStringLiteral("btnPhoneShape"));
    btnPhoneShape->setIcon(QuilloraIcon("phone-crop"));
    btnPhoneShape->setText(tr("Phone shape"));
    btnPhoneShape->setToolTip(tr("A crop box of the phone screen's shape"));
    btnPhoneShape->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnPhoneShape->setAutoRaise(true);
    bar->addWidget(btnPhoneShape);
    connect(btnPhoneShape, &QToolButton::clicked, this, &TfrmEditImage::cropToPhoneShape);
    bar->addWidget(btnSubmitOpe);
    bar->addWidget(btnCancelOpe);
    for (QLineEdit *field : { edtLeft, edtTop, edtWidth, edtHeight })
        connect(field, &QLineEdit::editingFinished, this, [this, field] { PositionEditExit(field); });
    connect(btnSubmitOpe, &QToolButton::clicked, this, &TfrmEditImage::btnSubmitOpeClick);
    connect(btnCancelOpe, &QToolButton::clicked, this, &TfrmEditImage::btnCancelOpeClick);
}

// Field, up-down and slider all start at 150; textChanged and valueChanged keep them in step both
// ways, and every change of the field restarts the preview delay.
void TfrmEditImage::createThresholdBar()
{
    pnlThreadhold = new QWidget(this);
    pnlThreadhold->setObjectName(QStringLiteral("pnlThreadhold"));
    pnlThreadhold->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *bar = new QHBoxLayout(pnlThreadhold);
    bar->setContentsMargins(4, 0, 4, 0);
    bar->setSpacing(4);
    bar->addWidget(separator(pnlThreadhold));
    bar->addWidget(separator(pnlThreadhold));
    bar->addWidget(label(QStringLiteral("lblThreadhold"), tr("Threadhold value(0..255):"), pnlThreadhold));
    edtThreadhold = numberField(QStringLiteral("edtThreadhold"), 40, pnlThreadhold);
    edtThreadhold->setText(QString::number(kInitialThreshold));
    bar->addWidget(edtThreadhold);
    udThreadhold = new TUpDown(edtThreadhold, 0, 255, pnlThreadhold);
    udThreadhold->setObjectName(QStringLiteral("udThreadhold"));
    udThreadhold->setPosition(kInitialThreshold);
    bar->addWidget(udThreadhold);
    trckbrThreadhold = new QSlider(Qt::Horizontal, pnlThreadhold);
    trckbrThreadhold->setObjectName(QStringLiteral("trckbrThreadhold"));
    trckbrThreadhold->setRange(0, 255);
    trckbrThreadhold->setSingleStep(1);
    trckbrThreadhold->setValue(kInitialThreshold);
    trckbrThreadhold->setFixedWidth(150);
    bar->addWidget(trckbrThreadhold);
    btnSubmitBW = iconButton(
        QStringLiteral("btnSubmitBW"), "dialog-ok-apply", QStyle::SP_DialogApplyButton, tr("Submit"), pnlThreadhold);
    btnCancelBW = iconButton(
        QStringLiteral("btnCancelBW"), "dialog-cancel", QStyle::SP_DialogCancelButton, tr("Cancel"), pnlThreadhold);
    bar->addWidget(btnSubmitBW);
    bar->addWidget(btnCancelBW);
    connect(edtThreadhold, &QLineEdit::textChanged, this, &TfrmEditImage::edtThreadholdChange);
    connect(trckbrThreadhold, &QSlider::valueChanged, this, &TfrmEditImage::trckbrThreadholdChange);
    connect(btnSubmitBW, &QToolButton::clicked, this, &TfrmEditImage::btnSubmitBWClick);
    connect(btnCancelBW, &QToolButton::clicked, this, &TfrmEditImage::btnCancelBWClick);
}

// A child of the view in tool tip colours, hidden until showHint places it at the view's top-left
// corner.
QLabel *TfrmEditImage::createHintPanel(const QString &name, const QString &caption)
{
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
    splMain->setChildrenCollapsible(false);
    iemPages = new QListWidget(splMain);
    iemPages->setObjectName(QStringLiteral("iemPages"));
    iemPages->setViewMode(QListView::IconMode);
    iemPages->setFlow(QListView::TopToBottom);
    iemPages->setWrapping(false);
    iemPages->setMovement(QListView::Static);
    iemPages->setIconSize(QSize(kThumbnailWidth, kThumbnailHeight));
    iemPages->setFixedWidth(170);
    iemPages->setStyleSheet(QStringLiteral("QListWidget { background: white; }"));
    // Ignored while an edit runs or for a row outside the list (-1 after clearing). LoadImage
    // blocks this signal while it fills the strip.
    connect(iemPages, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0 || row >= Fimages.size() || m_busy)
            return;
        // Another page: an open operation belongs to the photo it was opened on.
        if (FOpeState == osBlackWhite)
            btnCancelBWClick();
        else if (FOpeState != osNone)
            cancelShapeOperation();
        if (!ShowPage(row))
            MessageBox::error(this, m_errorString);
    });

    ievImage = new TImageView(splMain);
    ievImage->setObjectName(QStringLiteral("ievImage"));
    ievImage->setBackgroundColor(Qt::white);
    ievImage->setMouseMode(TImageView::EditObjects);
    // The view takes all extra width; the page strip keeps its fixed 170 pixels.
    splMain->setStretchFactor(1, 1);
    connect(ievImage, &TImageView::objectDrawn, this, &TfrmEditImage::ievImageNewObject);
    connect(ievImage, &TImageView::mouseReleased, this, &TfrmEditImage::ievImageMouseUp);
    connect(ievImage, &TImageView::objectSelectionChanged, this, &TfrmEditImage::ievImageSelectObject);
    connect(ievImage, &TImageView::keyReleased, this, &TfrmEditImage::ievImageKeyUp);
    connect(ievImage, &TImageView::userZoomed, this, &TfrmEditImage::UpdateZoomLabel);
    root->addWidget(splMain, 1);

    pnlRotateHint =
        createHintPanel(QStringLiteral("pnlRotateHint"), tr("Draw a line, we will rotate it to horizontal"));
    pnlCropHint = createHintPanel(QStringLiteral("pnlCropHint"), tr("Draw a box,we will crop the selected area"));
    pnlClearHint = createHintPanel(QStringLiteral("pnlClearHint"), tr("Draw a box,we will clear the selected area"));

    stbStatus = new QStatusBar(this);
    stbStatus->setObjectName(QStringLiteral("stbStatus"));
    stbStatus->setSizeGripEnabled(false);
    stbPanel0 = new QLabel(stbStatus);
    stbPanel0->setObjectName(QStringLiteral("stbPanel0"));
    stbPanel0->setFixedWidth(250);
    stbPanel0->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    stbPanel1 = new QWidget(stbStatus);
    stbPanel1->setObjectName(QStringLiteral("stbPanel1"));
    stbPanel1->setFixedWidth(500);
    auto *progressLayout = new QHBoxLayout(stbPanel1);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    pbAdjust = new QProgressBar(stbPanel1);
    pbAdjust->setObjectName(QStringLiteral("pbAdjust"));
    // The operations do not report how far they are: the bar moves to show
    // that the edit is running.
    pbAdjust->setRange(0, 0);
    pbAdjust->setTextVisible(false);
    // The status bar keeps its height when the bar comes and goes.
    QSizePolicy keepSpace = pbAdjust->sizePolicy();
    keepSpace.setRetainSizeWhenHidden(true);
    pbAdjust->setSizePolicy(keepSpace);
    pbAdjust->hide();
    progressLayout->addWidget(pbAdjust);
    stbPanel2 = new QLabel(stbStatus);
    stbPanel2->setObjectName(QStringLiteral("stbPanel2"));
    stbPanel2->setFixedWidth(300);
    stbStatus->addWidget(stbPanel0);
    stbStatus->addWidget(stbPanel1);
    stbStatus->addWidget(stbPanel2);
    root->addWidget(stbStatus);
}

// ---- Showing and closing ----

void TfrmEditImage::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show the program asked for (show or exec) runs FormShow, not one the window system
    // makes when restoring.
    if (!event->spontaneous())
        FormShow();
}

// Also resets the threshold controls to 150 and clears FThreadChange, so no preview waits from an
// earlier opening.
void TfrmEditImage::FormShow()
{
    const QString caption = windowTitle();
    TranslateForm(this);
    // The caption is the photo's name, whatever the language.
    if (!Fimages.isEmpty())
        setWindowTitle(caption);
    ievImage->setJpegQuality(100);
    ievImage->setWheelScrollPercent(10);
    if (FOpeState == osNone)
        ievImage->setMouseMode(TImageView::EditObjects);
    // Starts each showing at 100 %, which also becomes the remembered zoom.
    if (ievImage->hasImage())
        actOriginalSize->trigger();
    udThreadhold->setPosition(kInitialThreshold);
    FThreadChange = 0;
    m_shownOnce = true;
}

void TfrmEditImage::closeEvent(QCloseEvent *event)
{
    // Saving shows the progress window, and an edit may be running: neither
    // may be cut short.
    if (TProgress::IsShow() || m_busy) {
        event->ignore();
        return;
    }
    // Edits are never thrown away without a word: save them, drop them, or stay.
    if (!m_closing && FimageAdjust->TotalUndoCount() > 0) {
        const int answer = MessageBox::questionWithCancel(this, Msg(MessageId::SaveEditedPhoto, { windowTitle() }));
        // Cancel, or Yes followed by a failed save, keeps the window open with its edits.
        if (answer == QMessageBox::Cancel || (answer == QMessageBox::Yes && !saveAndClose())) {
            event->ignore();
            return;
        }
        if (answer == QMessageBox::Yes) {
            // Saved: saveAndClose() has accepted the dialog already.
            tmrBW->stop();
            event->accept();
            return;
        }
    }
    // Reached after No, or when nothing was edited: the edits are dropped and the dialog ends as
    // rejected.
    tmrBW->stop();
    // Not QDialog::closeEvent: it would call reject(), which closes again.
    event->accept();
    done(QDialog::Rejected);
}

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
        // The threshold operation has its own cancel, because btnCancelOpeClick ignores
        // osBlackWhite.
        if (FOpeState == osBlackWhite)
            btnCancelBWClick();
        else if (FOpeState != osNone)
            btnCancelOpeClick();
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
        // Goes through close(), so closeEvent still asks about unsaved edits.
        actCancel->trigger();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

// ---- Pages ----

bool TfrmEditImage::LoadImage(const QStringList &images)
{
    Fimages = images;
    const bool several = images.size() > 1;
    // The strip shows only for two or more photos.
    iemPages->setVisible(several);
    {
        // Without the blocker, clearing and setting the row would fire currentRowChanged and load
        // pages before the list is complete; ShowPage(0) below loads the first page once.
        const QSignalBlocker blocker(iemPages);
        iemPages->clear();
        for (const QString &path : images) {
            auto *item = new QListWidgetItem(FileNameWithoutExt(path), iemPages);
            // The full path stays with the item; the visible text is only the name without
            // extension.
            item->setData(Qt::UserRole, path);
            // A hidden strip needs no pictures.
            if (several)
                item->setIcon(QPixmap::fromImage(ReadThumbnail(path, QSize(kThumbnailWidth, kThumbnailHeight))));
        }
        if (!images.isEmpty())
            iemPages->setCurrentRow(0);
    }
    // An empty list leaves an empty strip and reports the error through m_errorString.
    if (images.isEmpty()) {
        m_errorString = Msg(MessageId::NoPhotoToEdit);
        return false;
    }
    setWindowTitle(FileNameWithoutExt(images.first()));
    return ShowPage(0);
}

bool TfrmEditImage::ShowPage(int index)
{
    // The adjuster chooses which file to load for the page, and a failed load leaves the error in
    // m_errorString for the caller to show.
    const QString path = FimageAdjust->GetLastImagePath(Fimages.at(index));
    if (!m_edited->loadFromFile(path, &m_errorString))
        return false;
    // FPreviewZoom is 0 until a zoom is recorded, so the first page opens at 100 %.
    SetPhysicalZoom(FPreviewZoom != 0 ? FPreviewZoom : 100);
    UpdateZoomLabel();
    UpdateControls();
    return true;
}

void TfrmEditImage::ImageUpdated(const QString &imageName)
{
    // The thumbnail is refreshed only while the strip is shown and is put on the current item, the
    // page being edited.
    if (iemPages->isVisible()) {
        if (QListWidgetItem *item = iemPages->currentItem())
            item->setIcon(QPixmap::fromImage(ReadThumbnail(imageName, QSize(kThumbnailWidth, kThumbnailHeight))));
    }
    Q_EMIT imageUpdated(imageName);
}

// ---- Control state ----

void TfrmEditImage::setOpeState(TOperateState state)
{
    // Every state change recomputes the controls, so callers never update them by hand.
    FOpeState = state;
    UpdateControls();
}

void TfrmEditImage::setEditCommandsEnabled(bool enabled)
{
    // Builds the editor state the catalogue's rules read; the size is that of the image the view
    // shows now.
    TEditorState state;
    state.operationOpen = FOpeState != osNone;
    state.busy = m_busy;
    state.imageSize = ievImage->image().size();
    for (const auto &[edit, action] : m_oneClickActions)
        action->setEnabled(enabled && edit->enabled(state));
    for (QAction *action : { actBlackwhite, actClearColor, actRotate, actCrop })
        action->setEnabled(enabled);
    // Undo and Reload share a condition, for the current page only, while Save looks at the undo
    // count over all pages.
    const bool canUndo = enabled && FimageAdjust->CanUndo(*m_edited);
    actUndo->setEnabled(canUndo);
    actReload->setEnabled(canUndo);
    actSave->setEnabled(enabled && FimageAdjust->TotalUndoCount() > 0);
    actCancel->setEnabled(enabled);
}

void TfrmEditImage::setPositionBarEnabled(bool enabled)
{
    pnlPosition->setEnabled(enabled);
}

void TfrmEditImage::setThresholdBarEnabled(bool enabled)
{
    pnlThreadhold->setEnabled(enabled);
}

void TfrmEditImage::UpdateControls()
{
    if (!m_edited)
        return;
    // These three operations share the position bar; black/white has its own threshold bar.
    const bool shapeOperation = FOpeState == osRotate || FOpeState == osCrop || FOpeState == osClearColor;
    setEditCommandsEnabled(FOpeState == osNone);
    m_positionBarAction->setVisible(shapeOperation);
    setPositionBarEnabled(shapeOperation);
    m_thresholdBarAction->setVisible(FOpeState == osBlackWhite);
    setThresholdBarEnabled(FOpeState == osBlackWhite);
    // The tool bar shows and hides the widgets of its actions on its next
    // layout; lay it out now, so the focus can go to a field at once.
    tlbZoom->layout()->activate();
    if (shapeOperation) {
        // Submit needs something to apply.
        btnSubmitOpe->setEnabled(FOpeState == osClearColor ? ievImage->hasSelection() : ievImage->object(0) != nullptr);
        btnCancelOpe->setEnabled(true);
        btnPhoneShape->setVisible(FOpeState == osCrop);
        // Focus goes to the view, so Esc and Delete released there reach ievImageKeyUp.
        ievImage->setFocus();
    } else if (FOpeState == osBlackWhite) {
        edtThreadhold->setFocus();
    }
}

void TfrmEditImage::SetProcessing(bool busy, const QString &text)
{
    // Turns off every command and both bars while the edit runs.
    if (busy) {
        m_busy = true;
        stbPanel0->setText(text + QStringLiteral(": "));
        setEditCommandsEnabled(false);
        setPositionBarEnabled(false);
        setThresholdBarEnabled(false);
        tmrShowProgress->start();
        // Paints the status text at once, before the edit starts, instead of on a later event.
        stbPanel0->repaint();
    } else {
        m_busy = false;
        tmrShowProgress->stop();
        pbAdjust->hide();
        stbPanel0->clear();
        // UpdateControls restores the enabled states that fit FOpeState and m_busy.
        UpdateControls();
    }
}

// ---- Running edits ----

void TfrmEditImage::runOffThread(const std::function<void()> &work)
{
    // Waits in a local event loop instead of blocking, so painting and timers go on while clicks
    // and keys are held back.
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // The pool has one thread, so a second call waits its turn instead of running at the same
    // time.
    watcher.setFuture(QtConcurrent::run(m_workers.get(), work));
    // The window keeps painting and its timers run; clicks and keys wait
    // until the edit is done, when the commands are enabled again.
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Also covers work that finished before the loop could start, in which case exec was skipped.
    watcher.waitForFinished();
}

bool TfrmEditImage::runEdit(const QString &text, const std::function<void()> &call)
{
    // Refuses a second edit while one runs and reports it as failed.
    if (m_busy)
        return false;
    SetProcessing(true, text);
    QString error;
    // QuilloraError, out of memory and other std::exceptions each become a message box and a false
    // result; the controls are restored in every case before the message shows.
    try {
        call();
    } catch (const QuilloraError &failure) {
        error = failure.message();
    } catch (const std::bad_alloc &) {
        error = Msg(MessageId::EditOutOfMemory);
    } catch (const std::exception &failure) {
        error = QString::fromLocal8Bit(failure.what());
    }
    SetProcessing(false);
    if (!error.isEmpty()) {
        MessageBox::error(this, error);
        return false;
    }
    return true;
}

void TfrmEditImage::runOneClickEdit(QAction *action, const TOneClickEdit &edit)
{
    if (FOpeState != osNone)
        return;
    // The action's tool tip, the catalogue hint, becomes the status text; the edit row is kept by
    // reference to the catalogue's static table.
    runEdit(action->toolTip(), [this, &edit] { FimageAdjust->ApplyEdit(*m_edited, edit); });
}

// ---- Zoom ----

void TfrmEditImage::SetPhysicalZoom(double physicalZoom)
{
    tlbZoom->setPhysicalZoom(physicalZoom);
}

void TfrmEditImage::UpdateZoomLabel()
{
    // Remembers the zoom the bar shows, so the next page opens at it.
    FPreviewZoom = tlbZoom->showZoom();
}

// ---- File commands ----

void TfrmEditImage::actUndoExecute()
{
    if (FOpeState != osNone)
        return;
    // runEdit turns the undo away while another edit runs.
    runEdit(actUndo->toolTip(), [this] { FimageAdjust->Undo(*m_edited); });
}

void TfrmEditImage::actReloadExecute()
{
    if (FOpeState != osNone || m_busy)
        return;
    // Reloading drops edits, so the user must confirm first.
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
    // Set before accept(), so a close event that follows does not ask about edits again.
    m_closing = true;
    accept();
    return true;
}

bool TfrmEditImage::SaveAll()
{
    QStringList errors;
    QStringList notices;
    TProgress::OpenProgress(this);
    const int count = int(Fimages.size());
    for (int i = 0; i < count; ++i) {
        // Every step shows the window title, which is the first photo's name, whatever the page.
        const QString object = Msg(MessageId::SavingPhotoDetail, { windowTitle() });
        // With one photo the progress is shown as 0 of 0. With several it counts pages, and the 50
        // ms pause keeps each step visible.
        if (count == 1) {
            TProgress::ShowProgress(Msg(MessageId::SavingPhoto), object, 0, 0);
        } else {
            TProgress::ShowProgress(Msg(MessageId::SavingPhoto), object, i, count);
            QThread::msleep(50);
        }
        // Pages without edits are not written.
        if (!FimageAdjust->CanUndo(Fimages.at(i)))
            continue;
        try {
            const QString saved = FimageAdjust->Save(Fimages.at(i));
            // A save under another name is remembered in m_savedAs for savedPathOf and reported to
            // the user.
            if (!saved.isEmpty() && saved != Fimages.at(i)) {
                m_savedAs.insert(Fimages.at(i), saved);
                notices << Msg(MessageId::EditedPhotoSavedAs,
                    { QDir::toNativeSeparators(Fimages.at(i)), QDir::toNativeSeparators(saved) });
            }
        } catch (const QuilloraError &failure) {
            // A failed page does not stop the others; any failure returns false, so the window
            // stays open.
            errors << failure.message();
        }
    }
    TProgress::CloseProgress();
    if (!notices.isEmpty())
        MessageBox::information(this, notices.join(QLatin1Char('\n')));
    if (!errors.isEmpty()) {
        MessageBox::error(this, errors.join(QLatin1Char('\n')));
        return false;
    }
    return true;
}

// ---- Interactive operations ----

void TfrmEditImage::showHint(QLabel *panel)
{
    // Sized to its text and put at the view's top-left corner, above the photo.
    panel->adjustSize();
    panel->move(0, 0);
    panel->show();
    panel->raise();
}

void TfrmEditImage::hideHints()
{
    for (QLabel *panel : { pnlRotateHint, pnlCropHint, pnlClearHint })
        panel->hide();
}

void TfrmEditImage::actRotateExecute()
{
    if (FOpeState != osNone || m_busy)
        return;
    // The line drawn next is shape 0.
    ievImage->removeAllObjects();
    // Cosmetic, so the line stays 2 pixels wide at any zoom.
    QPen pen(Qt::black, 2);
    pen.setCosmetic(true);
    ievImage->setNewObjectPen(pen);
    ievImage->setMouseMode(TImageView::DrawLine);
    showHint(pnlRotateHint);
    setOpeState(osRotate);
}

void TfrmEditImage::actCropExecute()
{
    if (FOpeState != osNone || m_busy)
        return;
    ievImage->removeAllObjects();
    QPen pen(Qt::black, 2);
    pen.setCosmetic(true);
    ievImage->setNewObjectPen(pen);
    // Silver, but see-through, so the user sees what the box keeps.
    ievImage->setNewObjectBrush(QColor(192, 192, 192, 128));
    ievImage->setMouseMode(TImageView::DrawBox);
    showHint(pnlCropHint);
    setOpeState(osCrop);
}

void TfrmEditImage::actClearColorExecute()
{
    if (FOpeState != osNone || m_busy)
        return;
    ievImage->clearSelection();
    ievImage->setMouseMode(TImageView::Selection);
    showHint(pnlClearHint);
    setOpeState(osClearColor);
}

void TfrmEditImage::cropToPhoneShape()
{
    if (FOpeState != osCrop || m_busy || !ievImage->hasImage())
        return;
    // For a 1080×2400 screen and a 4000×3000 photo, scaled() fits the height: 1350×3000. Centring
    // gives p1 (1325, 0), and the inclusive corner p2 (2674, 2999).
    const QSize screen = PreferredPhoneScreen();
    const QSize photo = ievImage->image().size();
    // The largest box of the screen's shape, centred: the part the phone shows
    // at the middle page when the photo is this box.
    QSize box = screen.scaled(photo, Qt::KeepAspectRatio);
    // Keeps the box inside the photo and at least one pixel in each direction, however the scaling
    // rounds.
    box = box.boundedTo(photo).expandedTo(QSize(1, 1));
    const QPoint p1((photo.width() - box.width()) / 2, (photo.height() - box.height()) / 2);
    const QPoint p2 = p1 + QPoint(box.width() - 1, box.height() - 1);
    ievImage->removeAllObjects();
    const int id = ievImage->addObject(TVectorObject::Box, p1, p2);
    // Treated like a drawn box: it becomes adjustable and selected, and Submit is enabled.
    ievImageNewObject(id);
    fillPositionFields(p1, p2);
}

void TfrmEditImage::fillPositionFields(const QPoint &p1, const QPoint &p2)
{
    edtLeft->setText(QString::number(p1.x()));
    edtTop->setText(QString::number(p1.y()));
    // The fields show the difference of the two corners as width and height.
    edtWidth->setText(QString::number(p2.x() - p1.x()));
    edtHeight->setText(QString::number(p2.y() - p1.y()));
}

void TfrmEditImage::fillPositionFieldsFromObject()
{
    const QList<int> selected = ievImage->selectedObjectIds();
    // With no selection or several selected shapes, the fields keep their old values.
    if (selected.size() != 1)
        return;
    if (const TVectorObject *object = ievImage->object(selected.first()))
        fillPositionFields(object->p1, object->p2);
}

void TfrmEditImage::ievImageNewObject(int id)
{
    // Only line and box operations create shapes; the clear operation uses a selection instead.
    if (FOpeState != osRotate && FOpeState != osCrop)
        return;
    // One shape per operation: from now on the mouse adjusts it.
    ievImage->setMouseMode(TImageView::EditObjects);
    pnlRotateHint->hide();
    pnlCropHint->hide();
    if (const TVectorObject *drawn = ievImage->object(id)) {
        TVectorObject adjustable = *drawn;
        // Made selectable, movable and sizable, so the user can refine the shape before Submit.
        adjustable.selectable = adjustable.movable = adjustable.sizable = adjustable.visible = true;
        ievImage->updateObject(adjustable);
    }
    ievImage->selectObject(id);
    btnSubmitOpe->setEnabled(true);
}

void TfrmEditImage::ievImageMouseUp()
{
    switch (FOpeState) {
    case osRotate:
    case osCrop:
        fillPositionFieldsFromObject();
        break;
    case osClearColor:
        if (ievImage->hasSelection()) {
            const QRect area = ievImage->selection();
            // QRect's bottomRight is the last pixel inside the selection, like the inclusive
            // corners of a drawn shape.
            fillPositionFields(area.topLeft(), area.bottomRight());
            pnlClearHint->hide();
            btnSubmitOpe->setEnabled(true);
        } else {
            // Without a selection there is nothing to clear, so the fields are emptied and Submit
            // is disabled.
            for (QLineEdit *field : { edtLeft, edtTop, edtWidth, edtHeight })
                field->clear();
            btnSubmitOpe->setEnabled(false);
        }
        break;
    default:
        break;
    }
}

void TfrmEditImage::ievImageSelectObject()
{
    if (FOpeState == osRotate || FOpeState == osCrop || FOpeState == osClearColor)
        fillPositionFieldsFromObject();
}

void TfrmEditImage::ievImageKeyUp(int key)
{
    if (m_busy)
        return;
    if (key == Qt::Key_Escape) {
        // A press that the view kept to itself (ending a drag) never reached
        // the window; the release still ends the operation.
        if (FOpeState == osBlackWhite)
            btnCancelBWClick();
        else if (FOpeState != osNone)
            btnCancelOpeClick();
    } else if (key == Qt::Key_Delete && FOpeState == osClearColor && btnSubmitOpe->isEnabled()) {
        // With a selection present, Delete works as Submit for the clear operation.
        btnSubmitOpeClick();
    }
}

void TfrmEditImage::PositionEditExit(QLineEdit *field)
{
    bool ok = false;
    const int n = field->text().toInt(&ok);
    const TVectorObject *object = ievImage->object(0);
    // Text that is no number is ignored, and so is the field when there is no shape 0.
    if (!ok || !object)
        return;
    QPoint p1 = object->p1;
    QPoint p2 = object->p2;
    // Left and Top move the shape and keep its size: with x from 100 to 299, typing Left 150 gives
    // 150 to 349.
    if (field == edtLeft) {
        p2.setX(p2.x() + n - p1.x());
        p1.setX(n);
    } else if (field == edtTop) {
        p2.setY(p2.y() + n - p1.y());
        p1.setY(n);
    } else if (field == edtWidth) {
        // Width and Height keep the top-left corner and set the inclusive far corner: Width 200 at
        // x 100 gives p2.x 299.
        p2.setX(p1.x() + n - 1);
    } else {
        p2.setY(p1.y() + n - 1);
    }
    // Always changes shape 0, the single shape of the open operation.
    ievImage->setObjectCorners(0, p1, p2);
}

void TfrmEditImage::btnSubmitOpeClick()
{
    if (m_busy)
        return;
    bool done = true;
    switch (FOpeState) {
    case osRotate:
        done = runEdit(actRotate->toolTip(), [this] { FimageAdjust->rotateImage(*m_edited); });
        break;
    case osCrop:
        done = runEdit(actCrop->toolTip(), [this] { FimageAdjust->cropImage(*m_edited); });
        break;
    case osClearColor:
        done = runEdit(actClearColor->toolTip(), [this] { FimageAdjust->ClearSelectedArea(*m_edited); });
        break;
    default:
        // No shape operation is open, so the state stays as it is.
        return;
    }
    // After a failure the shape goes as on Cancel; the photo is as it was.
    if (!done) {
        ievImage->removeAllObjects();
        ievImage->clearSelection();
    }
    ievImage->setMouseMode(TImageView::EditObjects);
    hideHints();
    setOpeState(osNone);
}

void TfrmEditImage::cancelShapeOperation()
{
    // Rotate and crop drop their shape, and the clear operation drops its selection.
    if (FOpeState == osRotate || FOpeState == osCrop)
        ievImage->removeAllObjects();
    else if (FOpeState == osClearColor)
        ievImage->clearSelection();
    ievImage->setMouseMode(TImageView::EditObjects);
    hideHints();
    setOpeState(osNone);
}

void TfrmEditImage::btnCancelOpeClick()
{
    // Black/white is ended by btnCancelBWClick, never here.
    if (m_busy || FOpeState == osNone || FOpeState == osBlackWhite)
        return;
    cancelShapeOperation();
}

void TfrmEditImage::actBlackwhiteExecute()
{
    if (FOpeState != osNone || m_busy)
        return;
    // Opens the frame that previews work in, which SubmitPorcess or CancelProcess later closes.
    FimageAdjust->BeginProcess(*m_edited);
    // -1 means nothing is previewed yet, so Submit previews the field's value first.
    m_previewedThreshold = -1;
    setOpeState(osBlackWhite);
    // Marks a change now, so the first preview comes after the usual delay. The +1 keeps the mark
    // non-zero even at clock 0, since 0 means no pending change.
    FThreadChange = m_clock.elapsed() + 1;
    tmrBW->start();
}

void TfrmEditImage::edtThreadholdChange()
{
    // The up-down takes the typed number and the slider follows. A number outside 0..255 stays in
    // the field as typed, while the controls show it clamped.
    udThreadhold->syncFromBuddy();
    if (udThreadhold->position() != trckbrThreadhold->value())
        trckbrThreadhold->setValue(udThreadhold->position());
    FThreadChange = m_clock.elapsed() + 1;
}

void TfrmEditImage::trckbrThreadholdChange(int position)
{
    // Goes through the up-down into the field text, whose textChanged handler marks the change, so
    // dragging the slider also leads to a preview.
    if (udThreadhold->position() != position)
        udThreadhold->setPosition(position);
}

void TfrmEditImage::tmrBWTimer()
{
    if (m_busy || FOpeState != osBlackWhite)
        return;
    // Waits until the value has rested 500 ms: a change at 1000 ms is marked 1001, a tick at 1400
    // ms finds 400 and waits, and a tick at 1500 ms finds 500 and previews.
    if (FThreadChange == 0 || m_clock.elapsed() + 1 - FThreadChange < kPreviewDelayMs)
        return;
    // Cleared before the preview, so this change is previewed only once.
    FThreadChange = 0;
    const int threshold = fieldThreshold();
    if (runEdit(QStringLiteral("translate to Black/White as threadhold ") + edtThreadhold->text(),
            [this, threshold] { FimageAdjust->PreviewEdit(*m_edited, blackWhite(), threshold); })) {
        // Recorded only after a successful preview, so Submit redoes the preview after a failed
        // one.
        m_previewedThreshold = threshold;
        Q_EMIT blackWhitePreviewed(threshold);
    }
}

int TfrmEditImage::fieldThreshold() const
{
    bool ok = false;
    const int threshold = edtThreadhold->text().toInt(&ok);
    // Text that is no number previews and applies as 0.
    return ok ? threshold : 0;
}

void TfrmEditImage::btnSubmitBWClick()
{
    if (m_busy || FOpeState != osBlackWhite)
        return;
    tmrBW->stop();
    // What is applied is the number in the field, also when it was typed
    // after the last preview (or before the first).
    const int threshold = fieldThreshold();
    // Skips the preview when the field still holds the value last previewed, then closes the frame
    // as one step.
    const auto submit = [this, threshold] {
        if (threshold != m_previewedThreshold)
            FimageAdjust->PreviewEdit(*m_edited, blackWhite(), threshold);
        FimageAdjust->SubmitPorcess(*m_edited);
    };
    if (!runEdit(actBlackwhite->toolTip(), submit)) {
        // The newest version comes back; the frame opened for this operation closes.
        try {
            // The error was already shown by runEdit, so a failure to cancel is ignored here.
            FimageAdjust->CancelProcess(*m_edited);
        } catch (const QuilloraError &) { }
    }
    stbPanel0->clear();
    setOpeState(osNone);
}

void TfrmEditImage::btnCancelBWClick()
{
    if (m_busy || FOpeState != osBlackWhite)
        return;
    tmrBW->stop();
    // Runs through runEdit, so the busy state and any error message apply to the cancel as well.
    runEdit(actBlackwhite->toolTip(), [this] { FimageAdjust->CancelProcess(*m_edited); });
    stbPanel0->clear();
    setOpeState(osNone);
}

// ---- Entry point ----

QString EditImage(QWidget *parent, const QString &path, std::function<void(const QString &)> onImageUpdated)
{
    // Parented to the caller's top-level window and shown modally from the stack.
    TfrmEditImage editor(parent ? parent->window() : nullptr);
    if (!editor.LoadImage(QStringList{ path })) {
        MessageBox::error(parent, editor.errorString());
        // On a failed load the path comes back unchanged and the callback is not called.
        return path;
    }
    editor.exec();
    const QString now = editor.savedPathOf(path);
    // Called after every session that opened, with the current path even if nothing was saved.
    if (onImageUpdated)
        onImageUpdated(now);
    return now;
}
