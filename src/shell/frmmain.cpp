#include "shell/frmmain.h"

#include "apk/apkoutput.h"
#include "apk/defaultpublish.h"
#include "device/adbtool.h"
#include "device/frmnophone.h"
#include "editing/frmeditimage.h"
#include "lang/formtranslator.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/userconfig.h"
#include "project/wallpaperpackage.h"
#include "shell/imagesources.h"
#include "shell/phonepreview.h"
#include "shell/startup.h"
#include "shell/thumbnaillist.h"
#include "shell/thumbnailundo.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/imageio.h"
#include "util/paths.h"
#include "util/scratch.h"
#include "widgets/icons.h"
#include "widgets/imageview.h"
#include "widgets/inputdialogs.h"
#include "widgets/messagebox.h"
#include "widgets/progressform.h"
#include "widgets/zoombar.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

const QString kHomePage = QStringLiteral("https://www.lumra.com/quillora/");

// One command of the window: its name is its objectName, so window
// translation reaches it.
struct CommandEntry
{
    QAction *TfrmMain::*member;
    const char *name;
    const char *caption;
    const char *hint;
    QKeySequence shortcut;
    const char *icon;
};

QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = QuilloraIcon(name);
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

struct Thumbnail
{
    QImage picture;
    QString error;
};

} // namespace

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setProperty("languageFile", QStringLiteral("uMain.lng"));
    setWindowTitle(QStringLiteral("Quillora"));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        if (QFileInfo::exists(QStringLiteral("/usr/share/icons/breeze")))
            QIcon::setThemeName(QStringLiteral("breeze"));
    }
    createActions();
    createNewcomerCommands();
    createLayout();
    createToolBar();
    createMenus();
    m_phonePreview = new TPhonePreview(this);
    connect(m_phonePreview->toggleAction(), &QAction::toggled, this, &TfrmMain::updateActions);
    FormCreate();
    resize(1208, 758);
}

TfrmMain::~TfrmMain()
{
    // A listing still under way calls back no more: its busy pointer goes with the window.
    if (m_listingDevices)
        QApplication::restoreOverrideCursor();
    // The history must not report to a window that is half gone.
    QObject::disconnect(m_listUndo->stack(), nullptr, nullptr, nullptr);
    QObject::disconnect(m_listUndo, nullptr, nullptr, nullptr);
}

void TfrmMain::createActions()
{
    using M = TfrmMain;
    const CommandEntry commands[] = {
        { &M::actAddImages, "actAddImages", "Add images files", "Add photos from files", {}, "list-add" },
        { &M::actAddImageFolder, "actAddImageFolder", "Add images from folder", "Add every photo of a folder", {},
            "folder-add" },
        { &M::actLoadProject, "actLoadProject", "Load wallpaper", "Load wallpaper from config file",
            QKeySequence(QStringLiteral("Ctrl+L")), "document-open" },
        { &M::actBuild, "actBuild", "Build", "Build and install the wallpaper to android device",
            QKeySequence(QStringLiteral("Ctrl+B")), "run-build" },
        { &M::actBuildToFile, "actBuildToFile", "Build to file...",
            "Build the wallpaper and save it as an APK file, to install without a cable", {}, "document-save-as" },
        { &M::actHelp, "actHelp", "Help", "Open the help document", QKeySequence(Qt::Key_F1), "help-contents" },
        { &M::actAbout, "actAbout", "About", "About Quillora", {}, "help-about" },
        { &M::actContact, "actContact", "Contact", "Write to the makers of Quillora", {}, "mail-message-new" },
        { &M::actFitWidth, "actFitWidth", "Fit width", "Fit width", {}, "zoom-fit-width" },
        { &M::actFitHeight, "actFitHeight", "Fit height", "Fit height", {}, "zoom-fit-height" },
        { &M::actZoomout, "actZoomout", "Zoom out", "Zoom out", QKeySequence(QStringLiteral("Ctrl+-")), "zoom-out" },
        { &M::actZoomin, "actZoomin", "Zoom in", "Zoom in", QKeySequence(QStringLiteral("Ctrl++")), "zoom-in" },
        { &M::actReduction, "actReduction", "Reduction", "Show the photo at its printed size",
            QKeySequence(QStringLiteral("Ctrl+0")), "zoom-original" },
        { &M::actSaveProject, "actSaveProject", "Save wallpaper", "Save wallpaper as config file",
            QKeySequence(QStringLiteral("Ctrl+S")), "document-save" },
        { &M::actEditImage, "actEditImage", "Edit image", "Edit the selected photo", {}, "document-edit" },
        { &M::actNewWallpaper, "actNewWallpaper", "New wallpaper", "Create new wallpaper",
            QKeySequence(QStringLiteral("Ctrl+N")), "document-new" },
        { &M::actExit, "actExit", "Exit", "Exit", QKeySequence(QStringLiteral("Ctrl+Q")), "application-exit" },
        { &M::actRenameWallpaper, "actRenameWallpaper", "Rename wallpaper", "Rename the wallpaper",
            QKeySequence(Qt::Key_F2), "edit-rename" },
        { &M::actSelectAll, "actSelectAll", "Select all", "Select every photo", QKeySequence(QStringLiteral("Ctrl+A")),
            "edit-select-all" },
        { &M::actRemove, "actRemove", "Remove", "Remove the selected photos from the wallpaper", {}, "list-remove" },
        { &M::actClear, "actClear", "Clear", "Remove all photos from the wallpaper", {}, "edit-clear-all" },
        { &M::actMoveup, "actMoveup", "Move up", "Move the selected photos one place up",
            QKeySequence(QStringLiteral("Ctrl+Up")), "go-up" },
        { &M::actMovedown, "actMovedown", "Move down", "Move the selected photos one place down",
            QKeySequence(QStringLiteral("Ctrl+Down")), "go-down" },
        { &M::actMovefirst, "actMovefirst", "Move first", "Move the selected photos to the top",
            QKeySequence(QStringLiteral("Ctrl+Shift+Up")), "go-top" },
        { &M::actMovelast, "actMovelast", "Move last", "Move the selected photos to the bottom",
            QKeySequence(QStringLiteral("Ctrl+Shift+Down")), "go-bottom" },
        { &M::actImportProject, "actImportProject", "Import wallpaper", "Import wallpaper from package file",
            QKeySequence(QStringLiteral("Ctrl+I")), "document-import" },
        { &M::actExportProject, "actExportProject", "Export wallpaper", "Export wallpaper to package file",
            QKeySequence(QStringLiteral("Ctrl+E")), "document-export" },
    };
    for (const CommandEntry &command : commands) {
        auto *action = new QAction(QString::fromUtf8(command.caption), this);
        action->setObjectName(QLatin1String(command.name));
        action->setToolTip(QString::fromUtf8(command.hint));
        action->setStatusTip(QString::fromUtf8(command.hint));
        action->setShortcut(command.shortcut);
        action->setIcon(QuilloraIcon(command.icon));
        addAction(action);
        this->*(command.member) = action;
    }
    actSaveProject->setEnabled(false);
    actMoveup->setShortcutContext(Qt::WindowShortcut);
    actBuild->setEnabled(false);
    actBuildToFile->setEnabled(false);

    connect(actAddImages, &QAction::triggered, this, &TfrmMain::actAddImagesExecute);
    connect(actAddImageFolder, &QAction::triggered, this, &TfrmMain::actAddImageFolderExecute);
    connect(actNewWallpaper, &QAction::triggered, this, &TfrmMain::actNewWallpaperExecute);
    connect(actRenameWallpaper, &QAction::triggered, this, &TfrmMain::actRenameWallpaperExecute);
    connect(actRemove, &QAction::triggered, this, &TfrmMain::actRemoveExecute);
    connect(actClear, &QAction::triggered, this, &TfrmMain::actClearExecute);
    connect(actMoveup, &QAction::triggered, this, &TfrmMain::actMoveupExecute);
    connect(actMovedown, &QAction::triggered, this, &TfrmMain::actMovedownExecute);
    connect(actMovefirst, &QAction::triggered, this, &TfrmMain::actMovefirstExecute);
    connect(actMovelast, &QAction::triggered, this, &TfrmMain::actMovelastExecute);
    connect(actSelectAll, &QAction::triggered, this, &TfrmMain::actSelectAllExecute);
    connect(actSaveProject, &QAction::triggered, this, &TfrmMain::actSaveProjectExecute);
    connect(actLoadProject, &QAction::triggered, this, &TfrmMain::actLoadProjectExecute);
    connect(actExportProject, &QAction::triggered, this, &TfrmMain::actExportProjectExecute);
    connect(actImportProject, &QAction::triggered, this, &TfrmMain::actImportProjectExecute);
    connect(actHelp, &QAction::triggered, this, &TfrmMain::actHelpExecute);
    connect(actAbout, &QAction::triggered, this, &TfrmMain::actAboutExecute);
    connect(actContact, &QAction::triggered, this, &TfrmMain::actContactExecute);
    connect(actBuild, &QAction::triggered, this, &TfrmMain::actBuildExecute);
    connect(actBuildToFile, &QAction::triggered, this, &TfrmMain::actBuildToFileExecute);
    connect(actEditImage, &QAction::triggered, this, &TfrmMain::actEditImageExecute);
    // Exit asks about unsaved changes exactly as closing the window does.
    connect(actExit, &QAction::triggered, this, &QWidget::close);

    // Zoom commands; each leaves the mouse in hand mode.
    connect(actFitWidth, &QAction::triggered, this, [this] {
        pnlPageSetting->fitWidth();
        showZoom();
        setHandMode();
    });
    connect(actFitHeight, &QAction::triggered, this, [this] {
        pnlPageSetting->fitHeight();
        showZoom();
        setHandMode();
    });
    connect(actReduction, &QAction::triggered, this, [this] {
        setZoom(100);
        fOldZoom = 100;
        setHandMode();
    });
    connect(actZoomin, &QAction::triggered, this, [this] {
        pnlPageSetting->stepZoom(+20);
        showZoom();
        setHandMode();
    });
    connect(actZoomout, &QAction::triggered, this, [this] {
        pnlPageSetting->stepZoom(-20);
        showZoom();
        setHandMode();
    });

    mniZoombycrop = new QAction(tr("Zoom by crop"), this);
    mniZoombycrop->setObjectName(QStringLiteral("mniZoombycrop"));
    mniZoombycrop->setCheckable(true);
    mniMovebyhand = new QAction(tr("Move by hand"), this);
    mniMovebyhand->setObjectName(QStringLiteral("mniMovebyhand"));
    mniMovebyhand->setCheckable(true);
    mniMovebyhand->setChecked(true);
    auto *modes = new QActionGroup(this);
    modes->addAction(mniZoombycrop);
    modes->addAction(mniMovebyhand);
    connect(mniZoombycrop, &QAction::triggered, this, &TfrmMain::setCropZoomMode);
    connect(mniMovebyhand, &QAction::triggered, this, &TfrmMain::setHandMode);
}

void TfrmMain::createMenus()
{
    QMenuBar *mmMain = menuBar();
    mmMain->setObjectName(QStringLiteral("mmMain"));
    auto addMenu = [&](const QString &name, const QString &title, const QList<QAction *> &actions) {
        QMenu *menu = mmMain->addMenu(title);
        menu->setObjectName(name);
        for (QAction *action : actions) {
            if (action)
                menu->addAction(action);
            else
                menu->addSeparator();
        }
        return menu;
    };
    addMenu(QStringLiteral("mniFile"), tr("&File"),
        { actAddImages, actAddImageFolder, nullptr, actNewWallpaper, actRenameWallpaper, actWallpaperDetails, nullptr,
            actLoadProject, actSaveProject, actSaveProjectAs, nullptr, actImportProject, actExportProject, nullptr,
            actExit });
    addMenu(QStringLiteral("mniEdit"), tr("&Edit"),
        { actUndo, actRedo, nullptr, actSelectAll, nullptr, actMovefirst, actMoveup, actMovedown, actMovelast, nullptr,
            actRemove, actClear, nullptr, actEditImage });
    addMenu(QStringLiteral("mniView"), tr("&View"),
        { actFitWidth, actFitHeight, actReduction, nullptr, actZoomout, actZoomin, nullptr, mniZoombycrop,
            mniMovebyhand });
    addMenu(QStringLiteral("mniBuild"), tr("&Build"), { actBuild, actBuildToFile });
    addMenu(QStringLiteral("mniHelp"), tr("&Help"), { actHelp, actAbout, actContact });

    pmImageList = new QMenu(this);
    pmImageList->setObjectName(QStringLiteral("pmImageList"));
    pmImageList->addActions({ actAddImages, actAddImageFolder });
    pmImageList->addSeparator();
    pmImageList->addAction(actSelectAll);
    pmImageList->addSeparator();
    pmImageList->addActions({ actMovefirst, actMoveup, actMovedown, actMovelast });
    pmImageList->addSeparator();
    pmImageList->addActions({ actRemove, actClear, actUndo });
    pmImageList->addSeparator();
    pmImageList->addAction(actEditImage);
    iemFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(iemFiles, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &pos) { pmImageList->popup(iemFiles->viewport()->mapToGlobal(pos)); });

    pmZoom = new QMenu(this);
    pmZoom->setObjectName(QStringLiteral("pmZoom"));
    pmZoom->addActions({ actFitWidth, actFitHeight, actReduction });
    pmZoom->addSeparator();
    pmZoom->addActions({ actZoomout, actZoomin });
    pmZoom->addSeparator();
    pmZoom->addActions({ mniZoombycrop, mniMovebyhand });
    ievPreview->setContextMenu(pmZoom);
}

void TfrmMain::createToolBar()
{
    clbrMain = addToolBar(tr("Main"));
    clbrMain->setObjectName(QStringLiteral("clbrMain"));
    clbrMain->setMovable(false);
    clbrMain->setIconSize(QSize(24, 24));
    clbrMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    clbrMain->addAction(actNewWallpaper);

    pmAddImages = new QMenu(this);
    pmAddImages->setObjectName(QStringLiteral("pmAddImages"));
    pmAddImages->addActions({ actAddImages, actAddImageFolder });
    btnAddImages = new QToolButton(clbrMain);
    btnAddImages->setObjectName(QStringLiteral("btnAddImages"));
    btnAddImages->setText(tr("Add &photo"));
    btnAddImages->setToolTip(actAddImages->toolTip());
    btnAddImages->setIcon(themedIcon("list-add", QStyle::SP_FileDialogNewFolder));
    btnAddImages->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnAddImages->setPopupMode(QToolButton::MenuButtonPopup);
    btnAddImages->setMenu(pmAddImages);
    connect(btnAddImages, &QToolButton::clicked, actAddImages, &QAction::trigger);
    clbrMain->addWidget(btnAddImages);
    clbrMain->addSeparator();
    clbrMain->addAction(actLoadProject);
    clbrMain->addAction(actSaveProject);
    clbrMain->addSeparator();
    clbrMain->addAction(actBuild);
    clbrMain->addSeparator();
    clbrMain->addAction(actHelp);
    for (QAction *action : { actNewWallpaper, actLoadProject, actSaveProject, actBuild, actHelp }) {
        if (QWidget *button = clbrMain->widgetForAction(action))
            button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    }
    // The Build button's own menu offers the build without a phone.
    pmBuild = new QMenu(this);
    pmBuild->setObjectName(QStringLiteral("pmBuild"));
    pmBuild->addAction(actBuildToFile);
    if (auto *buildButton = qobject_cast<QToolButton *>(clbrMain->widgetForAction(actBuild))) {
        buildButton->setPopupMode(QToolButton::MenuButtonPopup);
        buildButton->setMenu(pmBuild);
    }
}

void TfrmMain::createLayout()
{
    pnlMain = new QSplitter(Qt::Horizontal, this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    pnlMain->setChildrenCollapsible(false);

    iemFiles = new TThumbnailList(pnlMain);
    connect(iemFiles, &TThumbnailList::userSelected, this, &TfrmMain::iemFilesImageSelect);
    connect(iemFiles, &TThumbnailList::deleteRequested, this, &TfrmMain::actRemoveExecute);
    connect(iemFiles, &QListWidget::itemDoubleClicked, this, [this] {
        if (actEditImage->isEnabled())
            actEditImage->trigger();
    });

    auto *previewArea = new QWidget(pnlMain);
    previewArea->setObjectName(QStringLiteral("pnlPreview"));
    ievPreview = new TImageView(previewArea);
    ievPreview->setObjectName(QStringLiteral("ievPreview"));
    tmrGetZoom = new QTimer(this);
    tmrGetZoom->setObjectName(QStringLiteral("tmrGetZoom"));
    tmrGetZoom->setInterval(50);
    tmrGetZoom->setSingleShot(true);
    connect(tmrGetZoom, &QTimer::timeout, this, &TfrmMain::showZoom);
    connect(ievPreview, &TImageView::userZoomed, tmrGetZoom, qOverload<>(&QTimer::start));

    pnlPageSetting = new TZoomBar(ievPreview, previewArea);
    pnlPageSetting->setObjectName(QStringLiteral("pnlPageSetting"));
    pnlPageSetting->addButton(actFitWidth);
    pnlPageSetting->addButton(actFitHeight);
    pnlPageSetting->addButton(actReduction);
    pnlPageSetting->addSeparator();
    pnlPageSetting->addButton(actZoomout);
    pnlPageSetting->addButton(actZoomin);
    pnlPageSetting->addSeparator();
    btnCropZoom = new QToolButton(pnlPageSetting);
    btnCropZoom->setObjectName(QStringLiteral("btnCropZoom"));
    btnCropZoom->setCheckable(true);
    btnCropZoom->setAutoRaise(true);
    btnCropZoom->setToolTip(tr("Zoom by crop: drag a rectangle to zoom into it"));
    btnCropZoom->setIcon(themedIcon("zoom-select", QStyle::SP_DialogApplyButton));
    btnHand = new QToolButton(pnlPageSetting);
    btnHand->setObjectName(QStringLiteral("btnHand"));
    btnHand->setCheckable(true);
    btnHand->setChecked(true);
    btnHand->setAutoRaise(true);
    btnHand->setToolTip(tr("Move by hand: drag the photo"));
    btnHand->setIcon(themedIcon("transform-browse", QStyle::SP_ArrowUp));
    btnHand->setAutoExclusive(true);
    btnCropZoom->setAutoExclusive(true);
    pnlPageSetting->addWidget(btnCropZoom);
    pnlPageSetting->addWidget(btnHand);
    connect(btnHand, &QToolButton::clicked, this, &TfrmMain::setHandMode);
    connect(btnCropZoom, &QToolButton::clicked, this, &TfrmMain::setCropZoomMode);
    pnlPageSetting->addSeparator();
    pnlPageSetting->addButton(actEditImage)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    auto *previewLayout = new QVBoxLayout(previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(pnlPageSetting);
    previewLayout->addWidget(createPreviewViews(previewArea), 1);

    pnlMain->addWidget(iemFiles);
    pnlMain->addWidget(previewArea);
    pnlMain->setStretchFactor(1, 1);
    pnlMain->setSizes({ TThumbnailList::kCellWidth + 30, 1000 });
    setCentralWidget(pnlMain);

    stbPanel = new QLabel(this);
    stbPanel->setObjectName(QStringLiteral("stbPanel"));
    statusBar()->setObjectName(QStringLiteral("statMain"));
    statusBar()->addWidget(stbPanel, 1);
    createStatusIndicators();

    // The install log floats over the bottom of the main area; it is not a
    // child of the main panel, so the busy state leaves it usable.
    pnlInstallApk = new QFrame(this);
    pnlInstallApk->setObjectName(QStringLiteral("pnlInstallApk"));
    pnlInstallApk->setFrameShape(QFrame::StyledPanel);
    pnlInstallApk->setAutoFillBackground(true);
    pnlInstallApk->resize(535, 198);
    auto *titleBar = new QWidget(pnlInstallApk);
    titleBar->setFixedHeight(30);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(4, 2, 4, 2);
    auto *title = new QLabel(QStringLiteral("Install log"), titleBar);
    title->setObjectName(QStringLiteral("lblInstallLog"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    btnClearMessages =
        new QPushButton(themedIcon("edit-clear-history", QStyle::SP_DialogResetButton), tr("Clear"), titleBar);
    btnClearMessages->setObjectName(QStringLiteral("btnClearMessages"));
    btnSaveMessages =
        new QPushButton(themedIcon("document-save-as", QStyle::SP_DialogSaveButton), tr("Save"), titleBar);
    btnSaveMessages->setObjectName(QStringLiteral("btnSaveMessages"));
    btnCancelInstall =
        new QPushButton(themedIcon("process-stop", QStyle::SP_BrowserStop), QStringLiteral("Stop"), titleBar);
    btnCancelInstall->setObjectName(QStringLiteral("btnCancelInstall"));
    btnCancelInstall->setToolTip(QStringLiteral("Stop the install"));
    btnCancelInstall->hide();
    btnCloseInstall = new QPushButton(themedIcon("window-close", QStyle::SP_TitleBarCloseButton), QString(), titleBar);
    btnCloseInstall->setObjectName(QStringLiteral("btnCloseInstall"));
    btnCloseInstall->setToolTip(tr("Close the install log"));
    btnCloseInstall->setFlat(true);
    titleLayout->addWidget(btnClearMessages);
    titleLayout->addWidget(btnSaveMessages);
    titleLayout->addSpacing(8);
    titleLayout->addWidget(title);
    titleLayout->addStretch();
    titleLayout->addWidget(btnCancelInstall);
    titleLayout->addWidget(btnCloseInstall);
    mmoInstallMessage = new QPlainTextEdit(pnlInstallApk);
    mmoInstallMessage->setObjectName(QStringLiteral("mmoInstallMessage"));
    mmoInstallMessage->setReadOnly(true);
    mmoInstallMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont logFont = mmoInstallMessage->font();
    logFont.setPixelSize(14);
    mmoInstallMessage->setFont(logFont);
    auto *logLayout = new QVBoxLayout(pnlInstallApk);
    logLayout->setContentsMargins(1, 1, 1, 1);
    logLayout->setSpacing(0);
    logLayout->addWidget(titleBar);
    logLayout->addWidget(mmoInstallMessage);
    pnlInstallApk->hide();
    connect(btnClearMessages, &QPushButton::clicked, this, &TfrmMain::btnClearMessagesClick);
    connect(btnSaveMessages, &QPushButton::clicked, this, &TfrmMain::btnSaveMessagesClick);
    connect(btnCloseInstall, &QPushButton::clicked, this, &TfrmMain::btnCloseInstallClick);
    connect(btnCancelInstall, &QPushButton::clicked, this, [] {
        if (AdbTool)
            AdbTool->cancelInstall();
    });

    pmDevices = new QMenu(this);
    pmDevices->setObjectName(QStringLiteral("pmDevices"));
    miRunInDevice = pmDevices->addMenu(tr("Run in device"));
    miRunInDevice->setObjectName(QStringLiteral("miRunInDevice"));
}

void TfrmMain::FormCreate()
{
    findJre();
    fOldZoom = 100;
    fProjectPath.clear();
    // Whatever name the settings file held, the program starts with no
    // wallpaper open.
    UserConfig->setApplicationName(QString());
    updateActions();
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    TranslateForm(this);
    applyPackageDefaults();
    setHandMode();
    updateActions();
    // Work files of copies that have ended (build folders, edit histories,
    // install copies) go; what a running copy (another build, a
    // quillora-build run) holds stays.
    CleanScratchFolder();
}

void TfrmMain::applyPackageDefaults()
{
    try {
        ApplyPackageDefaults();
    } catch (const QuilloraError &error) {
        MessageBox::error(this, error.message());
    }
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    layoutInstallPanel();
}

void TfrmMain::layoutInstallPanel()
{
    if (!pnlInstallApk || !pnlMain)
        return;
    // On the bottom edge of the main area, as wide as it.
    const QRect area = pnlMain->geometry();
    const int height = qMin(qMax(198, area.height() / 3), area.height());
    pnlInstallApk->setGeometry(area.left(), area.bottom() + 1 - height, area.width() - 1, height);
    pnlInstallApk->raise();
}

bool TfrmMain::askToSaveChanges(int messageIndex)
{
    if (!actSaveProject->isEnabled())
        return true;
    const QString name =
        fProjectPath.trimmed().isEmpty() ? QStringLiteral("New wallpaper") : ExtractFileName(fProjectPath);
    switch (MessageBox::questionWithCancel(this, Msg(messageIndex, { name }))) {
    case QMessageBox::Yes:
        // A save that was cancelled or failed leaves the save command
        // enabled: then the command stops rather than lose the work.
        actSaveProjectExecute();
        return !actSaveProject->isEnabled();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

bool TfrmMain::FormCloseQuery()
{
    return askToSaveChanges(MessageId::SaveChanges);
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TfrmMain::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    clbrMain->setEnabled(!busy);
    pnlMain->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TfrmMain::setStatusText(const QString &text)
{
    stbPanel->setText(text);
}

void TfrmMain::markChanged()
{
    m_identityChanged = true;
    updateActions();
}

// ---------------------------------------------------------------------------
// The photo list

void TfrmMain::appendImages(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    setBusy(true);
    ievPreview->removeAllObjects();

    // Thumbnails are decoded at thumbnail scale on all cores; the window
    // keeps painting and shows how far it is.
    const QSize box = TThumbnailList::pictureSize();
    const int total = int(paths.size());
    QFutureWatcher<Thumbnail> watcher;
    connect(&watcher, &QFutureWatcher<Thumbnail>::progressValueChanged, this, [this, total](int done) {
        setStatusText(Msg(MessageId::AddingPhotoStatus, { qMin(done + 1, total), total }));
    });
    QEventLoop loop;
    connect(&watcher, &QFutureWatcher<Thumbnail>::finished, &loop, &QEventLoop::quit);
    setStatusText(Msg(MessageId::AddingPhotoStatus, { 1, total }));
    // A pool of their own: Qt's painter fills large areas on the global pool,
    // so thumbnails decoded there would hold up every repaint of the window
    // until the last photo is read.
    static QThreadPool *const thumbnailPool = [] {
        auto *pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(QThread::idealThreadCount());
        return pool;
    }();
    watcher.setFuture(QtConcurrent::mapped(thumbnailPool, paths, [box](const QString &path) {
        Thumbnail thumbnail;
        thumbnail.picture = ReadThumbnail(path, box, &thumbnail.error);
        return thumbnail;
    }));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    watcher.disconnect(this); // late progress signals must not refill the status bar
    QStringList skipped;
    int added = 0;
    for (int i = 0; i < total; ++i) {
        if (watcher.resultAt(i).picture.isNull())
            skipped << watcher.resultAt(i).error;
        else
            ++added;
    }
    recordListChange(Msg(MessageId::UndoAddPhotos, { added }), [&] {
        for (int i = 0; i < total; ++i) {
            const Thumbnail thumbnail = watcher.resultAt(i);
            if (!thumbnail.picture.isNull())
                iemFiles->appendThumbnail(paths.at(i), FileNameWithoutExt(paths.at(i)), thumbnail.picture);
        }
    });
    setStatusText(QString());
    setBusy(false);

    if (added > 0)
        previewSelected();
    updateActions();
    if (!skipped.isEmpty()) {
        QMessageBox report(QMessageBox::Warning, QApplication::applicationName(),
            Msg(MessageId::PhotosNotAdded, { int(skipped.size()) }), QMessageBox::Ok, this);
        report.setInformativeText(Msg(MessageId::PhotoFormatsRead));
        report.setDetailedText(skipped.join(QLatin1Char('\n')));
        report.exec();
    }
}

void TfrmMain::showImageList(const TImageInfoList &images)
{
    iemFiles->clearThumbnails();
    appendImages(images.imagePaths());
}

TImageInfoList TfrmMain::collectImageList() const
{
    TImageInfoList images;
    for (const QString &path : iemFiles->paths())
        images.addImage(path);
    return images;
}

void TfrmMain::updateActions()
{
    updateIdentityViews();
    const bool open = UserConfig && !UserConfig->ApplicationName().isEmpty();
    for (QAction *action : { actAddImages, actAddImageFolder, actRenameWallpaper, actExportProject })
        action->setEnabled(open);
    if (btnAddImages)
        btnAddImages->setEnabled(open);

    const int count = iemFiles->count();
    const QList<QAction *> listCommands{ actBuild, actBuildToFile, actSelectAll, actMovefirst, actMoveup, actMovedown,
        actMovelast, actRemove, actClear, actEditImage };
    if (count == 0) {
        for (QAction *action : listCommands)
            action->setEnabled(false);
        return;
    }
    // One build (and its install) at a time, and none while the phones are asked for.
    actBuild->setEnabled(!m_building && !m_listingDevices);
    actBuildToFile->setEnabled(!m_building);
    actClear->setEnabled(true);
    actSelectAll->setEnabled(true);
    const QList<int> selected = iemFiles->selectedIndicesInOrder();
    if (selected.isEmpty()) {
        for (QAction *action : { actMovefirst, actMoveup, actMovedown, actMovelast, actRemove, actEditImage })
            action->setEnabled(false);
        return;
    }
    actEditImage->setEnabled(true);
    actRemove->setEnabled(true);
    const int lowest = *std::min_element(selected.begin(), selected.end());
    const int highest = *std::max_element(selected.begin(), selected.end());
    actMovefirst->setEnabled(lowest != 0);
    actMoveup->setEnabled(lowest != 0);
    actMovedown->setEnabled(highest != count - 1);
    actMovelast->setEnabled(highest != count - 1);
}

void TfrmMain::actAddImagesExecute()
{
    TImageFromFile source;
    appendImages(source.LoadImages(this));
}

void TfrmMain::actAddImageFolderExecute()
{
    TImageFromFolder source;
    appendImages(source.LoadImages(this));
}

void TfrmMain::actNewWallpaperExecute()
{
    if (!askToSaveChanges(MessageId::SaveChanges))
        return;
    const QString name =
        InputString(this, Msg(MessageId::WallpaperNameTerm), UserConfig->ApplicationName(), stString, false);
    if (!name.isEmpty()) {
        UserConfig->setApplicationName(name);
        iemFiles->clearThumbnails();
        ievPreview->clear();
        setStatusText(QString());
        applyPackageDefaults();
        fProjectPath.clear();
        markSaved(true);
    }
    updateActions();
}

void TfrmMain::actRenameWallpaperExecute()
{
    const QString name =
        InputString(this, Msg(MessageId::WallpaperNameTerm), UserConfig->ApplicationName(), stString, false);
    if (name.isEmpty())
        return;
    UserConfig->setApplicationName(name);
    markChanged();
}

void TfrmMain::actRemoveExecute()
{
    if (!actRemove->isEnabled() || iemFiles->selectedIndicesInOrder().isEmpty())
        return;
    if (!MessageBox::question(this, Msg(MessageId::RemoveSelectedPhotos)))
        return;
    ievPreview->removeAllObjects();
    // The photo that takes the place of the first removed one is selected
    // and shown, so the preview never keeps a photo that left the list.
    const QList<int> selected = iemFiles->selectedIndicesInOrder();
    const int first = *std::min_element(selected.begin(), selected.end());
    recordListChange(Msg(MessageId::UndoRemovePhotos, { int(selected.size()) }), [this, first] {
        iemFiles->removeSelected();
        iemFiles->selectOnly(qMin(first, iemFiles->count() - 1));
    });
    updateActions();
}

void TfrmMain::actClearExecute()
{
    if (iemFiles->count() == 0)
        return;
    if (!MessageBox::question(this, Msg(MessageId::RemoveAllPhotos)))
        return;
    recordListChange(Msg(MessageId::UndoClearPhotos), [this] { iemFiles->clearThumbnails(); });
    ievPreview->clear();
    ievPreview->removeAllObjects();
    setStatusText(QString());
    updateActions();
}

void TfrmMain::actMoveupExecute()
{
    recordListChange(Msg(MessageId::UndoMovePhotos), [this] {
        for (int index : iemFiles->selectedIndicesInOrder())
            iemFiles->moveThumbnail(index, index - 1);
    });
    updateActions();
}

void TfrmMain::actMovedownExecute()
{
    recordListChange(Msg(MessageId::UndoMovePhotos), [this] {
        QList<int> indices = iemFiles->selectedIndicesInOrder();
        std::reverse(indices.begin(), indices.end());
        for (int index : indices)
            iemFiles->moveThumbnail(index, index + 1);
    });
    updateActions();
}

namespace {

// True when the selected rows are exactly the rows first .. first + n - 1.
bool isBlockFrom(QList<int> rows, int first)
{
    std::sort(rows.begin(), rows.end());
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) != first + i)
            return false;
    }
    return true;
}

} // namespace

void TfrmMain::actMovefirstExecute()
{
    // Moves up until the first-selected photo is at the top and the whole
    // selection stands there with it, not only the first-selected one.
    recordListChange(Msg(MessageId::UndoMovePhotos), [this] {
        QList<int> selected = iemFiles->selectedIndicesInOrder();
        while (!selected.isEmpty() && (selected.first() > 0 || !isBlockFrom(selected, 0))) {
            actMoveupExecute();
            const QList<int> after = iemFiles->selectedIndicesInOrder();
            if (after == selected)
                break;
            selected = after;
        }
    });
    updateActions();
}

void TfrmMain::actMovelastExecute()
{
    recordListChange(Msg(MessageId::UndoMovePhotos), [this] {
        QList<int> selected = iemFiles->selectedIndicesInOrder();
        while (!selected.isEmpty() && !isBlockFrom(selected, iemFiles->count() - int(selected.size()))) {
            actMovedownExecute();
            const QList<int> after = iemFiles->selectedIndicesInOrder();
            if (after == selected)
                break;
            selected = after;
        }
    });
    updateActions();
}

void TfrmMain::actSelectAllExecute()
{
    iemFiles->selectAllInOrder();
    updateActions();
}

// ---------------------------------------------------------------------------
// Preview and zoom

bool TfrmMain::loadPreview(const QString &path)
{
    return ievPreview->loadFromFile(path);
}

void TfrmMain::setZoom(double physicalZoom)
{
    pnlPageSetting->setPhysicalZoom(physicalZoom);
}

void TfrmMain::showZoom()
{
    fOldZoom = pnlPageSetting->showZoom();
}

void TfrmMain::setHandMode()
{
    btnHand->setChecked(true);
    mniZoombycrop->setChecked(false);
    mniMovebyhand->setChecked(true);
    ievPreview->setMouseMode(TImageView::Hand);
}

void TfrmMain::setCropZoomMode()
{
    btnCropZoom->setChecked(true);
    mniZoombycrop->setChecked(true);
    mniMovebyhand->setChecked(false);
    ievPreview->setMouseMode(TImageView::CropZoom);
}

void TfrmMain::previewSelected()
{
    // The selected photo is loaded afresh from its file; with nothing
    // selected the welcome panel takes the preview's place.
    ievPreview->clear();
    updateActions();
}

void TfrmMain::iemFilesImageSelect()
{
    updateActions();
}

// ---------------------------------------------------------------------------
// Project files

bool TfrmMain::writeProject(const QString &path)
{
    try {
        WriteProjectFile(path, *UserConfig, collectImageList());
        return true;
    } catch (const QuilloraError &error) {
        MessageBox::error(this, error.message());
        return false;
    }
}

bool TfrmMain::readProject(const QString &path)
{
    try {
        QStringList leftOut;
        const TImageInfoList images = ReadProjectFile(path, *UserConfig, &leftOut);
        fProjectPath = path;
        showImageList(images);
        m_listUndo->clear(); // the loaded list is where its history starts
        // One notice names every photo that was left out, before a save
        // removes them from the file for good.
        if (!leftOut.isEmpty()) {
            MessageBox::information(
                this, Msg(MessageId::PhotosLeftOut, { LeftOutPhotoLines(leftOut).join(QLatin1Char('\n')) }));
        }
        return true;
    } catch (const QuilloraError &error) {
        MessageBox::error(this, error.message());
        return false;
    }
}

namespace {

QString dialogFolder(const QString &lastFile, const QString &fallback)
{
    return lastFile.isEmpty() ? fallback : ExtractFilePath(lastFile);
}

} // namespace

bool TfrmMain::saveProjectAs()
{
    const QString folder =
        dialogFolder(UserConfig->saveProjectFile(), GetUserDataFolder() + QStringLiteral("Projects/"));
    QFileDialog dialog(this, actSaveProject->text(), folder, Msg(MessageId::XmlFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(FileNameWithoutExt(UserConfig->ApplicationName()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    UserConfig->setSaveProjectFile(path);
    if (QFileInfo::exists(path) && !MessageBox::question(this, Msg(MessageId::ReplaceProjectFile, { path })))
        return false;
    if (!writeProject(path))
        return false;
    // From now on Save writes to this file without asking.
    fProjectPath = path;
    return true;
}

void TfrmMain::actSaveProjectExecute()
{
    const bool saved = fProjectPath.isEmpty() ? saveProjectAs() : writeProject(fProjectPath);
    if (saved) {
        markSaved(false);
        actExportProject->setEnabled(true);
    }
}

void TfrmMain::actLoadProjectExecute()
{
    if (!askToSaveChanges(MessageId::SaveBeforeLoading))
        return;
    const QString folder =
        dialogFolder(UserConfig->loadProjectFile(), GetUserDataFolder() + QStringLiteral("Projects/"));
    const QString path =
        QFileDialog::getOpenFileName(this, actLoadProject->text(), folder, Msg(MessageId::XmlFileFilter));
    // A cancelled dialog leaves the wallpaper as it was, unsaved changes
    // included; an unreadable file is reported and changes nothing.
    if (path.isEmpty())
        return;
    UserConfig->setLoadProjectFile(path);
    if (!readProject(path))
        return;
    markSaved(true);
    actExportProject->setEnabled(true);
    previewSelected();
    updateActions();
}

// ---------------------------------------------------------------------------
// Wallpaper packages

void TfrmMain::actExportProjectExecute()
{
    // Nothing to export while no wallpaper is open.
    if (!UserConfig || UserConfig->ApplicationName().isEmpty())
        return;
    const QString proposedFrom = fProjectPath.isEmpty() ? UserConfig->ApplicationName() : fProjectPath;
    const QString folder =
        UserConfig->savePackageFile().isEmpty() ? QString() : ExtractFilePath(UserConfig->savePackageFile());
    QFileDialog dialog(this, actExportProject->text(), folder, Msg(MessageId::PackageFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pwp"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(FileNameWithoutExt(proposedFrom));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    UserConfig->setSavePackageFile(path);
    exportPackage(path);
}

bool TfrmMain::exportPackage(const QString &packagePath)
{
    if (!UserConfig || UserConfig->ApplicationName().isEmpty())
        return false;
    const QString projectName = PackageProjectFilePath(packagePath, fProjectPath, UserConfig->ApplicationName());
    if (QFileInfo::exists(packagePath) && !MessageBox::question(this, Msg(MessageId::ReplacePackage, { projectName })))
        return false;
    // The package's project file is written in a folder of the export's own
    // and goes with it: no file beside the package is ever written or
    // replaced, and an existing package is replaced only once the new one
    // is complete.
    ScratchArea area(QStringLiteral("export"));
    if (!area.isValid()) {
        MessageBox::error(this, area.errorString());
        return false;
    }
    const QString projectFile = area.path() + ExtractFileName(projectName);
    if (!writeProject(projectFile))
        return false;
    const TImageInfoList images = collectImageList();
    TProgress::OpenProgress(this);
    const QString caption = actExportProject->text();
    TProgress::ShowProgress(caption, ExtractFileName(packagePath), 0, 0);
    try {
        ExportWallpaperPackage(packagePath, projectFile, images, [packagePath, caption](qint64 done, qint64 total) {
            if (total > 0)
                TProgress::ShowProgress(caption, ExtractFileName(packagePath), int(done * 100 / total), 100);
        });
    } catch (const QuilloraError &error) {
        TProgress::CloseProgress();
        MessageBox::error(this, error.message());
        return false;
    }
    TProgress::CloseProgress();
    MessageBox::information(this, Msg(MessageId::PackageExported, { packagePath }));
    return true;
}

void TfrmMain::actImportProjectExecute()
{
    if (!askToSaveChanges(MessageId::SaveBeforeLoading))
        return;
    const QString folder =
        UserConfig->loadPackageFile().isEmpty() ? QString() : ExtractFilePath(UserConfig->loadPackageFile());
    const QString path =
        QFileDialog::getOpenFileName(this, actImportProject->text(), folder, Msg(MessageId::PackageFileFilter));
    if (path.isEmpty())
        return;
    UserConfig->setLoadPackageFile(path);
    importPackage(path);
}

bool TfrmMain::importPackage(const QString &packagePath)
{
    // A folder named after the package beside it; where that cannot be
    // written, the user picks one.
    QString target = DefaultImportFolder(packagePath);
    if (!QFileInfo(ExtractFilePath(packagePath)).isWritable()) {
        QString chosen;
        if (!BrowseForFolder(this, Msg(MessageId::UnpackInto), QString(), chosen))
            return false;
        target = AddTrailingBackslash(chosen) + FileNameWithoutExt(packagePath);
    }
    QString project;
    QStringList leftOut;
    try {
        project = ImportWallpaperPackage(packagePath, target, &leftOut);
    } catch (const QuilloraError &error) {
        MessageBox::error(this, error.message());
        return false;
    }
    UserConfig->setLoadProjectFile(project);
    if (!readProject(project))
        return false;
    if (!leftOut.isEmpty()) {
        QStringList names;
        for (const QString &named : leftOut)
            names << QDir::toNativeSeparators(named);
        MessageBox::information(this, Msg(MessageId::PackagePhotosLeftOut, { names.join(QLatin1Char('\n')) }));
    }
    markSaved(true);
    actExportProject->setEnabled(true);
    previewSelected();
    updateActions();
    setStatusText(Msg(MessageId::WallpaperUnpacked, { QDir::toNativeSeparators(ExtractFilePath(project)) }));
    return true;
}

// ---------------------------------------------------------------------------
// Build and install

void TfrmMain::actBuildExecute()
{
    if (m_building || m_listingDevices || iemFiles->count() == 0)
        return;
    if (!AdbTool) {
        MessageBox::error(this, Msg(MessageId::DevicesUnavailable));
        return;
    }
    // The phones are asked for on another thread: the window stays alive
    // however long the bridge takes, with a busy pointer and no second Build.
    listDevices([this](const QStringList &devices) {
        if (!devices.isEmpty()) {
            chooseDevice(devices);
            return;
        }
        TfrmNoPhone dialog(this, AdbTool);
        dialog.exec();
        if (dialog.saveToFile()) {
            actBuildToFileExecute();
            return;
        }
        // The phone the dialog saw may have gone again by now: then the
        // dialog comes back rather than nothing happening.
        if (dialog.doPublish()) {
            listDevices([this](const QStringList &found) {
                if (found.isEmpty())
                    actBuildExecute();
                else
                    chooseDevice(found);
            });
        }
    });
}

void TfrmMain::listDevices(const std::function<void(const QStringList &)> &then)
{
    if (!AdbTool)
        return;
    // A question still out (the no-phone dialog's own) is answered first.
    if (AdbTool->isListing()) {
        QTimer::singleShot(100, this, [this, then] { listDevices(then); });
        return;
    }
    m_listingDevices = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    updateActions();
    AdbTool->listDevicesAsync(this, [this, then](const QStringList &devices, const QString &error) {
        m_listingDevices = false;
        QApplication::restoreOverrideCursor();
        updateActions();
        if (!error.isEmpty()) {
            MessageBox::error(this, Msg(MessageId::DevicesNotListed) + QStringLiteral("\n\n") + error);
            return;
        }
        then(devices);
    });
}

void TfrmMain::chooseDevice(const QStringList &devices)
{
    if (devices.size() == 1) {
        deviceChosen(devices.first());
        return;
    }
    if (devices.size() > 1) {
        miRunInDevice->clear();
        for (const QString &label : devices) {
            // "&" in a phone's name is a letter, not a shortcut mark.
            QString text = label;
            QAction *entry = miRunInDevice->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
            entry->setData(label);
            connect(entry, &QAction::triggered, this, [this, entry] { deviceChosen(entry->data().toString()); });
        }
        QWidget *button = clbrMain->widgetForAction(actBuild);
        const QPoint at = button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height()))
                                                        : mapToGlobal(QPoint(0, 0));
        pmDevices->popup(at);
    }
}

void TfrmMain::deviceChosen(const QString &label)
{
    // A phone that cannot take the wallpaper gets what to do, not a build.
    const QString advice = AdbTool ? DeviceAdvice(AdbTool->deviceByLabel(label)) : QString();
    if (!advice.isEmpty()) {
        MessageBox::information(this, advice);
        return;
    }
    buildForDevice(label);
}

void TfrmMain::addLogLine(const QString &text)
{
    mmoInstallMessage->appendPlainText(text);
    QApplication::processEvents();
}

void TfrmMain::buildForDevice(const QString &deviceLabel)
{
    runBuild(deviceLabel, QString());
}

void TfrmMain::actBuildToFileExecute()
{
    if (m_building || iemFiles->count() == 0)
        return;
    // Nothing is made before the APK is placed: a folder not there yet
    // leaves the choice to start at home.
    QString folder = fProjectPath.trimmed().isEmpty() ? GetUserDataFolder() + QStringLiteral("Projects/")
                                                      : ExtractFilePath(fProjectPath);
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    QString name = UserConfig->ApplicationName().trimmed();
    // A wallpaper's name may hold what a file name cannot.
    static const QRegularExpression unfit(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]"));
    name.replace(unfit, QStringLiteral("_"));
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        name.prepend(QStringLiteral("Wallpaper"));
    QFileDialog dialog(this, Msg(MessageId::SaveApkTitle), folder, Msg(MessageId::ApkFileFilter));
    dialog.setObjectName(QStringLiteral("dlgSaveApk"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("apk"));
    dialog.selectFile(name + QStringLiteral(".apk"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString target = dialog.selectedFiles().first();
    // Checked before anything is built: the build never ends by replacing
    // the project or one of its photos, nor in a folder it cannot write.
    const QString refusal =
        ApkOutput::checkTarget(target, QStringList{ fProjectPath } + collectImageList().imagePaths());
    if (!refusal.isEmpty()) {
        MessageBox::error(this, refusal);
        return;
    }
    runBuild(QString(), target);
}

void TfrmMain::runBuild(const QString &deviceLabel, const QString &target)
{
    if (m_building)
        return;
    m_building = true;
    m_installStarted = false;
    setBusy(true);
    updateActions();
    layoutInstallPanel();
    pnlInstallApk->show();
    pnlInstallApk->raise();
    QApplication::processEvents();
    if (!target.isEmpty())
        addLogLine(Msg(MessageId::BuildingToFile, { QDir::toNativeSeparators(target) }));
    {
        TDefaultPublish driver(
            std::make_unique<TPhotoPublish>(collectImageList(), [this](const QString &line) { addLogLine(line); }),
            [this, target](const QString &packageFile, const QString &deviceName) {
                if (target.isEmpty())
                    buildFinished(packageFile, deviceName);
                else
                    saveBuiltPackage(packageFile, target);
            },
            [this](const QString &text) {
                addLogLine(text);
                MessageBox::error(this, text);
            });
        driver.publishApplication(deviceLabel);
    }
    if (!m_installStarted)
        endBuild();
}

void TfrmMain::saveBuiltPackage(const QString &packageFile, const QString &target)
{
    QString problem = ApkOutput::checkBuiltPackage(packageFile);
    if (problem.isEmpty())
        problem = ApkOutput::placeBuiltPackage(packageFile, target);
    if (!problem.isEmpty()) {
        addLogLine(problem);
        MessageBox::error(this, problem);
        return;
    }
    addLogLine(Msg(MessageId::ApkWritten, { QDir::toNativeSeparators(target) }));
    addLogLine(Msg(MessageId::InstallWithoutCable, { QDir::toNativeSeparators(TDefaultPublish::defaultKeyStore()) }));
}

void TfrmMain::buildFinished(const QString &packageFile, const QString &deviceName)
{
    if (packageFile.isEmpty() || !QFileInfo::exists(packageFile))
        return;
    addLogLine(Msg(MessageId::InstallingOn, { deviceName }));
    m_installStarted = AdbTool
        && AdbTool->installToDevices(deviceName, packageFile, [this](const QString &text) { installFinished(text); });
    if (!m_installStarted)
        addLogLine(Msg(MessageId::InstallNotStarted));
    btnCancelInstall->setVisible(m_installStarted);
}

void TfrmMain::installFinished(const QString &text)
{
    addLogLine(text.trimmed());
    endBuild();
}

void TfrmMain::endBuild()
{
    m_building = false;
    m_installStarted = false;
    btnCancelInstall->hide();
    setBusy(false);
    updateActions();
}

void TfrmMain::btnClearMessagesClick()
{
    mmoInstallMessage->clear();
}

void TfrmMain::btnSaveMessagesClick()
{
    if (mmoInstallMessage->document()->isEmpty())
        return;
    QFileDialog dialog(this, Msg(MessageId::SaveInstallLog), ExtractFilePath(UserConfig->savedMessageFile()),
        Msg(MessageId::LogFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("log"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    if (ExtractFileExt(path).isEmpty())
        path += QStringLiteral(".log");
    QSaveFile file(path);
    const QByteArray text = (mmoInstallMessage->toPlainText() + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !CommitSaveFile(file)) {
        MessageBox::error(
            this, Msg(MessageId::InstallLogNotSaved, { QDir::toNativeSeparators(path), WriteFailureReason(file) }));
        return;
    }
    UserConfig->setSavedMessageFile(path);
}

void TfrmMain::btnCloseInstallClick()
{
    pnlInstallApk->hide();
}

// ---------------------------------------------------------------------------
// Editing

void TfrmMain::actEditImageExecute()
{
    const int index = iemFiles->currentSelectedIndex();
    if (index < 0)
        return;
    const QString original = iemFiles->pathAt(index);
    // The wallpaper keeps the photo's path; its thumbnail and the preview
    // follow what the editor saved into that file. A photo of a type that
    // cannot be written (GIF) is saved into a new file, which takes its place.
    const QString path = EditImage(this, original, {});
    if (path != original) {
        // One step of the list's history, so undo and redo keep the new file.
        recordListChange(
            Msg(MessageId::UndoPhotoSavedAsNew), [this, &original, &path] { iemFiles->replacePath(original, path); });
        markChanged();
    }
    QString error;
    const QImage picture = ReadThumbnail(path, TThumbnailList::pictureSize(), &error);
    if (!picture.isNull())
        iemFiles->updatePicture(path, picture);
    if ((ievPreview->fileName() == path || ievPreview->fileName() == original) && loadPreview(path))
        setZoom(fOldZoom);
    updateActions();
}

// ---------------------------------------------------------------------------
// Help

void TfrmMain::actHelpExecute()
{
    showHelpAt(QString());
}

void TfrmMain::actContactExecute()
{
    // The addresses stand in the help window, readable and with links,
    // whether or not a browser or mail program is set up.
    showHelpAt(QStringLiteral("contact"));
}

void TfrmMain::actAboutExecute()
{
    QMessageBox box(this);
    box.setWindowTitle(Msg(MessageId::AboutTitle));
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setTextFormat(Qt::RichText);
    box.setText(Msg(MessageId::AboutText, { GetVersionText().trimmed().toHtmlEscaped(), kHomePage, kHomePage }));
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.exec();
}
