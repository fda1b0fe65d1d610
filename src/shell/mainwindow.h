#pragma once

#include "project/imageinfo.h"

#include <QMainWindow>

#include <functional>

class AppContext;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class AdbTool;
class BuildController;
class HandedFiles;
class ImageView;
class FramingProposals;
class ListCommands;
class ListHistory;
class PackageCommands;
class PhonePreview;
class PreviewControl;
class PreviewLoader;
class ThumbnailList;
class Wallpaper;
class WelcomePanel;
class ZoomBar;

/**
 * The main window: the wallpaper composer. It owns the open wallpaper (a
 * Wallpaper model) and shows it: the thumbnail list, the preview or the
 * phone view of the selected photo, the welcome panel, the caption and the
 * status bar. Its commands are declared in one table (handler and enabling
 * rule in each row) and carried out by three controllers that get the
 * model: the list commands, the package commands (new, load, save, export,
 * import) and the build controller (phones, build, install log).
 */
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    /**
     * context (settings, program folder, network addresses) and bridge (the
     * phones; none found without one) outlive the window.
     */
    explicit MainWindow(AppContext &context, AdbTool *bridge = nullptr, QWidget *parent = nullptr);
    ~MainWindow() override;

    /** The open wallpaper. */
    Wallpaper *wallpaper() const { return m_wallpaper; }
    /** The project file the wallpaper was loaded from or saved to; empty for a new one. */
    QString projectPath() const;
    /** The preview zoom the user chose, in percent of the photo's physical size. */
    double oldZoom() const;

    /** Adds photos at the end of the list; photos that cannot be read are reported once and left out. */
    void appendImages(const QStringList &paths);
    /** The wallpaper's photos, in order, as a new list. */
    ImageInfoList collectImageList() const;
    /** Applies the enabling rules of the commands and brings the views up to date. */
    void updateActions();
    /** Shows the selected photo in the preview at the remembered zoom. */
    void previewSelected();

    /** Writes the wallpaper to path; false (after telling the user why) when it cannot. */
    bool writeProject(const QString &path);
    /** Reads a project file into the wallpaper; false after telling the user why. */
    bool readProject(const QString &path);
    /** Writes a wallpaper package (".pwp"); false when declined or failed (the user is told why). */
    bool exportPackage(const QString &packagePath);
    /** Unpacks a wallpaper package and loads its project file; false when it did not. */
    bool importPackage(const QString &packagePath);

    ThumbnailList *thumbnails() const { return m_thumbnails; }
    ImageView *preview() const { return m_photoView; }
    /** What the preview area shows while it has no photo to show. */
    WelcomePanel *welcomePanel() const { return m_welcomePanel; }
    /** True while the preview area shows a photo, false while it shows the welcome panel. */
    bool isShowingPhoto() const;
    /** The selected photo is still being read for the preview. */
    bool isOpeningPhoto() const;
    /** Reads the photos the preview shows. */
    PreviewLoader *previewLoader() const;
    /** The framings the program proposes. */
    FramingProposals *framingProposals() const { return m_framing; }
    /** The history of the photo list (add, remove, clear, move). */
    ListHistory *listHistory() const;
    /**
     * Adds dropped photos and the photos of dropped folders; with no
     * wallpaper open it asks for the new wallpaper's name first. They
     * stand before row (-1: at the end).
     */
    void filesDropped(const QStringList &paths, int row = -1);

    /**
     * Files handed over from outside (the command line, a later start):
     * the window comes to the front, opens the first project (.xml) or
     * imports the first package (.pwp) after asking about unsaved changes,
     * and adds the photos (and photos of folders) as dropped ones are added.
     * While a dialog is open or a build runs they wait, and are opened once
     * the window is free again.
     */
    void openFiles(const QStringList &paths);
    /** True while files handed over now would wait rather than open at once. */
    bool keepsHandedFilesWaiting() const;
    /** Where files handed over from outside wait; a later start's files are given to its take(). */
    HandedFiles *handedFiles() const { return m_handed; }

    /** Builds the wallpaper and installs it on the device with this label. */
    void buildForDevice(const QString &deviceLabel);
    /** Appends a line to the install log and lets the window repaint. */
    void addLogLine(const QString &text);
    /** True while a build or its install runs. */
    bool isBuilding() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    /** One row of the command table: the action, its texts and keys, what it does and when it may. */
    struct Command
    {
        QAction *MainWindow::*member;
        const char *name;
        const char *caption;
        const char *hint;
        QList<QKeySequence> shortcuts;
        const char *icon;
        std::function<void()> handler;
        std::function<bool()> enabled;
    };
    QList<Command> commandTable();
    void createActions();
    void createLayout();
    /** The menus, the tool bar, the zoom bar's buttons and the context menus, in one place. */
    void layOutCommands();
    /** The File menu's recent wallpapers, from the settings. */
    void fillRecentMenu();
    void formShow();
    void setBusy(bool busy);
    void setStatusText(const QString &text);
    /** Caption, unsaved mark, photo count and identity follow the wallpaper. */
    void updateIdentityViews();
    /** The preview shows the selected photo, or the welcome panel in the fitting mode. */
    void showSelectionInPreview();
    void openHandedFiles(const QStringList &paths);
    void editImage();
    void showHelpAt(const QString &anchor);
    void showAbout();

    // Preview and zoom.
    void setHandMode();
    void setCropZoomMode();
    /** A zoom command: the photo itself, in hand mode. */
    void zoomCommand(const std::function<void()> &zoom, bool keepsFitting = false);

    AppContext &m_context;
    Wallpaper *m_wallpaper = nullptr;
    ListCommands *m_list = nullptr;
    PackageCommands *m_package = nullptr;
    BuildController *m_build = nullptr;
    PhonePreview *m_phonePreview = nullptr;
    FramingProposals *m_framing = nullptr;
    HandedFiles *m_handed = nullptr;
    QList<Command> m_commands;
    PreviewControl *m_preview = nullptr;
    bool m_shownOnce = false;
    bool m_busy = false;

    QAction *m_addImagesAction = nullptr;
    QAction *m_addImageFolderAction = nullptr;
    QAction *m_loadProjectAction = nullptr;
    QAction *m_buildAction = nullptr;
    QAction *m_buildToFileAction = nullptr;
    QAction *m_sendOverWifiAction = nullptr;
    QAction *m_helpAction = nullptr;
    QAction *m_aboutAction = nullptr;
    QAction *m_contactAction = nullptr;
    QAction *m_fitWidthAction = nullptr;
    QAction *m_fitHeightAction = nullptr;
    QAction *m_zoomOutAction = nullptr;
    QAction *m_zoomInAction = nullptr;
    QAction *m_printSizeAction = nullptr;
    QAction *m_fitWholeAction = nullptr;
    QAction *m_actualPixelsAction = nullptr;
    QAction *m_saveProjectAction = nullptr;
    QAction *m_editImageAction = nullptr;
    QAction *m_newWallpaperAction = nullptr;
    QAction *m_exitAction = nullptr;
    QAction *m_renameWallpaperAction = nullptr;
    QAction *m_selectAllAction = nullptr;
    QAction *m_removeAction = nullptr;
    QAction *m_clearAction = nullptr;
    QAction *m_moveUpAction = nullptr;
    QAction *m_moveDownAction = nullptr;
    QAction *m_moveFirstAction = nullptr;
    QAction *m_moveLastAction = nullptr;
    QAction *m_importProjectAction = nullptr;
    QAction *m_exportProjectAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_saveProjectAsAction = nullptr;
    QAction *m_wallpaperDetailsAction = nullptr;
    QAction *m_cropZoomAction = nullptr;
    QAction *m_handAction = nullptr;
    QAction *m_centreFramingAction = nullptr;
    QAction *m_frameAutomaticallyAction = nullptr;
    QAction *m_frameAllAutomaticallyAction = nullptr;

    QToolBar *m_toolBar = nullptr;
    QToolButton *m_addImagesButton = nullptr;
    QMenu *m_recentMenu = nullptr;
    QSplitter *m_mainPanel = nullptr;
    ThumbnailList *m_thumbnails = nullptr;
    ZoomBar *m_zoomBar = nullptr;
    QToolButton *m_handButton = nullptr;
    QToolButton *m_cropZoomButton = nullptr;
    ImageView *m_photoView = nullptr;
    WelcomePanel *m_welcomePanel = nullptr;
    QLabel *m_photoCountLabel = nullptr;
    QToolButton *m_identityButton = nullptr;
    QLabel *m_statusLabel = nullptr;
};
