// The main window's help for people new to it: the welcome panel in the
// empty preview, photos dropped on the window, the list's history, the
// wallpaper's identity in the caption and the status bar, its details
// dialog and the help window.

#include "shell/frmmain.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "shell/frmwallpaperdetails.h"
#include "shell/phonepreview.h"
#include "shell/photodrop.h"
#include "shell/thumbnaillist.h"
#include "shell/thumbnailundo.h"
#include "shell/welcomepanel.h"
#include "util/paths.h"
#include "widgets/helpwindow.h"
#include "widgets/imageview.h"
#include "widgets/messagebox.h"
#include "widgets/phoneview.h"
#include "widgets/zoombar.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QToolButton>
#include <QUndoStack>

namespace {

// Makes an action owned by window, with the hint as both tool tip and status tip. Adding it to
// window lets its shortcuts work even when no menu or toolbar holds it. If the theme has no such
// icon, QIcon::fromTheme gives a null icon and the action shows none.
QAction *newCommand(QWidget *window, const char *name, const char *caption, const char *hint,
    const QList<QKeySequence> &shortcuts, const char *icon)
{
    auto *action = new QAction(QString::fromUtf8(caption), window);
    action->setObjectName(QLatin1String(name));
    action->setToolTip(QString::fromUtf8(hint));
    action->setStatusTip(QString::fromUtf8(hint));
    action->setShortcuts(shortcuts);
    action->setIcon(QIcon::fromTheme(QLatin1String(icon)));
    window->addAction(action);
    return action;
}

} // namespace

// Creates the four actions the rest of this file wires up, so it must run before
// createPreviewViews and createStatusIndicators, which connect to actUndo and actRedo and copy
// actWallpaperDetails' tool tip. Undo and Redo start disabled; the undo stack's canUndoChanged and
// canRedoChanged signals switch them on later.
void TfrmMain::createNewcomerCommands()
{
    actUndo = newCommand(this, "actUndo", "Undo", "Undo the last change to the photo list",
        { QKeySequence(QStringLiteral("Ctrl+Z")) }, "edit-undo");
    // Ctrl+Shift+Z comes first, so it is the primary shortcut that menus display.
    actRedo = newCommand(this, "actRedo", "Redo", "Redo what was undone",
        { QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y")) }, "edit-redo");
    actSaveProjectAs = newCommand(this, "actSaveProjectAs", "Save wallpaper as...",
        "Save the wallpaper in another file", { QKeySequence(QStringLiteral("Ctrl+Shift+S")) }, "document-save-as");
    actWallpaperDetails = newCommand(this, "actWallpaperDetails", "Wallpaper details...",
        "The label, package name and version the build gives the wallpaper", { QKeySequence(QStringLiteral("Ctrl+D")) },
        "document-properties");

    actUndo->setEnabled(false);
    actRedo->setEnabled(false);
    connect(actSaveProjectAs, &QAction::triggered, this, &TfrmMain::actSaveProjectAsExecute);
    connect(actWallpaperDetails, &QAction::triggered, this, &TfrmMain::actWallpaperDetailsExecute);
}

// Builds the list's undo history over iemFiles and links it to Undo and Redo. It routes drops from
// the window and the list to filesDropped and puts the welcome panel in the preview area. It
// returns the preview hidden, so the welcome panel shows until showSelectionInPreview finds a
// photo to display.
QWidget *TfrmMain::createPreviewViews(QWidget *parent)
{
    // The list's history.
    m_listUndo = new TThumbnailUndo(iemFiles, this);
    QUndoStack *stack = m_listUndo->stack();
    connect(stack, &QUndoStack::canUndoChanged, actUndo, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, actRedo, &QAction::setEnabled);
    // Reaching or leaving the point that markSaved set with setClean changes whether Save is
    // enabled and whether the caption is marked, so the actions are evaluated again.
    connect(stack, &QUndoStack::cleanChanged, this, [this] { updateActions(); });
    connect(actUndo, &QAction::triggered, stack, &QUndoStack::undo);
    connect(actRedo, &QAction::triggered, stack, &QUndoStack::redo);
    // Undo or redo has put the list back, so the objects placed on the preview are dropped before
    // the actions are evaluated again.
    connect(m_listUndo, &TThumbnailUndo::restored, this, [this] {
        ievPreview->removeAllObjects();
        updateActions();
    });
    // Photos and folders dropped anywhere on the window, the list included;
    // handled once the drop is over, as it may ask for a name.
    auto *drop = new TPhotoDropFilter(this);
    // Both drop sources use queued connections, so filesDropped runs after the drop event has
    // returned and is free to open New wallpaper or a message box.
    connect(drop, &TPhotoDropFilter::filesDropped, this, &TfrmMain::filesDropped, Qt::QueuedConnection);
    connect(iemFiles, &TThumbnailList::filesDropped, this, &TfrmMain::filesDropped, Qt::QueuedConnection);
    connect(iemFiles, &TThumbnailList::moveRequested, this, [this](int row) {
        // The move is handed to the history as a change, not done here, so it can be undone; row
        // is captured by value for that later run.
        recordListChange(Msg(MessageId::UndoMovePhotos), [this, row] { iemFiles->moveSelectionTo(row); });
        updateActions();
    });

    // The welcome panel and the preview share the preview area; one of them shows.
    pnlWelcome = new TWelcomePanel(parent);
    pnlWelcome->setStartActions({ actNewWallpaper, actLoadProject, actImportProject });
    pnlWelcome->setAddActions({ actAddImages, actAddImageFolder });
    pnlWelcome->setMissingActions({ actRemove });
    // Stretch 1 gives the panel the spare room. If the parent's layout is not a box layout, the
    // panel stays an unplaced child of parent.
    if (auto *area = qobject_cast<QBoxLayout *>(parent->layout()))
        area->addWidget(pnlWelcome, 1);
    ievPreview->hide();
    return ievPreview;
}

// The identity button opens the details dialog, as Ctrl+D does, and shares that action's tool tip.
// Both widgets are permanent status bar widgets, so temporary status messages do not cover them.
// The identity button is added first and sits left of the photo count.
void TfrmMain::createStatusIndicators()
{
    btnIdentity = new QToolButton(this);
    btnIdentity->setObjectName(QStringLiteral("btnIdentity"));
    btnIdentity->setAutoRaise(true);
    btnIdentity->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnIdentity->setToolTip(actWallpaperDetails->toolTip());
    connect(btnIdentity, &QToolButton::clicked, actWallpaperDetails, &QAction::trigger);
    lblPhotoCount = new QLabel(this);
    lblPhotoCount->setObjectName(QStringLiteral("lblPhotoCount"));
    lblPhotoCount->setContentsMargins(8, 0, 8, 0);
    statusBar()->addPermanentWidget(btnIdentity);
    statusBar()->addPermanentWidget(lblPhotoCount);
}

bool TfrmMain::isShowingPhoto() const
{
    // True only when the welcome panel exists and is hidden, which showSelectionInPreview arranges
    // exactly when a photo is shown.
    return pnlWelcome && pnlWelcome->isHidden();
}

// With forgetHistory the undo history is emptied. Otherwise it is kept and only marked clean, so
// undoing past a save makes the wallpaper modified again.
void TfrmMain::markSaved(bool forgetHistory)
{
    m_identityChanged = false;
    if (forgetHistory)
        m_listUndo->clear();
    else
        m_listUndo->setClean();
    updateActions();
}

void TfrmMain::recordListChange(const QString &text, const std::function<void()> &change)
{
    m_listUndo->record(text, change);
}

void TfrmMain::updateIdentityViews()
{
    // Called before both the history and the status label exist, it does nothing.
    if (!m_listUndo || !lblPhotoCount)
        return; // still being built
    // Save is offered when the identity changed or the list has moved away from its clean point.
    actSaveProject->setEnabled(m_identityChanged || !m_listUndo->isClean());
    const QUndoStack *stack = m_listUndo->stack();
    actUndo->setStatusTip(stack->undoText());
    actRedo->setStatusTip(stack->redoText());

    const QString name = UserConfig ? UserConfig->ApplicationName() : QString();
    const bool open = !name.isEmpty();
    // Qt shows the "[*]" placeholder only while the window is marked modified, and only with a
    // wallpaper open.
    setWindowTitle(
        (open ? Msg(MessageId::MainWindowCaption, { name }) : QStringLiteral("Quillora")) + QStringLiteral("[*]"));
    setWindowModified(open && actSaveProject->isEnabled());
    actWallpaperDetails->setEnabled(open);

    const int count = iemFiles->count();
    const int selected = int(iemFiles->selectedIndicesInOrder().size());
    // For example, 5 photos with 2 selected give PhotoCountSelected with 5 and 2. With one or no
    // selection only the count shows, using PhotoCountOne for exactly one photo.
    if (selected > 1)
        lblPhotoCount->setText(Msg(MessageId::PhotoCountSelected, { count, selected }));
    else
        lblPhotoCount->setText(Msg(count == 1 ? MessageId::PhotoCountOne : MessageId::PhotoCountMany, { count }));
    lblPhotoCount->setVisible(open);
    if (open && UserConfig) {
        btnIdentity->setText(Msg(MessageId::IdentityStatus,
            { FullPackageName(*UserConfig), UserConfig->VersionName(), UserConfig->VersionCode() }));
    }
    btnIdentity->setVisible(open);
    // The preview is re-chosen on every update, so a file deleted or rewritten on disk shows up
    // here.
    showSelectionInPreview();
}

// Chooses what fills the preview area: the selected photo, or a welcome panel mode that explains
// why there is none. Then it sets which of the panel, preview, phone view and page settings are
// visible.
void TfrmMain::showSelectionInPreview()
{
    const QString name = UserConfig ? UserConfig->ApplicationName() : QString();
    const int index = iemFiles->currentSelectedIndex();
    bool photo = false;
    if (index >= 0) {
        const QString path = iemFiles->pathAt(index);
        const QFileInfo file(path);
        QString unreadable;
        if (file.isFile()) {
            // A photo that could not be read is not read again on every
            // update of the window, only once its file has changed.
            const QString version = path + QLatin1Char('|') + QString::number(file.lastModified().toMSecsSinceEpoch())
                + QLatin1Char('|') + QString::number(file.size());
            // The photo already in the preview is not loaded again.
            photo = path == ievPreview->fileName() && !ievPreview->image().isNull();
            if (!photo && version == m_unreadablePreview.first) {
                unreadable = m_unreadablePreview.second;
            } else if (!photo && loadPreview(path)) {
                // A freshly loaded photo gets the zoom that was in use before, so switching photos
                // keeps the zoom.
                setZoom(fOldZoom);
                photo = true;
            } else if (!photo) {
                unreadable = ievPreview->errorString();
                m_unreadablePreview = { version, unreadable };
            }
        }
        if (!photo) {
            ievPreview->clear();
            // A path that is no longer a regular file leaves unreadable empty and counts as
            // missing, with its native path shown. A file that failed to load shows the loader's
            // error text instead.
            if (unreadable.isEmpty())
                pnlWelcome->showMode(
                    TWelcomePanel::PhotoMissing, FileNameWithoutExt(path), QDir::toNativeSeparators(path));
            else
                pnlWelcome->showMode(TWelcomePanel::PhotoUnreadable, FileNameWithoutExt(path), unreadable);
        }
    } else {
        ievPreview->clear();
        // With nothing selected there are three cases: no wallpaper open, an open wallpaper with
        // an empty list, or photos present but none selected.
        if (name.isEmpty())
            pnlWelcome->showMode(TWelcomePanel::NoWallpaper);
        else if (iemFiles->count() == 0)
            pnlWelcome->showMode(TWelcomePanel::EmptyWallpaper, name);
        else
            pnlWelcome->showMode(TWelcomePanel::NothingSelected, name);
    }
    // With a photo, the preview or the phone view shows it, as the phone
    // view's toggle says; without one, the welcome panel stands in for both.
    const bool phoneMode = m_phonePreview && m_phonePreview->toggleAction()->isChecked();
    pnlWelcome->setVisible(!photo);
    ievPreview->setVisible(photo && !phoneMode);
    if (m_phonePreview)
        m_phonePreview->phoneView()->setVisible(photo && phoneMode);
    // The page settings apply only to a shown photo, so they hide with it.
    if (pnlPageSetting)
        pnlPageSetting->setVisible(photo);
}

void TfrmMain::filesDropped(const QStringList &paths)
{
    // Drops are ignored while the window is busy or still being built.
    if (m_busy || m_building)
        return;
    const QStringList photos = PhotosOfDroppedPaths(paths);
    if (photos.isEmpty()) {
        MessageBox::information(this, Msg(MessageId::NoPhotosDropped));
        return;
    }
    // Photos need a wallpaper: one is made as New wallpaper makes it.
    if (UserConfig->ApplicationName().isEmpty()) {
        // If New wallpaper is cancelled and no name was given, the dropped photos are abandoned.
        actNewWallpaperExecute();
        if (UserConfig->ApplicationName().isEmpty())
            return;
    }
    appendImages(photos);
}

void TfrmMain::actSaveProjectAsExecute()
{
    // After a successful Save As, the history is kept and only marked clean, and export is
    // enabled.
    if (saveProjectAs()) {
        markSaved(false);
        actExportProject->setEnabled(true);
    }
}

void TfrmMain::actWallpaperDetailsExecute()
{
    // With no wallpaper open there is no identity to edit.
    if (UserConfig->ApplicationName().isEmpty())
        return;
    TfrmWallpaperDetails dialog(*UserConfig, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The identity is written only after OK. The wallpaper is marked changed only when apply
    // reports that a value differs.
    if (dialog.apply(*UserConfig))
        markChanged();
}

void TfrmMain::showHelpAt(const QString &anchor)
{
    // The document's path relative to the program folder comes from the message table. If the help
    // window cannot show it, the user is told its native path.
    const QString document = GetProgramFolder() + Msg(MessageId::HelpDocumentPath);
    if (!TfrmHelp::showHelp(this, document, anchor))
        MessageBox::error(this, Msg(MessageId::HelpNotFound, { QDir::toNativeSeparators(document) }));
}
