/*
 * The program's main window: it creates the wallpaper model and a splitter holding the thumbnail
 * list and a preview area, then the helper objects that carry out list, package, build,
 * phone-preview and handed-file work, and finally one QAction per entry of a command table, placed
 * in menus, the tool bar, the zoom bar and context menus. Every entry pairs a handler with an
 * enabled predicate, and updateActions re-runs all predicates whenever the model, the undo stack,
 * the build, the preview or the phone toggle reports a change. The busy flag and the build state
 * together decide whether drops and handed files are taken. Setup must run in order: the layout
 * comes first, then the helpers, createActions, and last layOutCommands, which reads the action
 * members that createActions fills.
 */
#include "shell/frmmain.h"

#include "apk/defaultpublish.h"
#include "editing/ui/frmeditimage.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/ui/formtranslator.h"
#include "project/appcontext.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/buildcontroller.h"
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
#include "util/paths.h"
#include "util/scratch.h"
#include "widgets/helpwindow.h"
#include "widgets/icons.h"
#include "widgets/imageview.h"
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

const QString kHomePage = QStringLiteral("https://www.lumra.com/quillora/");

// Builds a shortcut from its portable text form, for example "Ctrl+L"; the table's literals are
// plain ASCII, so Latin-1 decoding is enough.
QKeySequence keys(const char *text)
{
    return QKeySequence(QString::fromLatin1(text));
}

} // namespace

TfrmMain::TfrmMain(AppContext &context, TAdbTool *bridge, QWidget *parent) : QMainWindow(parent), m_context(context)
{
    setObjectName(QStringLiteral("frmMain"));
    setProperty("languageFile", QStringLiteral("uMain.lng"));
    setWindowTitle(QStringLiteral("Quillora"));
    // An icon theme is chosen only when none is set or only the bare hicolor fallback is, and only
    // if that theme's folder exists; the icon names in the command table are resolved against it.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor")) {
        if (QFileInfo::exists(QStringLiteral("/usr/share/icons/breeze")))
            QIcon::setThemeName(QStringLiteral("breeze"));
    }
    // The model must exist before createLayout, because the thumbnail list is tied to it there.
    m_wallpaper = new TWallpaper(this);
    // The layout has to come before the helpers below, because they are handed pnlMain, ievPreview
    // and iemFiles.
    createLayout();

    m_list = new TListCommands(this, m_wallpaper, iemFiles);
    // The last argument lets the package commands look up a command's caption by its object name.
    // It searches m_commands, which createActions fills later, so until then, or for an unknown
    // name, it returns an empty string.
    m_package = new TPackageCommands(
        this, m_wallpaper, m_list, m_context.settings(), m_context.progress(), [this](const char *name) {
            for (const Command &command : qAsConst(m_commands)) {
                if (qstrcmp(command.name, name) == 0)
                    return (this->*(command.member))->text();
            }
            return QString();
        });
    // The build controller's log panel floats over pnlMain, which is passed as its area.
    m_build = new TBuildController(this, pnlMain, m_wallpaper, m_context, bridge);
    m_phonePreview = new TPhonePreview(this, ievPreview, iemFiles, m_wallpaper, m_list);
    // Handed files are taken only while the window is not busy, no build runs and no modal dialog
    // is open. Otherwise they wait, and setBusy(false) reports through windowMayBeFree that they
    // may be tried again.
    m_handed = new THandedFiles(
        this, [this] { return !m_busy && !m_build->isBuilding() && !QApplication::activeModalWidget(); },
        [this](const QStringList &paths) { openHandedFiles(paths); });
    createActions();
    layOutCommands();

    // Each of these model changes can change which commands apply, so the whole set of predicates
    // is re-evaluated.
    for (auto signal : { &TWallpaper::identityChanged, &TWallpaper::photosChanged, &TWallpaper::filePathChanged })
        connect(m_wallpaper, signal, this, &TfrmMain::updateActions);
    connect(m_wallpaper, &TWallpaper::modifiedChanged, this, &TfrmMain::updateActions);
    connect(m_list, &TListCommands::changed, this, &TfrmMain::updateActions);
    // Adding photos greys out the tool bar and the main area through setBusy.
    connect(m_list, &TListCommands::addingChanged, this, &TfrmMain::setBusy);
    connect(m_list, &TListCommands::statusText, this, &TfrmMain::setStatusText);
    connect(m_list, &TListCommands::photosAdded, this, &TfrmMain::previewSelected);
    // Restoring the list from history clears the objects drawn on the preview.
    connect(m_list->history(), &TListHistory::restored, ievPreview, &TImageView::removeAllObjects);
    connect(m_list->history()->stack(), &QUndoStack::indexChanged, this, &TfrmMain::updateActions);
    connect(m_package, &TPackageCommands::changed, this, &TfrmMain::updateActions);
    connect(m_package, &TPackageCommands::statusText, this, &TfrmMain::setStatusText);
    connect(m_package, &TPackageCommands::logLine, m_build, &TBuildController::addLogLine);
    // Said once the hand-over has its answer (the log's line lets events
    // run): in the status bar, in sight while a dialog is open, and in the
    // log, which shows the next build.
    connect(
        m_handed, &THandedFiles::turnedAway, this,
        [this](int files, int waiting) {
            // The message takes both numbers, the files turned away and those waiting, and goes to
            // the status bar and the build log alike.
            const QString text = Msg(MessageId::HandedFilesTurnedAway, { files, waiting });
            setStatusText(text);
            m_build->addLogLine(text);
        },
        Qt::QueuedConnection);
    connect(m_build, &TBuildController::changed, this, &TfrmMain::updateActions);
    connect(m_build, &TBuildController::busyChanged, this, &TfrmMain::setBusy);
    connect(m_phonePreview->toggleAction(), &QAction::toggled, this, &TfrmMain::updateActions);

    // Photos and folders dropped anywhere on the window, the list included;
    // handled once the drop is over, as it may ask for a name.
    auto *drop = new TPhotoDropFilter(this);
    // Queued, so the handler runs after the drag-and-drop call has returned; filesDropped may open
    // dialogs (a new wallpaper's name).
    connect(
        drop, &TPhotoDropFilter::filesDropped, this, [this](const QStringList &paths) { filesDropped(paths); },
        Qt::QueuedConnection);
    // The list's own drop signal carries the target row, so photos land where the drop line was
    // shown.
    connect(iemFiles, &TThumbnailList::filesDropped, this, &TfrmMain::filesDropped, Qt::QueuedConnection);
    // Where dragged photos would land is shown while they are dragged: the
    // whole window adds them at the end, the list where the line is.
    new TDropHighlight(this);
    // The drop line's y position within the viewport. An empty list puts it 4 pixels from the top.
    // A row inside the list puts it on that item's top edge. A row equal to the count, which means
    // after the last item, puts it on the last item's bottom edge: with 3 items and row 3, item
    // 2's bottom.
    new TDropHighlight(iemFiles->viewport(), [this](const QPoint &pos) {
        const int row = iemFiles->dropRow(pos);
        if (iemFiles->count() == 0)
            return 4;
        if (row < iemFiles->count())
            return iemFiles->visualItemRect(iemFiles->item(row)).top();
        return iemFiles->visualItemRect(iemFiles->item(row - 1)).bottom();
    });
    // The list's delete key obeys the same predicate as the Remove command (photos present and a
    // selection), so it does nothing when the command would be greyed out.
    connect(iemFiles, &TThumbnailList::deleteRequested, m_list, [this] {
        if (actRemove->isEnabled())
            m_list->removeSelected();
    });
    // A double click opens the editor only when Edit image is enabled, that is, when a photo is
    // selected.
    connect(iemFiles, &QListWidget::itemDoubleClicked, this, [this] {
        if (actEditImage->isEnabled())
            actEditImage->trigger();
    });

    // Sets every command's initial enabled state and the title, status labels and preview panels.
    updateActions();
    resize(1208, 758);
}

// Child objects such as the model are deleted by the base class destructor after this body has
// run, so any signal they sent then would reach members already destroyed.
TfrmMain::~TfrmMain()
{
    // The history and the model must not report to a window that is half gone.
    QObject::disconnect(m_list->history()->stack(), nullptr, nullptr, nullptr);
    // These calls drop every connection from the history and the model, not only those made to
    // this window.
    QObject::disconnect(m_list->history(), nullptr, nullptr, nullptr);
    QObject::disconnect(m_wallpaper, nullptr, nullptr, nullptr);
}

// Each entry holds the member that receives the action, its object name, caption, hint, shortcuts,
// icon, handler and enabled predicate. Predicates run on every updateActions call, so they must be
// cheap and free of side effects.
QList<TfrmMain::Command> TfrmMain::commandTable()
{
    using M = TfrmMain;
    // Shared predicates. An open wallpaper is needed to add photos, a photo count above zero to
    // build, and a selection (or room to move it) for the list commands.
    const auto always = [] { return true; };
    const auto open = [this] { return m_wallpaper->isOpen(); };
    const auto photos = [this] { return m_wallpaper->photoCount() > 0; };
    const auto selection = [this] { return m_wallpaper->photoCount() > 0 && m_list->hasSelection(); };
    const auto upward = [this] { return m_wallpaper->photoCount() > 0 && m_list->canMoveUp(); };
    const auto downward = [this] { return m_wallpaper->photoCount() > 0 && m_list->canMoveDown(); };
    // Wraps a zoom step so that it runs through zoomCommand, which leaves the phone view and
    // switches back to pan mode.
    const auto zoom = [this](const std::function<void()> &step) { return [this, step] { zoomCommand(step); }; };
    // A fit is kept: the next photo shown is fitted the same way.
    const auto fit = [this](const std::function<void()> &step) { return [this, step] { zoomCommand(step, true); }; };
    // The handlers capture these pointers by value. The helpers were created before createActions
    // calls this table, so the pointers are already set.
    TListCommands *list = m_list;
    TPackageCommands *package = m_package;
    TBuildController *build = m_build;
    return {
        { &M::actAddImages, "actAddImages", "Add photos...", "Add photos from files", {}, "list-add",
            [list] { list->addFiles(); }, open },
        { &M::actAddImageFolder, "actAddImageFolder", "Add photos from folder...", "Add every photo of a folder", {},
            "folder-add", [list] { list->addFolder(); }, open },
        { &M::actLoadProject, "actLoadProject", "Load wallpaper", "Load wallpaper from config file", { keys("Ctrl+L") },
            "document-open", [package] { package->loadProject(); }, always },
        // One build (and its install) at a time, and none while the phones are asked for.
        { &M::actBuild, "actBuild", "Build", "Build and install the wallpaper to android device", { keys("Ctrl+B") },
            "run-build", [build] { build->build(); },
            [this, photos] { return photos() && !m_build->isBuilding() && !m_build->isListingDevices(); } },
        { &M::actBuildToFile, "actBuildToFile", "Build to file...",
            "Build the wallpaper and save it as an APK file, to install without a cable", {}, "document-save-as",
            [build] { build->buildToFile(); }, [this, photos] { return photos() && !m_build->isBuilding(); } },
        { &M::actSendOverWifi, "actSendOverWifi", "Send to phone over Wi-Fi...",
            "Build the wallpaper and offer it once to a phone on the same Wi-Fi, through a QR code", {},
            "network-wireless", [build] { build->sendOverWifi(); },
            [this, photos] { return photos() && !m_build->isBuilding(); } },
        { &M::actHelp, "actHelp", "Help", "Open the help document", { QKeySequence(Qt::Key_F1) }, "help-contents",
            [this] { showHelpAt(QString()); }, always },
        { &M::actAbout, "actAbout", "About", "About Quillora", {}, "help-about", [this] { showAbout(); }, always },
        // The addresses stand in the help window, readable and with links,
        // whether or not a browser or mail program is set up.
        { &M::actContact, "actContact", "Contact", "Write to the makers of Quillora", {}, "mail-message-new",
            [this] { showHelpAt(QStringLiteral("contact")); }, always },
        { &M::actFitWidth, "actFitWidth", "Fit width", "Fit width", {}, "zoom-fit-width",
            fit([this] { pnlPageSetting->fitWidth(); }), always },
        { &M::actFitHeight, "actFitHeight", "Fit height", "Fit height", {}, "zoom-fit-height",
            fit([this] { pnlPageSetting->fitHeight(); }), always },
        { &M::actZoomout, "actZoomout", "Zoom out", "Zoom out", { keys("Ctrl+-") }, "zoom-out",
            zoom([this] { pnlPageSetting->stepZoom(-20); }), always },
        { &M::actZoomin, "actZoomin", "Zoom in", "Zoom in", { keys("Ctrl++") }, "zoom-in",
            zoom([this] { pnlPageSetting->stepZoom(+20); }), always },
        { &M::actFitWhole, "actFitWhole", "Fit whole photo", "Show the whole photo in the preview", { keys("Ctrl+9") },
            "zoom-fit-best", fit([this] { pnlPageSetting->fitWhole(); }), always },
        { &M::actActualPixels, "actActualPixels", "Actual pixels", "Show one photo pixel on each screen pixel",
            { keys("Ctrl+1") }, "zoom-original", fit([this] { pnlPageSetting->actualPixels(); }), always },
        // The zoom label's 100%: the photo as large as it prints at its own resolution.
        { &M::actReduction, "actReduction", "Print size (100%)",
            "Show the photo as large as it prints at its own resolution", { keys("Ctrl+0") }, "zoom-print-size",
            zoom([this] { m_preview->setZoom(100); }), always },
        { &M::actSaveProject, "actSaveProject", "Save wallpaper", "Save wallpaper as config file", { keys("Ctrl+S") },
            "document-save", [package] { package->saveProject(); }, [this] { return m_wallpaper->isModified(); } },
        { &M::actEditImage, "actEditImage", "Edit image", "Edit the selected photo", {}, "document-edit",
            [this] { editImage(); }, selection },
        { &M::actNewWallpaper, "actNewWallpaper", "New wallpaper", "Create new wallpaper", { keys("Ctrl+N") },
            "document-new", [package] { package->newWallpaper(); }, always },
        // Exit asks about unsaved changes exactly as closing the window does.
        { &M::actExit, "actExit", "Exit", "Exit", { keys("Ctrl+Q") }, "application-exit", [this] { close(); }, always },
        { &M::actRenameWallpaper, "actRenameWallpaper", "Rename wallpaper", "Rename the wallpaper",
            { QKeySequence(Qt::Key_F2) }, "edit-rename", [package] { package->renameWallpaper(); }, open },
        { &M::actSelectAll, "actSelectAll", "Select all", "Select every photo", { keys("Ctrl+A") }, "edit-select-all",
            [list] { list->selectAll(); }, photos },
        { &M::actRemove, "actRemove", "Remove", "Remove the selected photos from the wallpaper", {}, "list-remove",
            [list] { list->removeSelected(); }, selection },
        { &M::actClear, "actClear", "Clear", "Remove all photos from the wallpaper", {}, "edit-clear-all",
            [list] { list->clear(); }, photos },
        { &M::actMoveup, "actMoveup", "Move up", "Move the selected photos one place up", { keys("Ctrl+Up") }, "go-up",
            [list] { list->moveUp(); }, upward },
        { &M::actMovedown, "actMovedown", "Move down", "Move the selected photos one place down", { keys("Ctrl+Down") },
            "go-down", [list] { list->moveDown(); }, downward },
        { &M::actMovefirst, "actMovefirst", "Move first", "Move the selected photos to the top",
            { keys("Ctrl+Shift+Up") }, "go-top", [list] { list->moveFirst(); }, upward },
        { &M::actMovelast, "actMovelast", "Move last", "Move the selected photos to the bottom",
            { keys("Ctrl+Shift+Down") }, "go-bottom", [list] { list->moveLast(); }, downward },
        { &M::actImportProject, "actImportProject", "Import wallpaper", "Import wallpaper from package file",
            { keys("Ctrl+I") }, "document-import", [package] { package->importProject(); }, always },
        { &M::actExportProject, "actExportProject", "Export wallpaper", "Export wallpaper to package file",
            { keys("Ctrl+E") }, "document-export", [package] { package->exportProject(); }, open },
        { &M::actUndo, "actUndo", "Undo", "Undo the last change to the photo list", { keys("Ctrl+Z") }, "edit-undo",
            [list] { list->history()->stack()->undo(); }, [list] { return list->history()->stack()->canUndo(); } },
        { &M::actRedo, "actRedo", "Redo", "Redo what was undone", { keys("Ctrl+Shift+Z"), keys("Ctrl+Y") }, "edit-redo",
            [list] { list->history()->stack()->redo(); }, [list] { return list->history()->stack()->canRedo(); } },
        { &M::actSaveProjectAs, "actSaveProjectAs", "Save wallpaper as...", "Save the wallpaper in another file",
            { keys("Ctrl+Shift+S") }, "document-save-as", [package] { package->saveProjectAs(); }, open },
        { &M::actWallpaperDetails, "actWallpaperDetails", "Wallpaper details...",
            "The label, package name and version the build gives the wallpaper", { keys("Ctrl+D") },
            "document-properties", [package] { package->editDetails(); }, open },
        { &M::mniZoombycrop, "mniZoombycrop", "Zoom to area", "Zoom to area: drag a box around the part to see closer",
            {}, "zoom-select", [this] { setCropZoomMode(); }, always },
        { &M::mniMovebyhand, "mniMovebyhand", "Pan", "Pan: drag the photo to move it in view", {}, "transform-browse",
            [this] { setHandMode(); }, always },
        // The phone view's framing of the selected photo, back to its centre.
        { &M::actCentreFraming, "actCentreFraming", "Centre", "Frame the selected photo around its centre on the phone",
            {}, "focus-centre", [this] { m_phonePreview->centre(); }, [this] { return m_phonePreview->canCentre(); } },
    };
}

// Turns the table into actions owned by the window. Adding each action to the window makes its
// shortcuts work even when no visible menu or tool bar holds it. Then the action's pointer is
// stored in the member the entry names.
void TfrmMain::createActions()
{
    m_commands = commandTable();
    for (const Command &command : qAsConst(m_commands)) {
        // The name is the objectName, so window translation reaches it.
        auto *action = new QAction(QString::fromUtf8(command.caption), this);
        action->setObjectName(QLatin1String(command.name));
        action->setToolTip(QString::fromUtf8(command.hint));
        action->setStatusTip(QString::fromUtf8(command.hint));
        action->setShortcuts(command.shortcuts);
        action->setIcon(QuilloraIcon(command.icon));
        addAction(action);
        connect(action, &QAction::triggered, this, command.handler);
        this->*(command.member) = action;
    }
    actMoveup->setShortcutContext(Qt::WindowShortcut);
    // The two mouse modes are made checkable and grouped so that exactly one is checked; pan is
    // the starting mode, as FormShow's setHandMode also sets.
    mniZoombycrop->setCheckable(true);
    mniMovebyhand->setCheckable(true);
    mniMovebyhand->setChecked(true);
    auto *modes = new QActionGroup(this);
    modes->addAction(mniZoombycrop);
    modes->addAction(mniMovebyhand);
}

void TfrmMain::createLayout()
{
    pnlMain = new QSplitter(Qt::Horizontal, this);
    pnlMain->setObjectName(QStringLiteral("pnlMain"));
    // Neither side can be dragged shut, so the list and the preview both stay reachable.
    pnlMain->setChildrenCollapsible(false);

    iemFiles = new TThumbnailList(pnlMain);
    iemFiles->setWallpaper(m_wallpaper);

    auto *previewArea = new QWidget(pnlMain);
    previewArea->setObjectName(QStringLiteral("pnlPreview"));
    ievPreview = new TImageView(previewArea);
    ievPreview->setObjectName(QStringLiteral("ievPreview"));
    // The zoom bar drives the image view, and the preview control coordinates both of them with
    // the file loading.
    pnlPageSetting = new TZoomBar(ievPreview, previewArea);
    pnlPageSetting->setObjectName(QStringLiteral("pnlPageSetting"));
    m_preview = new TPreviewControl(ievPreview, pnlPageSetting, this);
    connect(m_preview, &TPreviewControl::changed, this, &TfrmMain::updateActions);
    // The photo the user waits for is read on a core of its own.
    connect(m_preview->loader(), &TPreviewLoader::readingChanged, iemFiles->loader(), &TThumbnailLoader::setYielding);

    // The welcome panel and the preview share the preview area; one of them shows.
    pnlWelcome = new TWelcomePanel(previewArea);
    // The zoom bar sits above; the image view and the welcome panel both stretch, but
    // showSelectionInPreview keeps only one of them visible.
    auto *previewLayout = new QVBoxLayout(previewArea);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    previewLayout->addWidget(pnlPageSetting);
    previewLayout->addWidget(ievPreview, 1);
    previewLayout->addWidget(pnlWelcome, 1);
    // Nothing is selected at start, so the welcome panel shows.
    ievPreview->hide();

    pnlMain->addWidget(iemFiles);
    pnlMain->addWidget(previewArea);
    // Extra width goes to the preview area; the list starts a little wider than one thumbnail
    // cell.
    pnlMain->setStretchFactor(1, 1);
    pnlMain->setSizes({ TThumbnailList::kCellWidth + 30, 1000 });
    setCentralWidget(pnlMain);

    stbPanel = new QLabel(this);
    stbPanel->setObjectName(QStringLiteral("stbPanel"));
    statusBar()->setObjectName(QStringLiteral("statMain"));
    // The status text takes the remaining width on the left; the identity button and the photo
    // count are permanent widgets on the right.
    statusBar()->addWidget(stbPanel, 1);
    btnIdentity = new QToolButton(this);
    btnIdentity->setObjectName(QStringLiteral("btnIdentity"));
    btnIdentity->setAutoRaise(true);
    btnIdentity->setToolButtonStyle(Qt::ToolButtonTextOnly);
    lblPhotoCount = new QLabel(this);
    lblPhotoCount->setObjectName(QStringLiteral("lblPhotoCount"));
    lblPhotoCount->setContentsMargins(8, 0, 8, 0);
    statusBar()->addPermanentWidget(btnIdentity);
    statusBar()->addPermanentWidget(lblPhotoCount);
}

void TfrmMain::layOutCommands()
{
    // Null entries in an action list become separators, which lets every menu below be written as
    // one list.
    auto fill = [](QMenu *menu, const QList<QAction *> &actions) {
        for (QAction *action : actions) {
            if (action)
                menu->addAction(action);
            else
                menu->addSeparator();
        }
        return menu;
    };
    // The phone view's toggle belongs to the phone preview, not to the command table, so it is
    // fetched here to be placed like the others.
    QAction *actPhoneView = m_phonePreview->toggleAction();

    QMenuBar *mmMain = menuBar();
    mmMain->setObjectName(QStringLiteral("mmMain"));
    auto addMenu = [&](const char *name, const QString &title, const QList<QAction *> &actions) {
        fill(mmMain->addMenu(title), actions)->setObjectName(QLatin1String(name));
    };
    addMenu("mniFile", tr("&File"),
        { actAddImages, actAddImageFolder, nullptr, actNewWallpaper, actRenameWallpaper, actWallpaperDetails, nullptr,
            actLoadProject, actSaveProject, actSaveProjectAs, nullptr, actImportProject, actExportProject, nullptr,
            actExit });
    // The recent wallpapers, under Load wallpaper.
    mniRecent = new QMenu(Msg(MessageId::RecentWallpapersTitle), this);
    mniRecent->setObjectName(QStringLiteral("mniRecent"));
    // findChild relies on addMenu having just given the File menu its object name. Inserting
    // before Save wallpaper puts the recent list right after Load wallpaper.
    mmMain->findChild<QMenu *>(QStringLiteral("mniFile"))->insertMenu(actSaveProject, mniRecent);
    // The menu is rebuilt each time it opens, so missing files are checked against the disk again.
    connect(mniRecent, &QMenu::aboutToShow, this, &TfrmMain::fillRecentMenu);
    addMenu("mniEdit", tr("&Edit"),
        { actUndo, actRedo, nullptr, actSelectAll, nullptr, actMovefirst, actMoveup, actMovedown, actMovelast, nullptr,
            actRemove, actClear, nullptr, actEditImage });
    addMenu("mniView", tr("&View"),
        { actFitWhole, actFitWidth, actFitHeight, actActualPixels, actReduction, nullptr, actZoomout, actZoomin,
            nullptr, mniZoombycrop, mniMovebyhand, nullptr, actPhoneView, actCentreFraming });
    addMenu("mniBuild", tr("&Build"), { actBuild, actBuildToFile, actSendOverWifi });
    addMenu("mniHelp", tr("&Help"), { actHelp, actAbout, actContact });

    // The tool bar; its buttons are named after their commands.
    clbrMain = addToolBar(tr("Main"));
    clbrMain->setObjectName(QStringLiteral("clbrMain"));
    clbrMain->setMovable(false);
    clbrMain->setIconSize(QSize(24, 24));
    clbrMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    clbrMain->addAction(actNewWallpaper);
    auto *pmAddImages = fill(new QMenu(this), { actAddImages, actAddImageFolder });
    pmAddImages->setObjectName(QStringLiteral("pmAddImages"));
    btnAddImages = new QToolButton(clbrMain);
    btnAddImages->setObjectName(QStringLiteral("btnAddImages"));
    btnAddImages->setText(tr("Add &photo"));
    btnAddImages->setToolTip(actAddImages->toolTip());
    btnAddImages->setIcon(ThemedIcon("list-add", QStyle::SP_FileDialogNewFolder));
    btnAddImages->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    btnAddImages->setPopupMode(QToolButton::MenuButtonPopup);
    btnAddImages->setMenu(pmAddImages);
    connect(btnAddImages, &QToolButton::clicked, actAddImages, &QAction::trigger);
    clbrMain->addWidget(btnAddImages);
    clbrMain->addSeparator();
    clbrMain->addActions({ actLoadProject, actSaveProject });
    clbrMain->addSeparator();
    clbrMain->addAction(actBuild);
    clbrMain->addSeparator();
    clbrMain->addAction(actHelp);
    // The tool buttons take the action's name with "act" replaced by "btn": actBuild becomes
    // btnBuild. That naming is what lets translation files reach them.
    for (QAction *action : { actNewWallpaper, actLoadProject, actSaveProject, actBuild, actHelp }) {
        if (QWidget *button = clbrMain->widgetForAction(action))
            button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    }
    // The Build button's own menu offers the build without a phone.
    auto *pmBuild = fill(new QMenu(this), { actBuildToFile, actSendOverWifi });
    pmBuild->setObjectName(QStringLiteral("pmBuild"));
    // The Build button becomes a split button: a click builds for a phone, and the arrow offers
    // building to a file or sending over Wi-Fi.
    if (auto *buildButton = qobject_cast<QToolButton *>(clbrMain->widgetForAction(actBuild))) {
        buildButton->setPopupMode(QToolButton::MenuButtonPopup);
        buildButton->setMenu(pmBuild);
    }

    // The preview's zoom bar.
    for (QAction *action : { actFitWhole, actFitWidth, actFitHeight, actActualPixels, actReduction })
        pnlPageSetting->addButton(action);
    pnlPageSetting->addSeparator();
    pnlPageSetting->addButton(actZoomout);
    pnlPageSetting->addButton(actZoomin);
    pnlPageSetting->addSeparator();
    // The mouse modes' buttons are their menu commands.
    btnCropZoom = pnlPageSetting->addButton(mniZoombycrop);
    btnCropZoom->setObjectName(QStringLiteral("btnCropZoom"));
    btnHand = pnlPageSetting->addButton(mniMovebyhand);
    btnHand->setObjectName(QStringLiteral("btnHand"));
    pnlPageSetting->addSeparator();
    pnlPageSetting->addButton(actEditImage)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    pnlPageSetting->addSeparator();
    pnlPageSetting->addButton(actPhoneView)->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Centre is also offered in the phone view's own framing controls.
    m_phonePreview->phoneView()->addFramingAction(actCentreFraming);

    // Context menus of the list and the preview.
    auto *pmImageList = fill(new QMenu(this),
        { actAddImages, actAddImageFolder, nullptr, actSelectAll, nullptr, actMovefirst, actMoveup, actMovedown,
            actMovelast, nullptr, actRemove, actClear, actUndo, nullptr, actEditImage });
    pmImageList->setObjectName(QStringLiteral("pmImageList"));
    // The context menu position arrives in viewport coordinates, so it is mapped from the viewport
    // and not from the list widget.
    iemFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(iemFiles, &QWidget::customContextMenuRequested, this,
        [this, pmImageList](const QPoint &pos) { pmImageList->popup(iemFiles->viewport()->mapToGlobal(pos)); });
    auto *pmZoom = fill(new QMenu(this),
        { actFitWhole, actFitWidth, actFitHeight, actActualPixels, actReduction, nullptr, actZoomout, actZoomin,
            nullptr, mniZoombycrop, mniMovebyhand });
    pmZoom->setObjectName(QStringLiteral("pmZoom"));
    ievPreview->setContextMenu(pmZoom);

    // The welcome panel's buttons and the identity in the status bar.
    pnlWelcome->setStartActions({ actNewWallpaper, actLoadProject, actImportProject });
    pnlWelcome->setAddActions({ actAddImages, actAddImageFolder });
    pnlWelcome->setMissingActions({ actRemove });
    // Settings may be absent, and then the welcome panel lists no recent wallpapers.
    pnlWelcome->setRecentWallpapers(m_context.settings() ? m_context.settings()->recentWallpaperList() : QStringList());
    connect(m_package, &TPackageCommands::recentChanged, this, [this] {
        pnlWelcome->setRecentWallpapers(m_context.settings()->recentWallpaperList());
        fillRecentMenu();
    });
    // Choosing or forgetting a recent wallpaper on the welcome panel goes straight to the package
    // commands, as the File menu's entries do.
    connect(pnlWelcome, &TWelcomePanel::recentChosen, m_package, &TPackageCommands::openRecent);
    connect(pnlWelcome, &TWelcomePanel::forgetRecentRequested, m_package, &TPackageCommands::forgetRecent);
    fillRecentMenu();
    btnIdentity->setToolTip(actWallpaperDetails->toolTip());
    // The identity shown in the status bar opens the details dialog when clicked.
    connect(btnIdentity, &QToolButton::clicked, actWallpaperDetails, &QAction::trigger);
}

// Rebuilds the recent menu from the settings each time it is called. Entry i is labelled "&i
// name", so its number is the access key: the third file named "A&B" becomes "&3  A&&B", and the
// name's own ampersand shows as text.
void TfrmMain::fillRecentMenu()
{
    mniRecent->clear();
    const QStringList recent = m_context.settings() ? m_context.settings()->recentWallpaperList() : QStringList();
    bool missing = false;
    for (int i = 0; i < recent.size(); ++i) {
        const QString &path = recent.at(i);
        const QString name = QFileInfo(path).completeBaseName();
        // A file that no longer exists is still listed, marked missing, and it makes the
        // forget-missing entry appear.
        const bool gone = !QFileInfo(path).isFile();
        missing = missing || gone;
        // The number is the key; a name's own ampersands stay text.
        const QString text = QStringLiteral("&%1  %2").arg(i + 1).arg(
            QString(gone ? Msg(MessageId::RecentWallpaperMissing, { name }) : name)
                .replace(QLatin1Char('&'), QStringLiteral("&&")));
        QAction *entry = mniRecent->addAction(text);
        entry->setObjectName(QStringLiteral("actRecent%1").arg(i + 1));
        entry->setToolTip(QDir::toNativeSeparators(path));
        entry->setStatusTip(QDir::toNativeSeparators(path));
        // Queued: opening replaces the menu's entries.
        connect(
            entry, &QAction::triggered, m_package, [this, path] { m_package->openRecent(path); }, Qt::QueuedConnection);
    }
    // With no recent wallpapers, one disabled entry says so instead of leaving the menu empty.
    if (recent.isEmpty())
        mniRecent->addAction(Msg(MessageId::RecentNone))->setEnabled(false);
    if (missing) {
        mniRecent->addSeparator();
        QAction *forget = mniRecent->addAction(Msg(MessageId::RecentForgetMissing));
        forget->setObjectName(QStringLiteral("actForgetMissingRecent"));
        connect(
            forget, &QAction::triggered, m_package, [this] { m_package->forgetRecent(QString()); },
            Qt::QueuedConnection);
    }
    // Without this, menu tooltips are not shown, and the full native path would only be seen in
    // the status bar.
    mniRecent->setToolTipsVisible(true);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only; later shows, such as after a minimize, skip it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TfrmMain::FormShow()
{
    // Translation runs here, after every object name has been set in the constructor, because it
    // finds the widgets and actions by those names.
    TranslateForm(this);
    // The package defaults are applied and pan mode is set before the first updateActions, so the
    // first commands shown reflect them.
    m_package->applyPackageDefaults();
    setHandMode();
    updateActions();
    // Work files of copies that have ended (build folders, edit histories,
    // install copies) go; what a running copy (another build, a
    // quillora-build run) holds stays; so do key creations that were killed.
    CleanScratchFolder();
    TDefaultPublish::removeKeyStoreLeftovers();
}

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    // The build log panel floats over the main area and does not follow a layout, so it is placed
    // again on every resize; the check covers resizes that come before the controller exists.
    QMainWindow::resizeEvent(event);
    if (m_build)
        m_build->layoutInstallPanel();
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // The close is cancelled when the user cancels the save question; Exit calls close() and so
    // goes through the same place.
    if (m_package->askToSaveChanges(MessageId::SaveChanges))
        event->accept();
    else
        event->ignore();
}

void TfrmMain::setBusy(bool busy)
{
    // Returning on an unchanged value keeps the override cursor calls paired, one restore for each
    // set.
    if (m_busy == busy)
        return;
    m_busy = busy;
    // Only the tool bar and the main area are disabled; the menu bar stays usable, and its
    // commands are limited by their predicates.
    clbrMain->setEnabled(!busy);
    pnlMain->setEnabled(!busy);
    if (busy) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
        // Once the window is free, handed files that had to wait can be taken.
        m_handed->windowMayBeFree();
    }
}

void TfrmMain::setStatusText(const QString &text)
{
    stbPanel->setText(text);
}

// ---------------------------------------------------------------------------
// What the window shows of the wallpaper

void TfrmMain::updateActions()
{
    // Signals connected during createLayout can fire before createActions has filled the table,
    // when the action members are still unset.
    if (m_commands.isEmpty())
        return; // still being built
    for (const Command &command : qAsConst(m_commands))
        (this->*(command.member))->setEnabled(command.enabled());
    // The add-photos tool button is a plain widget, not a table action, so its state follows the
    // open wallpaper separately.
    btnAddImages->setEnabled(m_wallpaper->isOpen());
    updateIdentityViews();
}

void TfrmMain::updateIdentityViews()
{
    const QUndoStack *stack = m_list->history()->stack();
    // The undo and redo status tips name the step they would undo or redo, as the stack describes
    // it.
    actUndo->setStatusTip(stack->undoText());
    actRedo->setStatusTip(stack->redoText());

    const TWallpaperIdentity &identity = m_wallpaper->identity();
    const bool open = m_wallpaper->isOpen();
    // "[*]" is where Qt shows the modified mark once setWindowModified(true) is called.
    setWindowTitle((open ? Msg(MessageId::MainWindowCaption, { identity.label }) : QStringLiteral("Quillora"))
        + QStringLiteral("[*]"));
    setWindowModified(open && m_wallpaper->isModified());

    const int count = iemFiles->count();
    const int selected = int(iemFiles->selectedIndicesInOrder().size());
    // With more than one photo selected, the label shows the count and the selection; otherwise it
    // shows the count with its singular or plural wording, for example "1" or "12".
    if (selected > 1)
        lblPhotoCount->setText(Msg(MessageId::PhotoCountSelected, { count, selected }));
    else
        lblPhotoCount->setText(Msg(count == 1 ? MessageId::PhotoCountOne : MessageId::PhotoCountMany, { count }));
    lblPhotoCount->setVisible(open);
    if (open) {
        btnIdentity->setText(
            Msg(MessageId::IdentityStatus, { identity.fullPackageName(), identity.versionName, identity.versionCode }));
    }
    btnIdentity->setVisible(open);
    showSelectionInPreview();
}

void TfrmMain::showSelectionInPreview()
{
    // Decides what the preview area shows: the photo, its thumbnail while it is read, a missing or
    // unreadable notice, or, with nothing selected, a welcome state for the wallpaper.
    const int index = iemFiles->currentSelectedIndex();
    bool photo = false;
    QString selectedFile;
    if (index >= 0) {
        const QString path = iemFiles->pathAt(index);
        const QFileInfo file(path);
        QString unreadable;
        bool opening = false;
        if (file.isFile()) {
            selectedFile = path;
            // The preview control may show the photo at once, start reading it, or fail and fill
            // unreadable with the reason.
            const TPreviewControl::Shown shown = m_preview->show(path, &unreadable);
            photo = shown == TPreviewControl::Shown::Photo;
            // While it is read, its thumbnail stands in.
            opening = shown == TPreviewControl::Shown::Opening;
        }
        // An empty unreadable text means the file was not there to read, so the missing notice
        // with its path is shown instead of the read error.
        if (!photo) {
            ievPreview->clear();
            if (opening)
                pnlWelcome->showOpening(FileNameWithoutExt(path), iemFiles->picture(path));
            else if (unreadable.isEmpty())
                pnlWelcome->showMode(
                    TWelcomePanel::PhotoMissing, FileNameWithoutExt(path), QDir::toNativeSeparators(path));
            else
                pnlWelcome->showMode(TWelcomePanel::PhotoUnreadable, FileNameWithoutExt(path), unreadable);
        }
    } else {
        ievPreview->clear();
        // An empty label stands for no wallpaper open; a label with no photos gives the
        // empty-wallpaper panel, and photos with none selected give the nothing-selected panel.
        const QString &name = m_wallpaper->identity().label;
        if (name.isEmpty())
            pnlWelcome->showMode(TWelcomePanel::NoWallpaper);
        else if (iemFiles->count() == 0)
            pnlWelcome->showMode(TWelcomePanel::EmptyWallpaper, name);
        else
            pnlWelcome->showMode(TWelcomePanel::NothingSelected, name);
    }
    // A photo no longer selected is not waited for.
    m_preview->keepOnly(selectedFile);
    // With a photo, the preview or the phone view shows it, as the phone
    // view's toggle says; without one, the welcome panel stands in for both.
    const bool phoneMode = m_phonePreview->toggleAction()->isChecked();
    // With a photo, exactly one of the image view and the phone view shows, as the toggle says.
    // Without one, both are hidden along with the zoom bar, and the welcome panel shows.
    pnlWelcome->setVisible(!photo);
    ievPreview->setVisible(photo && !phoneMode);
    m_phonePreview->phoneView()->setVisible(photo && phoneMode);
    pnlPageSetting->setVisible(photo);
}

bool TfrmMain::isShowingPhoto() const
{
    // The welcome panel is hidden exactly when a photo is on show; the null check covers calls
    // made before the layout exists.
    return pnlWelcome && pnlWelcome->isHidden();
}

bool TfrmMain::isOpeningPhoto() const
{
    return m_preview->isOpening();
}

double TfrmMain::oldZoom() const
{
    return m_preview->oldZoom();
}

TPreviewLoader *TfrmMain::previewLoader() const
{
    return m_preview->loader();
}

void TfrmMain::previewSelected()
{
    // The selected photo is loaded afresh from its file; with nothing
    // selected the welcome panel takes the preview's place.
    ievPreview->clear();
    // Clearing first means the selected photo is read from its file again, not taken from what the
    // view still shows.
    updateActions();
}

// ---------------------------------------------------------------------------
// Commands the window carries out itself

void TfrmMain::filesDropped(const QStringList &paths, int row)
{
    // Drops are ignored while the window is busy or a build runs, the same rule that makes handed
    // files wait.
    if (m_busy || m_build->isBuilding())
        return;
    int backups = 0;
    // Dropped folders are searched for photos; backups receives a count that insertImages is given
    // along with the photos.
    const QStringList photos = PhotosOfDroppedPaths(paths, &backups);
    if (photos.isEmpty()) {
        MessageBox::information(this, Msg(MessageId::NoPhotosDropped));
        return;
    }
    // Photos need a wallpaper: one is made as New wallpaper makes it.
    if (!m_wallpaper->isOpen()) {
        // The user may cancel the new wallpaper's dialog, so the wallpaper being open is checked
        // again before the photos are added.
        m_package->newWallpaper();
        if (!m_wallpaper->isOpen())
            return;
    }
    m_list->insertImages(photos, row, backups);
}

void TfrmMain::openFiles(const QStringList &paths)
{
    // Files handed to the program (such as from the command line or another instance) go through
    // the gate set up in the constructor and may wait until the window is free.
    m_handed->hand(paths);
}

bool TfrmMain::keepsHandedFilesWaiting() const
{
    return m_handed->keepsWaiting();
}

// Only the first .xml or .pwp file is opened as a wallpaper; any other wallpaper files are
// ignored. Every other file is treated as a photo. The wallpaper is loaded first, so photos handed
// with it are added to it; if the user cancels the save question, they go to the wallpaper already
// open.
void TfrmMain::openHandedFiles(const QStringList &paths)
{
    QString wallpaperFile;
    QStringList photos;
    for (const QString &path : paths) {
        const QString ext = ExtractFileExt(path).toLower();
        if (ext == QLatin1String(".xml") || ext == QLatin1String(".pwp")) {
            if (wallpaperFile.isEmpty())
                wallpaperFile = path;
        } else {
            photos << path;
        }
    }
    if (!wallpaperFile.isEmpty() && m_package->askToSaveChanges(MessageId::SaveBeforeLoading)) {
        // A .pwp file is imported as a package; an .xml file is read as a project.
        if (ExtractFileExt(wallpaperFile).toLower() == QLatin1String(".pwp"))
            m_package->importPackage(wallpaperFile);
        else
            m_package->readProject(wallpaperFile);
    }
    if (!photos.isEmpty())
        filesDropped(photos);
}

void TfrmMain::editImage()
{
    const int index = iemFiles->currentSelectedIndex();
    if (index < 0)
        return;
    const QString original = iemFiles->pathAt(index);
    // The wallpaper keeps the photo's path; its thumbnail and the preview
    // follow what the editor saved into that file. A photo of a type that
    // cannot be written (GIF) is saved into a new file, which takes its place.
    const QString path = EditImage(this, original, {}, m_phonePreview->phoneView()->screenSize());
    QString error;
    // The thumbnail is reread from the saved file; if it cannot be read, the old thumbnail stays.
    const QImage picture = ReadThumbnail(path, TThumbnailList::pictureSize(), &error);
    if (!picture.isNull())
        iemFiles->setPicture(path, picture);
    // A photo saved under a new path replaces the old one in the list.
    if (path != original)
        m_list->replacePhoto(original, path);
    // The preview reads the saved photo afresh, showing the earlier version
    // until it arrives.
    if (ievPreview->fileName() == path || ievPreview->fileName() == original)
        m_preview->reread(path);
    // The preview and the commands follow the edited file.
    updateActions();
}

void TfrmMain::showHelpAt(const QString &anchor)
{
    // The help document's path comes from the message table relative to the program folder, so a
    // translation can point to its own document.
    const QString document = GetProgramFolder() + Msg(MessageId::HelpDocumentPath);
    // With no document at that path, an error box names the full native path that was tried.
    if (!TfrmHelp::showHelp(this, document, anchor))
        MessageBox::error(this, Msg(MessageId::HelpNotFound, { QDir::toNativeSeparators(document) }));
}

void TfrmMain::showAbout()
{
    QMessageBox box(this);
    box.setWindowTitle(Msg(MessageId::AboutTitle));
    box.setIconPixmap(QApplication::windowIcon().pixmap(64, 64));
    box.setTextFormat(Qt::RichText);
    // The version text is escaped because the box renders rich text; the home page address fills
    // two of the message's arguments.
    box.setText(Msg(MessageId::AboutText, { GetVersionText().trimmed().toHtmlEscaped(), kHomePage, kHomePage }));
    // Lets the user follow and select the about text's links.
    box.setTextInteractionFlags(Qt::TextBrowserInteraction);
    box.exec();
}

// ---------------------------------------------------------------------------
// Preview and zoom

void TfrmMain::zoomCommand(const std::function<void()> &zoom, bool keepsFitting)
{
    // A zoom command is about the photo itself: it brings the photo back
    // from the phone view.
    m_phonePreview->toggleAction()->setChecked(false);
    // keepsFitting is true for the fit commands, so the next photo shown is fitted the same way;
    // plain zoom steps pass false.
    m_preview->zoom(zoom, keepsFitting);
    setHandMode();
}

void TfrmMain::setHandMode()
{
    // The menu check and the view's mouse mode are set together, so the checked mode and the
    // active mode always match.
    mniMovebyhand->setChecked(true);
    ievPreview->setMouseMode(TImageView::Hand);
}

void TfrmMain::setCropZoomMode()
{
    // Puts the crop-zoom mode's menu check and the view's mouse mode in step, as setHandMode does
    // for pan.
    mniZoombycrop->setChecked(true);
    ievPreview->setMouseMode(TImageView::CropZoom);
}

// ---------------------------------------------------------------------------
// The window's parts, for those that drive it

QString TfrmMain::projectPath() const
{
    // The accessors from here on forward to the model and the helpers for code that drives the
    // window from outside, such as startup or scripted runs.
    return m_wallpaper->filePath();
}

void TfrmMain::appendImages(const QStringList &paths)
{
    m_list->appendImages(paths);
}

TImageInfoList TfrmMain::collectImageList() const
{
    return m_wallpaper->photos();
}

bool TfrmMain::writeProject(const QString &path)
{
    // Saving, reading, exporting and importing all go through the package commands, so they follow
    // the same rules as the menu commands.
    return m_package->writeProject(path);
}

bool TfrmMain::readProject(const QString &path)
{
    return m_package->readProject(path);
}

bool TfrmMain::exportPackage(const QString &packagePath)
{
    return m_package->exportPackage(packagePath);
}

bool TfrmMain::importPackage(const QString &packagePath)
{
    return m_package->importPackage(packagePath);
}

TListHistory *TfrmMain::listHistory() const
{
    return m_list->history();
}

void TfrmMain::buildForDevice(const QString &deviceLabel)
{
    // A build started from outside names its device directly and skips the device choice that
    // build() offers.
    m_build->buildForDevice(deviceLabel);
}

void TfrmMain::addLogLine(const QString &text)
{
    m_build->addLogLine(text);
}

bool TfrmMain::isBuilding() const
{
    // The same build state that gates drops, handed files and the Build commands.
    return m_build->isBuilding();
}
