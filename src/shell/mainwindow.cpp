/*
 * Builds the main window and links its parts. The constructor creates the wallpaper model, then
 * the layout, then the helpers: list commands, package commands, build controller, phone preview,
 * framing proposals and handed files. Each helper is given parts made before it, so this order
 * matters. Every command comes from one table that holds a member, a name, a caption, a hint,
 * shortcuts, an icon, a handler and an enabled check. createActions turns that table into
 * QActions, and layOutCommands places them in the menus, tool bar, zoom bar and context menus.
 * Signals from the model, the list, the history, the build and the preview all lead to
 * updateActions, which checks every command again and refreshes the title, the status bar and what
 * the preview area shows.
 */
#include "shell/mainwindow.h"

#include "apk/defaultpublish.h"
#include "editing/ui/photoeditor.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/ui/formtranslator.h"
#include "project/appcontext.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/buildcontroller.h"
#include "shell/framingproposals.h"
#include "shell/handedfiles.h"
#include "shell/listcommands.h"
#include "shell/listhistory.h"
#include "shell/packagecommands.h"
#include "shell/phonepreview.h"
#include "shell/photodrop.h"
#include "shell/previewcontrol.h"
#include "shell/previewloader.h"
#include "shell/startup.h"
#include "shell/thumbnaillist.h"
#include "shell/thumbnailloader.h"
#include "shell/welcomepanel.h"
#include "util/imageio.h"
#include "util/memory.h"
#include "util/paths.h"
#include "util/scratch.h"
#include "widgets/helpwindow.h"
#include "widgets/icons.h"
#include "widgets/imageview.h"
#include "widgets/menus.h"
#include "widgets/messagebox.h"
#include "widgets/phoneview.h"
#include "widgets/zoombar.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

namespace {

// showAbout passes this value twice as arguments to the About message.
const QString kHomePage = QStringLiteral("https://www.lumra.com/quillora/");

QKeySequence keys(const char *text)
{
    // Reads the shortcut from its portable text form, for example "Ctrl+Shift+Z".
    return QKeySequence(QString::fromLatin1(text));
}

} // namespace

MainWindow::MainWindow(AppContext &context, AdbTool *bridge, QWidget *parent) : QMainWindow(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmMain"));
    setProperty("languageFile", QStringLiteral("uMain.lng"));
    setWindowTitle(QStringLiteral("Quillora"));
    // When the desktop sets no icon theme, or only the fallback theme, a theme installed on the
    // system is chosen if its folder exists, so the named theme icons can be found.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        if (QFileInfo::exists(QStringLiteral("/usr/share/icons/breeze")))
            QIcon::setThemeName(QStringLiteral("breeze"));
    }
    // The model comes first: createLayout hands it to the thumbnail list and connects to its
    // signals.
    m_wallpaper = new Wallpaper(this);
    createLayout();

    // Needs m_thumbnails, which createLayout has just made.
    m_list = new ListCommands(this, m_wallpaper, m_thumbnails);
    // The last argument lets the package commands ask for a command's current caption by its
    // object name. It walks m_commands and returns an empty string when no name matches.
    // m_commands is only filled by createActions below, so until then every lookup is empty.
    m_package = new PackageCommands(this, m_wallpaper, m_list, m_context.programFolder(), m_context.settings(),
        m_context.progress(), [this](const char *name) {
            for (const Command &command : qAsConst(m_commands)) {
                if (qstrcmp(command.name, name) == 0)
                    return (this->*(command.member))->text();
            }
            return QString();
        });
    m_build = new BuildController(this, m_mainPanel, m_wallpaper, m_context, bridge);
    // The phone preview follows the debug bridge so it can learn the connected phone's screen.
    m_phonePreview = new PhonePreview(this, m_photoView, m_thumbnails, m_wallpaper, m_list);
    m_phonePreview->followBridge(bridge);
    // Comes after the phone preview because it uses that preview's phone view.
    m_framing = new FramingProposals(m_wallpaper, m_thumbnails->loader(), m_list, m_phonePreview->phoneView(), this);
    // The first function tells whether the window can take files now: nothing busy, no build
    // running and no modal dialog open. When it cannot, the files wait. The second function opens
    // the files.
    m_handed = new HandedFiles(
        this, [this] { return !m_busy && !m_build->isBuilding() && !QApplication::activeModalWidget(); },
        [this](const QStringList &paths) { openHandedFiles(paths); });
    // Runs after every helper exists, because commandTable copies m_list, m_package and m_build
    // into its handlers by value.
    createActions();
    // Needs the actions and the phone preview's toggle action, so it follows createActions.
    layOutCommands();

    // These three signals are connected in one loop through their member pointers; each of them
    // only leads to refreshing the commands.
    for (auto signal : { &Wallpaper::identityChanged, &Wallpaper::photosChanged, &Wallpaper::filePathChanged })
        connect(m_wallpaper, signal, this, &MainWindow::updateActions);
    connect(m_wallpaper, &Wallpaper::modifiedChanged, this, &MainWindow::updateActions);
    connect(m_list, &ListCommands::changed, this, &MainWindow::updateActions);
    // While added photos are being checked, the tool bar and the panels are disabled and the busy
    // cursor shows.
    connect(m_list, &ListCommands::addingChanged, this, &MainWindow::setBusy);
    connect(m_list, &ListCommands::statusText, this, &MainWindow::setStatusText);
    connect(m_framing, &FramingProposals::statusText, this, &MainWindow::setStatusText);
    // After photos are added, the preview drops its picture and refreshes, so the newly selected
    // first photo is read from its file.
    connect(m_list, &ListCommands::photosAdded, this, &MainWindow::previewSelected);
    // After an undo or redo, anything drawn over the preview is removed, since the photo shown may
    // have changed.
    connect(m_list->history(), &ListHistory::restored, m_photoView, &ImageView::removeAllObjects);
    // The index changes on each push, undo and redo, so Undo, Redo and their status tips follow.
    connect(m_list->history()->stack(), &QUndoStack::indexChanged, this, &MainWindow::updateActions);
    connect(m_package, &PackageCommands::changed, this, &MainWindow::updateActions);
    connect(m_package, &PackageCommands::statusText, this, &MainWindow::setStatusText);
    connect(m_package, &PackageCommands::logLine, m_build, &BuildController::addLogLine);
    // The last build's log belongs to the wallpaper that was open.
    connect(m_package, &PackageCommands::replaced, m_build, &BuildController::closeLog);
    // Said once the hand-over has its answer (the log's line lets events
    // run): in the status bar, in sight while a dialog is open, and in the
    // log, which shows the next build.
    connect(
        m_handed, &HandedFiles::turnedAway, this,
        [this](int files, int waiting) {
            // The message gets the number of files turned away and the number of files still
            // waiting.
            const QString text = msg(MessageId::HandedFilesTurnedAway, { files, waiting });
            setStatusText(text);
            m_build->addLogLine(text);
        },
        Qt::QueuedConnection);
    connect(m_build, &BuildController::changed, this, &MainWindow::updateActions);
    connect(m_build, &BuildController::busyChanged, this, &MainWindow::setBusy);
    connect(m_phonePreview->toggleAction(), &QAction::toggled, this, &MainWindow::updateActions);

    // Photos and folders dropped anywhere on the window, the list included;
    // handled once the drop is over, as it may ask for a name.
    auto *drop = new PhotoDropFilter(this);
    connect(
        drop, &PhotoDropFilter::filesDropped, this, [this](const QStringList &paths) { filesDropped(paths); },
        Qt::QueuedConnection);
    // The drop filter's handler passes only the paths, while the list's own signal also passes the
    // row the drop landed on.
    connect(m_thumbnails, &ThumbnailList::filesDropped, this, &MainWindow::filesDropped, Qt::QueuedConnection);
    // Where dragged photos would land is shown while they are dragged: the
    // whole window adds them at the end, the list where the line is.
    new DropHighlight(this);
    // The function returns the y position, in viewport pixels, of the line that marks where
    // dropped photos will go. An empty list gives 4. A row inside the list gives the top of that
    // item. A row equal to count gives the bottom of the last item: with 3 photos and row 3, that
    // is item 2's bottom.
    new DropHighlight(m_thumbnails->viewport(), [this](const QPoint &pos) {
        const int row = m_thumbnails->dropRow(pos);
        if (m_thumbnails->count() == 0)
            return 4;
        if (row < m_thumbnails->count())
            return m_thumbnails->visualItemRect(m_thumbnails->item(row)).top();
        return m_thumbnails->visualItemRect(m_thumbnails->item(row - 1)).bottom();
    });
    // The Delete key goes through the same enabled check as the Remove command, so it does nothing
    // whenever Remove is off.
    connect(m_thumbnails, &ThumbnailList::deleteRequested, m_list, [this] {
        if (m_removeAction->isEnabled())
            m_list->removeSelected();
    });
    // A double click opens the editor only when Edit image is enabled, which needs a selected
    // photo.
    connect(m_thumbnails, &QListWidget::itemDoubleClicked, this, [this] {
        if (m_editImageAction->isEnabled())
            m_editImageAction->trigger();
    });

    // Sets the first enabled states; updateActions returns early only while m_commands is still
    // empty.
    updateActions();
    // This is the size of the window when it is not maximized.
    resize(1208, 758);
}

MainWindow::~MainWindow()
{
    // The history and the model must not report to a window that is half gone.
    QObject::disconnect(m_list->history()->stack(), nullptr, nullptr, nullptr);
    // These calls cut every connection from these senders, to any receiver, not just those to this
    // window.
    QObject::disconnect(m_list->history(), nullptr, nullptr, nullptr);
    QObject::disconnect(m_wallpaper, nullptr, nullptr, nullptr);
}

// Each entry gives the member that will hold the action, its object name, caption, hint,
// shortcuts, icon name, handler and enabled check. The entries are in the order that createActions
// creates and updateActions checks them; the menus set their own order.
QList<MainWindow::Command> MainWindow::commandTable()
{
    using M = MainWindow;
    const auto always = [] { return true; };
    // This check and the ones below are called on every updateActions, so they read the current
    // state each time.
    const auto open = [this] { return m_wallpaper->isOpen(); };
    const auto photos = [this] { return m_wallpaper->photoCount() > 0; };
    // A selection counts only while the wallpaper has photos.
    const auto selection = [this] { return m_wallpaper->photoCount() > 0 && m_list->hasSelection(); };
    const auto upward = [this] { return m_wallpaper->photoCount() > 0 && m_list->canMoveUp(); };
    const auto downward = [this] { return m_wallpaper->photoCount() > 0 && m_list->canMoveDown(); };
    // A zoom handler runs its step through zoomCommand, which also leaves the phone view and
    // returns to pan mode.
    const auto zoom = [this](const std::function<void()> &step) { return [this, step] { zoomCommand(step); }; };
    // A fit is kept: the next photo shown is fitted the same way.
    const auto fit = [this](const std::function<void()> &step) { return [this, step] { zoomCommand(step, true); }; };
    // These local copies are captured by value in the handlers, so the helpers must already exist
    // when the table is built.
    ListCommands *list = m_list;
    PackageCommands *package = m_package;
    BuildController *build = m_build;
    return {
        { &M::m_addImagesAction, "actAddImages", "Add photos...", "Add photos from files", {}, "list-add",
            [list] { list->addFiles(); }, open },
        { &M::m_addImageFolderAction, "actAddImageFolder", "Add photos from folder...", "Add every photo of a folder",
            {}, "folder-add", [list] { list->addFolder(); }, open },
        { &M::m_loadProjectAction, "actLoadProject", "Load wallpaper", "Open a wallpaper you saved before",
            { keys("Ctrl+L") }, "document-open", [package] { package->loadProject(); }, always },
        // One build (and its install) at a time, and none while the phones are asked for.
        { &M::m_buildAction, "actBuild", "Build", "Build and install the wallpaper to android device",
            { keys("Ctrl+B") }, "run-build", [build] { build->build(); },
            [this, photos] { return photos() && !m_build->isBuilding() && !m_build->isListingDevices(); } },
        { &M::m_buildToFileAction, "actBuildToFile", "Build to file...",
            "Build the wallpaper and save it as an APK file, to install without a cable", {}, "document-save-as",
            [build] { build->buildToFile(); }, [this, photos] { return photos() && !m_build->isBuilding(); } },
        { &M::m_sendOverWifiAction, "actSendOverWifi", "Send to phone over Wi-Fi...",
            "Build the wallpaper and offer it once to a phone on the same Wi-Fi, through a QR code", {},
            "network-wireless", [build] { build->sendOverWifi(); },
            [this, photos] { return photos() && !m_build->isBuilding(); } },
        { &M::m_helpAction, "actHelp", "Help", "Open the help document", { QKeySequence(Qt::Key_F1) }, "help-contents",
            [this] { showHelpAt(QString()); }, always },
        { &M::m_aboutAction, "actAbout", "About", "About Quillora", {}, "help-about", [this] { showAbout(); }, always },
        // The addresses stand in the help window, readable and with links,
        // whether or not a browser or mail program is set up.
        { &M::m_contactAction, "actContact", "Contact", "Write to the makers of Quillora", {}, "mail-message-new",
            [this] { showHelpAt(QStringLiteral("contact")); }, always },
        { &M::m_fitWidthAction, "actFitWidth", "Fit width", "Fit width", {}, "zoom-fit-width",
            fit([this] { m_zoomBar->fitWidth(); }), always },
        { &M::m_fitHeightAction, "actFitHeight", "Fit height", "Fit height", {}, "zoom-fit-height",
            fit([this] { m_zoomBar->fitHeight(); }), always },
        { &M::m_zoomOutAction, "actZoomout", "Zoom out", "Zoom out", { keys("Ctrl+-") }, "zoom-out",
            zoom([this] { m_zoomBar->stepZoom(-20); }), always },
        { &M::m_zoomInAction, "actZoomin", "Zoom in", "Zoom in", { keys("Ctrl++") }, "zoom-in",
            zoom([this] { m_zoomBar->stepZoom(+20); }), always },
        { &M::m_fitWholeAction, "actFitWhole", "Fit whole photo", "Show the whole photo in the preview",
            { keys("Ctrl+9") }, "zoom-fit-best", fit([this] { m_zoomBar->fitWhole(); }), always },
        { &M::m_actualPixelsAction, "actActualPixels", "Actual pixels", "Show one photo pixel on each screen pixel",
            { keys("Ctrl+1") }, "zoom-original", fit([this] { m_zoomBar->actualPixels(); }), always },
        // The zoom label's 100%: the photo as large as it prints at its own resolution.
        { &M::m_printSizeAction, "actReduction", "Photo's own size (100%)",
            "Show the photo at 100%, the size its file gives it", { keys("Ctrl+0") }, "zoom-print-size",
            zoom([this] { m_preview->setZoom(100); }), always },
        { &M::m_saveProjectAction, "actSaveProject", "Save wallpaper",
            "Save the wallpaper: its photos, their order and its details", { keys("Ctrl+S") }, "document-save",
            [package] { package->saveProject(); }, [this] { return m_wallpaper->isModified(); } },
        { &M::m_editImageAction, "actEditImage", "Edit image", "Edit the selected photo", {}, "document-edit",
            [this] { editImage(); }, selection },
        { &M::m_newWallpaperAction, "actNewWallpaper", "New wallpaper", "Create new wallpaper", { keys("Ctrl+N") },
            "document-new", [package] { package->newWallpaper(); }, always },
        // Exit asks about unsaved changes exactly as closing the window does.
        { &M::m_exitAction, "actExit", "Exit", "Exit", { keys("Ctrl+Q") }, "application-exit", [this] { close(); },
            always },
        { &M::m_renameWallpaperAction, "actRenameWallpaper", "Rename wallpaper", "Rename the wallpaper",
            { QKeySequence(Qt::Key_F2) }, "edit-rename", [package] { package->renameWallpaper(); }, open },
        { &M::m_selectAllAction, "actSelectAll", "Select all", "Select every photo", { keys("Ctrl+A") },
            "edit-select-all", [list] { list->selectAll(); }, photos },
        { &M::m_removeAction, "actRemove", "Remove", "Remove the selected photos from the wallpaper", {}, "list-remove",
            [list] { list->removeSelected(); }, selection },
        { &M::m_clearAction, "actClear", "Clear", "Remove all photos from the wallpaper", {}, "edit-clear-all",
            [list] { list->clear(); }, photos },
        { &M::m_moveUpAction, "actMoveup", "Move up", "Move the selected photos one place up", { keys("Ctrl+Up") },
            "go-up", [list] { list->moveUp(); }, upward },
        { &M::m_moveDownAction, "actMovedown", "Move down", "Move the selected photos one place down",
            { keys("Ctrl+Down") }, "go-down", [list] { list->moveDown(); }, downward },
        { &M::m_moveFirstAction, "actMovefirst", "Move first", "Move the selected photos to the top",
            { keys("Ctrl+Shift+Up") }, "go-top", [list] { list->moveFirst(); }, upward },
        { &M::m_moveLastAction, "actMovelast", "Move last", "Move the selected photos to the bottom",
            { keys("Ctrl+Shift+Down") }, "go-bottom", [list] { list->moveLast(); }, downward },
        { &M::m_importProjectAction, "actImportProject", "Import wallpaper", "Import wallpaper from package file",
            { keys("Ctrl+I") }, "document-import", [package] { package->importProject(); }, always },
        { &M::m_exportProjectAction, "actExportProject", "Export wallpaper", "Export wallpaper to package file",
            { keys("Ctrl+E") }, "document-export", [package] { package->exportProject(); }, open },
        { &M::m_undoAction, "actUndo", "Undo", "Undo the last change to the photo list", { keys("Ctrl+Z") },
            "edit-undo", [list] { list->history()->stack()->undo(); },
            [list] { return list->history()->stack()->canUndo(); } },
        { &M::m_redoAction, "actRedo", "Redo", "Redo what was undone", { keys("Ctrl+Shift+Z"), keys("Ctrl+Y") },
            "edit-redo", [list] { list->history()->stack()->redo(); },
            [list] { return list->history()->stack()->canRedo(); } },
        { &M::m_saveProjectAsAction, "actSaveProjectAs", "Save wallpaper as...", "Save the wallpaper in another file",
            { keys("Ctrl+Shift+S") }, "document-save-as", [package] { package->saveProjectAs(); }, open },
        { &M::m_wallpaperDetailsAction, "actWallpaperDetails", "Wallpaper details...",
            "The label, package name and version the build gives the wallpaper", { keys("Ctrl+D") },
            "document-properties", [package] { package->editDetails(); }, open },
        { &M::m_cropZoomAction, "mniZoombycrop", "Zoom to area",
            "Zoom to area: drag a box around the part to see closer", {}, "zoom-select", [this] { setCropZoomMode(); },
            always },
        { &M::m_handAction, "mniMovebyhand", "Pan", "Pan: drag the photo to move it in view", {}, "transform-browse",
            [this] { setHandMode(); }, always },
        // The phone view's framing of the selected photo, back to its centre.
        { &M::m_centreFramingAction, "actCentreFraming", "Centre",
            "Frame the selected photo around its centre on the phone", {}, "focus-centre",
            [this] { m_phonePreview->centre(); }, [this] { return m_phonePreview->canCentre(); } },
        // Proposals where the wallpaper makes them: elsewhere the build would
        // centre what these propose.
        { &M::m_frameAutomaticallyAction, "actFrameAutomatically", "Frame automatically",
            "Frame the selected photos around their faces or main subject, as for a photo you have not framed", {},
            "frame-automatically",
            [this] {
                // Collects the selected rows in the order they were selected and turns them into
                // photo paths for the framing proposals.
                QStringList paths;
                for (int row : m_thumbnails->selectedIndicesInOrder())
                    paths << m_thumbnails->pathAt(row);
                m_framing->frameAutomatically(paths);
            },
            [this, selection] { return selection() && m_framing->isOn(); } },
        { &M::m_frameAllAutomaticallyAction, "actFrameAllAutomatically", "Frame all automatically",
            "Frame every photo around its faces or main subject, as for a photo you have not framed", {},
            "frame-automatically", [this] { m_framing->frameAutomatically(m_wallpaper->photos().imagePaths()); },
            [this, photos] { return photos() && m_framing->isOn(); } },
    };
}

void MainWindow::createActions()
{
    // The table is kept, because updateActions and the caption lookup given to PackageCommands
    // both walk it.
    m_commands = commandTable();
    for (const Command &command : qAsConst(m_commands)) {
        // The name is the objectName, so window translation reaches it.
        auto *action = new QAction(QString::fromUtf8(command.caption), this);
        action->setObjectName(QLatin1String(command.name));
        action->setToolTip(QString::fromUtf8(command.hint));
        action->setStatusTip(QString::fromUtf8(command.hint));
        action->setShortcuts(command.shortcuts);
        // The icon is looked up by the table's icon name.
        action->setIcon(quilloraIcon(command.icon));
        addAction(action);
        // The window is the connection's context, so a handler stops running once the window is
        // destroyed.
        connect(action, &QAction::triggered, this, command.handler);
        // Stores the action in the member named by the entry's pointer to member, such as
        // m_buildAction.
        this->*(command.member) = action;
    }
    m_moveUpAction->setShortcutContext(Qt::WindowShortcut);
    // The two mouse modes can be checked, and the action group makes them exclusive. Pan is the
    // starting mode.
    m_cropZoomAction->setCheckable(true);
    m_handAction->setCheckable(true);
    m_handAction->setChecked(true);
    auto *modes = new QActionGroup(this);
    modes->addAction(m_cropZoomAction);
    modes->addAction(m_handAction);
}

// Builds the splitter: the thumbnail list on the left, and on the right the preview area, where
// the zoom bar, photo view and welcome panel share one column. It then builds the status bar with
// its message label, identity button and photo count.
void MainWindow::createLayout()
{
    m_mainPanel = new QSplitter(Qt::Horizontal, this);
    m_mainPanel->setObjectName(QStringLiteral("pnlMain"));
    // Neither side can be dragged down to nothing.
    m_mainPanel->setChildrenCollapsible(false);

    m_thumbnails = new ThumbnailList(m_mainPanel);
    m_thumbnails->setWallpaper(m_wallpaper);

    auto *previewArea = new QWidget(m_mainPanel);
    previewArea->setObjectName(QStringLiteral("pnlPreview"));
    m_photoView = new ImageView(previewArea);
    m_photoView->setObjectName(QStringLiteral("ievPreview"));
    m_zoomBar = new ZoomBar(m_photoView, previewArea);
    m_zoomBar->setObjectName(QStringLiteral("pnlPageSetting"));
    // The preview control drives the photo view and the zoom bar: it shows, zooms and rereads
    // photos.
    m_preview = new PreviewControl(m_photoView, m_zoomBar, this);
    connect(m_preview, &PreviewControl::changed, this, &MainWindow::updateActions);
    // Each wallpaper opened shows its photos whole again.
    connect(m_wallpaper, &Wallpaper::replaced, m_preview, &PreviewControl::openWhole);
    // The photo the user waits for is read on a core of its own.
    connect(m_preview->loader(), &PreviewLoader::readingChanged, m_thumbnails->loader(), &ThumbnailLoader::setYielding);
    // The thumbnails and the preview decode within one budget: photos that
    // take much memory while they decode (large progressive JPEGs) are read
    // one at a time, however they fall in the list.
    const auto reads = std::make_shared<MemoryBudget>(kEditDecodeBudget, kBackgroundReadsTogether);
    // Both loaders share one budget object. The thumbnail loader and the reader function below
    // each hold a shared pointer to it, so it stays alive as long as either of them does.
    m_thumbnails->loader()->setReadBudget(reads);
    // The preview reads photos through the shared budget instead of reading on its own.
    m_preview->loader()->setReader(
        [reads](const QString &path, QString *error) { return ImageView::readPhoto(path, error, reads.get()); });

    // The welcome panel and the preview share the preview area; one of them shows.
    m_welcomePanel = new WelcomePanel(previewArea);
    auto *previewLayout = new QVBoxLayout(previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(m_zoomBar);
    previewLayout->addWidget(m_photoView, 1);
    previewLayout->addWidget(m_welcomePanel, 1);
    // The welcome panel shows first; showSelectionInPreview swaps them once a photo is shown.
    m_photoView->hide();

    m_mainPanel->addWidget(m_thumbnails);
    m_mainPanel->addWidget(previewArea);
    // When the window grows, the extra space goes to the preview. The list starts one thumbnail
    // cell wide plus 30 pixels.
    m_mainPanel->setStretchFactor(1, 1);
    m_mainPanel->setSizes({ ThumbnailList::kCellWidth + 30, 1000 });
    setCentralWidget(m_mainPanel);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("stbPanel"));
    statusBar()->setObjectName(QStringLiteral("statMain"));
    // The message label stretches across the status bar; the identity button and the photo count
    // stay at its right end.
    statusBar()->addWidget(m_statusLabel, 1);
    m_identityButton = new QToolButton(this);
    m_identityButton->setObjectName(QStringLiteral("btnIdentity"));
    m_identityButton->setAutoRaise(true);
    // The button shows only text, namely the package name and version that updateIdentityViews
    // writes.
    m_identityButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_photoCountLabel = new QLabel(this);
    m_photoCountLabel->setObjectName(QStringLiteral("lblPhotoCount"));
    m_photoCountLabel->setContentsMargins(8, 0, 8, 0);
    statusBar()->addPermanentWidget(m_identityButton);
    statusBar()->addPermanentWidget(m_photoCountLabel);
}

// Places the commands in the menu bar, tool bar, zoom bar, phone view and context menus, and links
// the welcome panel and the recent wallpapers.
void MainWindow::layOutCommands()
{
    QAction *phoneViewAction = m_phonePreview->toggleAction();

    QMenuBar *mmMain = menuBar();
    mmMain->setObjectName(QStringLiteral("mmMain"));
    // Each menu gets an object name, so translation and findChild can reach it.
    auto addMenu = [&](const char *name, const QString &title, const QList<QAction *> &actions) {
        fillMenu(mmMain->addMenu(title), actions)->setObjectName(QLatin1String(name));
    };
    addMenu("mniFile", tr("&File"),
        { m_addImagesAction, m_addImageFolderAction, nullptr, m_newWallpaperAction, m_renameWallpaperAction,
            m_wallpaperDetailsAction, nullptr, m_loadProjectAction, m_saveProjectAction, m_saveProjectAsAction, nullptr,
            m_importProjectAction, m_exportProjectAction, nullptr, m_exitAction });
    // The recent wallpapers, under Load wallpaper.
    m_recentMenu = new QMenu(msg(MessageId::RecentWallpapersTitle), this);
    m_recentMenu->setObjectName(QStringLiteral("mniRecent"));
    // The menu is found again by the name addMenu gave it. Inserting it before Save wallpaper puts
    // it right below Load wallpaper.
    mmMain->findChild<QMenu *>(QStringLiteral("mniFile"))->insertMenu(m_saveProjectAction, m_recentMenu);
    // The menu is rebuilt each time it opens, so missing files are marked as they are at that
    // moment.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    addMenu("mniEdit", tr("&Edit"),
        { m_undoAction, m_redoAction, nullptr, m_selectAllAction, nullptr, m_moveFirstAction, m_moveUpAction,
            m_moveDownAction, m_moveLastAction, nullptr, m_removeAction, m_clearAction, nullptr, m_editImageAction });
    addMenu("mniView", tr("&View"),
        { m_fitWholeAction, m_fitWidthAction, m_fitHeightAction, m_actualPixelsAction, m_printSizeAction, nullptr,
            m_zoomOutAction, m_zoomInAction, nullptr, m_cropZoomAction, m_handAction, nullptr, phoneViewAction,
            m_centreFramingAction, m_frameAutomaticallyAction, m_frameAllAutomaticallyAction });
    addMenu("mniBuild", tr("&Build"), { m_buildAction, m_buildToFileAction, m_sendOverWifiAction });
    addMenu("mniHelp", tr("&Help"), { m_helpAction, m_aboutAction, m_contactAction });

    // The tool bar; its buttons are named after their commands.
    m_toolBar = addToolBar(tr("Main"));
    m_toolBar->setObjectName(QStringLiteral("clbrMain"));
    m_toolBar->setMovable(false);
    m_toolBar->setIconSize(QSize(24, 24));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolBar->addAction(m_newWallpaperAction);
    // The Add photo button triggers Add photos when clicked, and its arrow opens a menu with the
    // file and folder choices.
    auto *addPhotosMenu = fillMenu(new QMenu(this), { m_addImagesAction, m_addImageFolderAction });
    addPhotosMenu->setObjectName(QStringLiteral("pmAddImages"));
    m_addImagesButton = new QToolButton(m_toolBar);
    m_addImagesButton->setObjectName(QStringLiteral("btnAddImages"));
    m_addImagesButton->setText(tr("Add &photo"));
    m_addImagesButton->setToolTip(m_addImagesAction->toolTip());
    m_addImagesButton->setIcon(themedIcon("list-add", QStyle::SP_FileDialogNewFolder));
    m_addImagesButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_addImagesButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_addImagesButton->setMenu(addPhotosMenu);
    connect(m_addImagesButton, &QToolButton::clicked, m_addImagesAction, &QAction::trigger);
    m_toolBar->addWidget(m_addImagesButton);
    m_toolBar->addSeparator();
    m_toolBar->addActions({ m_loadProjectAction, m_saveProjectAction });
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_buildAction);
    m_toolBar->addSeparator();
    m_toolBar->addAction(m_helpAction);
    // Renames the buttons created for these actions: "btn" followed by the action name without its
    // first three letters, so "actBuild" gives "btnBuild".
    for (QAction *action :
        { m_newWallpaperAction, m_loadProjectAction, m_saveProjectAction, m_buildAction, m_helpAction }) {
        if (QWidget *button = m_toolBar->widgetForAction(action))
            button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    }
    // The Build button's own menu offers the build without a phone.
    auto *buildMenu = fillMenu(new QMenu(this), { m_buildToFileAction, m_sendOverWifiAction });
    buildMenu->setObjectName(QStringLiteral("pmBuild"));
    // The cast checks that the tool bar made a tool button for Build before a menu is attached to
    // it.
    if (auto *buildButton = qobject_cast<QToolButton *>(m_toolBar->widgetForAction(m_buildAction))) {
        buildButton->setPopupMode(QToolButton::MenuButtonPopup);
        buildButton->setMenu(buildMenu);
    }

    // The preview's zoom bar.
    for (QAction *action :
        { m_fitWholeAction, m_fitWidthAction, m_fitHeightAction, m_actualPixelsAction, m_printSizeAction })
        m_zoomBar->addButton(action);
    m_zoomBar->addSeparator();
    m_zoomBar->addButton(m_zoomOutAction);
    m_zoomBar->addButton(m_zoomInAction);
    m_zoomBar->addSeparator();
    // The mouse modes' buttons are their menu commands.
    m_cropZoomButton = m_zoomBar->addButton(m_cropZoomAction);
    m_cropZoomButton->setObjectName(QStringLiteral("btnCropZoom"));
    m_handButton = m_zoomBar->addButton(m_handAction);
    m_handButton->setObjectName(QStringLiteral("btnHand"));
    m_zoomBar->addSeparator();
    // Edit and the phone view toggle show their text beside the icon.
    m_zoomBar->addButton(m_editImageAction)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_zoomBar->addSeparator();
    m_zoomBar->addButton(phoneViewAction)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The phone view offers the two framing commands on its own.
    m_phonePreview->phoneView()->addFramingAction(m_frameAutomaticallyAction);
    m_phonePreview->phoneView()->addFramingAction(m_centreFramingAction);

    // Context menus of the list and the preview.
    auto *listMenu = fillMenu(new QMenu(this),
        { m_addImagesAction, m_addImageFolderAction, nullptr, m_selectAllAction, nullptr, m_moveFirstAction,
            m_moveUpAction, m_moveDownAction, m_moveLastAction, nullptr, m_removeAction, m_clearAction, m_undoAction,
            nullptr, m_editImageAction, m_frameAutomaticallyAction, m_frameAllAutomaticallyAction });
    listMenu->setObjectName(QStringLiteral("pmImageList"));
    // With a custom policy, the window opens the menu itself.
    m_thumbnails->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_thumbnails, &QWidget::customContextMenuRequested, this,
        [this, listMenu](const QPoint &pos) { listMenu->popup(m_thumbnails->viewport()->mapToGlobal(pos)); });
    auto *zoomMenu = fillMenu(new QMenu(this),
        { m_fitWholeAction, m_fitWidthAction, m_fitHeightAction, m_actualPixelsAction, m_printSizeAction, nullptr,
            m_zoomOutAction, m_zoomInAction, nullptr, m_cropZoomAction, m_handAction });
    zoomMenu->setObjectName(QStringLiteral("pmZoom"));
    m_photoView->setContextMenu(zoomMenu);

    // The welcome panel's buttons and the identity in the status bar.
    m_welcomePanel->setStartActions({ m_newWallpaperAction, m_loadProjectAction, m_importProjectAction });
    m_welcomePanel->setAddActions({ m_addImagesAction, m_addImageFolderAction });
    m_welcomePanel->setMissingActions({ m_removeAction });
    // Without settings, the welcome panel has no recent wallpapers to list.
    m_welcomePanel->setRecentWallpapers(
        m_context.settings() ? m_context.settings()->recentWallpaperList() : QStringList());
    // When the recent list changes, both places that show it are refilled.
    connect(m_package, &PackageCommands::recentChanged, this, [this] {
        m_welcomePanel->setRecentWallpapers(m_context.settings()->recentWallpaperList());
        fillRecentMenu();
    });
    connect(m_welcomePanel, &WelcomePanel::recentChosen, m_package, &PackageCommands::openRecent);
    connect(m_welcomePanel, &WelcomePanel::forgetRecentRequested, m_package, &PackageCommands::forgetRecent);
    fillRecentMenu();
    m_identityButton->setToolTip(m_wallpaperDetailsAction->toolTip());
    connect(m_identityButton, &QToolButton::clicked, m_wallpaperDetailsAction, &QAction::trigger);
}

// Rebuilds the recent menu from the settings. Each entry shows its number as a keyboard
// accelerator, the file's base name, and the full path as its tip. A file that is gone is marked,
// and then a command to forget the missing entries is added.
void MainWindow::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList recent = m_context.settings() ? m_context.settings()->recentWallpaperList() : QStringList();
    bool missing = false;
    for (int i = 0; i < recent.size(); ++i) {
        const QString &path = recent.at(i);
        const QString name = QFileInfo(path).completeBaseName();
        // An entry counts as missing when its path is no longer a regular file.
        const bool gone = !QFileInfo(path).isFile();
        missing = missing || gone;
        // The number is the key; a name's own ampersands stay text.
        const QString text = QStringLiteral("&%1  %2").arg(i + 1).arg(
            QString(gone ? msg(MessageId::RecentWallpaperMissing, { name }) : name)
                .replace(QLatin1Char('&'), QStringLiteral("&&")));
        QAction *entry = m_recentMenu->addAction(text);
        entry->setObjectName(QStringLiteral("actRecent%1").arg(i + 1));
        entry->setToolTip(QDir::toNativeSeparators(path));
        entry->setStatusTip(QDir::toNativeSeparators(path));
        // Queued: opening replaces the menu's entries.
        connect(
            entry, &QAction::triggered, m_package, [this, path] { m_package->openRecent(path); }, Qt::QueuedConnection);
    }
    // With no recent wallpapers, a disabled entry says so, instead of the menu opening empty.
    if (recent.isEmpty())
        m_recentMenu->addAction(msg(MessageId::RecentNone))->setEnabled(false);
    // The forget command only appears when at least one entry is missing.
    if (missing) {
        m_recentMenu->addSeparator();
        QAction *forget = m_recentMenu->addAction(msg(MessageId::RecentForgetMissing));
        forget->setObjectName(QStringLiteral("actForgetMissingRecent"));
        connect(
            forget, &QAction::triggered, m_package, [this] { m_package->forgetRecent(QString()); },
            Qt::QueuedConnection);
    }
    // Menus hide action tooltips unless told to show them; here they show the full paths.
    m_recentMenu->setToolTipsVisible(true);
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The first show does the work that needs the finished window; later shows only call the base
    // class.
    if (!m_shownOnce) {
        m_shownOnce = true;
        formShow();
    }
}

void MainWindow::formShow()
{
    // Translation comes first, because it reaches widgets and actions through the object names set
    // while building them.
    translateForm(this);
    m_package->applyPackageDefaults();
    setHandMode();
    updateActions();
    // Work files of copies that have ended (build folders, edit histories,
    // install copies) go; what a running copy (another build, a
    // quillora-build run) holds stays; so do key creations that were killed.
    cleanScratchFolder();
    DefaultPublish::removeKeyStoreLeftovers();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The build controller is created after createLayout, so resize events during construction can
    // arrive before it exists.
    if (m_build)
        m_build->layoutInstallPanel();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window closes only when askToSaveChanges allows it, that is, when the changes were saved
    // or dropped, or there were none.
    if (m_package->askToSaveChanges(MessageId::SaveChanges))
        event->accept();
    else
        event->ignore();
}

void MainWindow::setBusy(bool busy)
{
    // Repeated calls with the same value return early, so every override cursor set here is
    // restored exactly once.
    if (m_busy == busy)
        return;
    m_busy = busy;
    m_toolBar->setEnabled(!busy);
    m_mainPanel->setEnabled(!busy);
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
        // Once the window is free, files handed over from later starts that were kept waiting may
        // be opened.
        m_handed->windowMayBeFree();
    }
}

void MainWindow::setStatusText(const QString &text)
{
    m_statusLabel->setText(text);
}

// ---------------------------------------------------------------------------
// What the window shows of the wallpaper

void MainWindow::updateActions()
{
    if (m_commands.isEmpty())
        return; // still being built
    // Each command's enabled state comes from its check in the table.
    for (const Command &command : qAsConst(m_commands))
        (this->*(command.member))->setEnabled(command.enabled());
    // The Add photo button is a widget rather than an action, so it is enabled here by itself.
    m_addImagesButton->setEnabled(m_wallpaper->isOpen());
    updateIdentityViews();
}

void MainWindow::updateIdentityViews()
{
    const QUndoStack *stack = m_list->history()->stack();
    // The tips show the text that the next undo or redo step was recorded with.
    m_undoAction->setStatusTip(stack->undoText());
    m_redoAction->setStatusTip(stack->redoText());

    const WallpaperIdentity &identity = m_wallpaper->identity();
    const bool open = m_wallpaper->isOpen();
    // Qt replaces "[*]" in the title with an asterisk while the window is marked modified, and
    // with nothing otherwise.
    setWindowTitle((open ? msg(MessageId::MainWindowCaption, { identity.label }) : QStringLiteral("Quillora"))
        + QStringLiteral("[*]"));
    setWindowModified(open && m_wallpaper->isModified());

    const int count = m_thumbnails->count();
    const int selected = int(m_thumbnails->selectedIndicesInOrder().size());
    // With 5 photos and 2 selected, the count text names both numbers. With 1 or 0 selected, only
    // the total shows, using the singular message for exactly 1 photo.
    if (selected > 1)
        m_photoCountLabel->setText(msg(MessageId::PhotoCountSelected, { count, selected }));
    else
        m_photoCountLabel->setText(msg(count == 1 ? MessageId::PhotoCountOne : MessageId::PhotoCountMany, { count }));
    m_photoCountLabel->setVisible(open);
    if (open) {
        m_identityButton->setText(
            msg(MessageId::IdentityStatus, { identity.fullPackageName(), identity.versionName, identity.versionCode }));
    }
    m_identityButton->setVisible(open);
    // The counts and the selection may have changed, so the preview area is decided again.
    showSelectionInPreview();
}

// Decides what the preview area shows. If the selected photo's file exists and reads, the preview
// or the phone view shows it. While it is still being read, its thumbnail shows. If the file is
// missing or unreadable, the welcome panel says so. With nothing selected, the welcome panel shows
// a message for no wallpaper, an empty wallpaper, or no selection.
void MainWindow::showSelectionInPreview()
{
    const int index = m_thumbnails->currentSelectedIndex();
    bool photo = false;
    QString selectedFile;
    if (index >= 0) {
        const QString path = m_thumbnails->pathAt(index);
        const QFileInfo file(path);
        QString unreadable;
        bool opening = false;
        // The preview is only asked to show a path that is a regular file; any other path leaves
        // unreadable empty.
        if (file.isFile()) {
            selectedFile = path;
            const PreviewControl::Shown shown = m_preview->show(path, &unreadable);
            photo = shown == PreviewControl::Shown::Photo;
            // While it is read, its thumbnail stands in.
            opening = shown == PreviewControl::Shown::Opening;
        }
        if (!photo) {
            m_photoView->clear();
            // Three cases remain: still being read, no file (no error text), or a file that could
            // not be read, whose error text is shown.
            if (opening)
                m_welcomePanel->showOpening(fileNameWithoutExt(path), m_thumbnails->picture(path));
            else if (unreadable.isEmpty())
                m_welcomePanel->showMode(
                    WelcomePanel::PhotoMissing, fileNameWithoutExt(path), QDir::toNativeSeparators(path));
            else
                m_welcomePanel->showMode(WelcomePanel::PhotoUnreadable, fileNameWithoutExt(path), unreadable);
        }
    } else {
        m_photoView->clear();
        const QString &name = m_wallpaper->identity().label;
        // An empty label is taken to mean that no wallpaper is open.
        if (name.isEmpty())
            m_welcomePanel->showMode(WelcomePanel::NoWallpaper);
        else if (m_thumbnails->count() == 0)
            m_welcomePanel->showMode(WelcomePanel::EmptyWallpaper, name);
        else
            m_welcomePanel->showMode(WelcomePanel::NothingSelected, name);
    }
    // A photo no longer selected is not waited for.
    m_preview->keepOnly(selectedFile);
    // With a photo, the preview or the phone view shows it, as the phone
    // view's toggle says; without one, the welcome panel stands in for both.
    const bool phoneMode = m_phonePreview->toggleAction()->isChecked();
    // The welcome panel shows whenever there is no photo. Otherwise the phone view's toggle picks
    // between the photo view and the phone view. The zoom bar shows only along with a photo.
    m_welcomePanel->setVisible(!photo);
    m_photoView->setVisible(photo && !phoneMode);
    m_phonePreview->phoneView()->setVisible(photo && phoneMode);
    m_zoomBar->setVisible(photo);
}

bool MainWindow::isShowingPhoto() const
{
    // Also false before the welcome panel is made.
    return m_welcomePanel && m_welcomePanel->isHidden();
}

bool MainWindow::isOpeningPhoto() const
{
    return m_preview->isOpening();
}

double MainWindow::oldZoom() const
{
    return m_preview->oldZoom();
}

PreviewLoader *MainWindow::previewLoader() const
{
    return m_preview->loader();
}

void MainWindow::previewSelected()
{
    // The selected photo is loaded afresh from its file; with nothing
    // selected the welcome panel takes the preview's place.
    m_photoView->clear();
    updateActions();
}

// ---------------------------------------------------------------------------
// Commands the window carries out itself

void MainWindow::filesDropped(const QStringList &paths, int row)
{
    // Drops that arrive while the window is busy or building are ignored without any message.
    if (m_busy || m_build->isBuilding())
        return;
    int backups = 0;
    // Turns the dropped paths into photo paths, counting the editor backups that were left out.
    const QStringList photos = photosOfDroppedPaths(paths, &backups);
    if (photos.isEmpty()) {
        MessageBox::information(this, msg(MessageId::NoPhotosDropped));
        return;
    }
    // Photos need a wallpaper: one is made as New wallpaper makes it.
    if (!m_wallpaper->isOpen()) {
        m_package->newWallpaper();
        // If making the new wallpaper did not open one (for example, the user cancelled), the
        // photos are not added.
        if (!m_wallpaper->isOpen())
            return;
    }
    m_list->insertImages(photos, row, backups);
}

void MainWindow::openFiles(const QStringList &paths)
{
    // HandedFiles opens the files now if the window is free, using the check from the constructor;
    // otherwise it keeps them waiting.
    m_handed->hand(paths);
}

bool MainWindow::keepsHandedFilesWaiting() const
{
    return m_handed->keepsWaiting();
}

// Splits the paths by extension, ignoring case. Only the first project or package is opened, and
// everything else is added as photos. For "a.XML", "b.pwp" and "c.jpg": a.XML is read, b.pwp is
// skipped and c.jpg is added. The photos are added after the load, so they go into the wallpaper
// that was just opened, or into the open one if the save question was refused.
void MainWindow::openHandedFiles(const QStringList &paths)
{
    QString wallpaperFile;
    QStringList photos;
    for (const QString &path : paths) {
        const QString ext = extractFileExt(path).toLower();
        if (ext == QLatin1String(".xml") || ext == QLatin1String(".pwp")) {
            if (wallpaperFile.isEmpty())
                wallpaperFile = path;
        } else {
            photos << path;
        }
    }
    if (!wallpaperFile.isEmpty() && m_package->askToSaveChanges(MessageId::SaveBeforeLoading)) {
        if (extractFileExt(wallpaperFile).toLower() == QLatin1String(".pwp"))
            m_package->importPackage(wallpaperFile);
        else
            m_package->readProject(wallpaperFile);
    }
    if (!photos.isEmpty())
        filesDropped(photos);
}

void MainWindow::editImage()
{
    const int index = m_thumbnails->currentSelectedIndex();
    // Without a selected photo there is nothing to edit.
    if (index < 0)
        return;
    const QString original = m_thumbnails->pathAt(index);
    // The wallpaper keeps the photo's path; its thumbnail and the preview
    // follow what the editor saved into that file. A photo of a type that
    // cannot be written (GIF) is saved into a new file, which takes its place.
    const QString path = ::editImage(this, original, {}, m_phonePreview->phoneView()->screenSize());
    QString error;
    // The thumbnail is read again from whatever file the editor left. If it cannot be read, the
    // old picture stays.
    const QImage picture = readThumbnail(path, ThumbnailList::pictureSize(), &error);
    if (!picture.isNull())
        m_thumbnails->setPicture(path, picture);
    // Only when the editor saved into a new file do the list entries change, and that change is
    // one step of the history.
    if (path != original)
        m_list->replacePhoto(original, path);
    // The preview reads the saved photo afresh, showing the earlier version
    // until it arrives.
    if (m_photoView->fileName() == path || m_photoView->fileName() == original)
        m_preview->reread(path);
    updateActions();
}

void MainWindow::showHelpAt(const QString &anchor)
{
    // The help document's path is the program folder followed by a path taken from the language
    // messages.
    const QString document = m_context.programFolder() + msg(MessageId::HelpDocumentPath);
    if (!HelpWindow::showHelp(this, document, anchor))
        MessageBox::error(this, msg(MessageId::HelpNotFound, { QDir::toNativeSeparators(document) }));
}

void MainWindow::showAbout()
{
    QMessageBox box(this);
    box.setWindowTitle(msg(MessageId::AboutTitle));
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setTextFormat(Qt::RichText);
    // The version text is escaped because the box shows rich text.
    box.setText(msg(MessageId::AboutText, { getVersionText().trimmed().toHtmlEscaped(), kHomePage, kHomePage }));
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.exec();
}

// ---------------------------------------------------------------------------
// Preview and zoom

void MainWindow::zoomCommand(const std::function<void()> &zoom, bool keepsFitting)
{
    // A zoom command is about the photo itself: it brings the photo back
    // from the phone view.
    m_phonePreview->toggleAction()->setChecked(false);
    // A fitting command keeps its fit for the next photo shown; stepping the zoom and 100% do not.
    m_preview->zoom(zoom, keepsFitting);
    // After any zoom, the mouse goes back to panning, so a crop zoom ends.
    setHandMode();
}

void MainWindow::setHandMode()
{
    // The action's checked state and the view's mouse mode are set together, so the zoom bar
    // buttons match the mode in use.
    m_handAction->setChecked(true);
    m_photoView->setMouseMode(ImageView::Hand);
}

void MainWindow::setCropZoomMode()
{
    // Same pairing as in setHandMode, for the crop zoom mode.
    m_cropZoomAction->setChecked(true);
    m_photoView->setMouseMode(ImageView::CropZoom);
}

// ---------------------------------------------------------------------------
// The window's parts, for those that drive it

QString MainWindow::projectPath() const
{
    return m_wallpaper->filePath();
}

void MainWindow::appendImages(const QStringList &paths)
{
    // Added at the end, as insertImages does with row -1, with the same checks and notices.
    m_list->appendImages(paths);
}

ImageInfoList MainWindow::collectImageList() const
{
    // This is the model's current list, including repeats and framing.
    return m_wallpaper->photos();
}

bool MainWindow::writeProject(const QString &path)
{
    // The package commands do the work; the result is theirs.
    return m_package->writeProject(path);
}

bool MainWindow::readProject(const QString &path)
{
    return m_package->readProject(path);
}

bool MainWindow::exportPackage(const QString &packagePath)
{
    return m_package->exportPackage(packagePath);
}

bool MainWindow::importPackage(const QString &packagePath)
{
    return m_package->importPackage(packagePath);
}

ListHistory *MainWindow::listHistory() const
{
    // Lets those that drive the window undo, redo and check the list's clean state.
    return m_list->history();
}

void MainWindow::buildForDevice(const QString &deviceLabel)
{
    // The build controller picks the device by this label.
    m_build->buildForDevice(deviceLabel);
}

void MainWindow::addLogLine(const QString &text)
{
    m_build->addLogLine(text);
}

bool MainWindow::isBuilding() const
{
    // True while a build, or its install, is running.
    return m_build->isBuilding();
}
