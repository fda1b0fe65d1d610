#pragma once

#include "project/imageinfo.h"

#include <QMainWindow>
#include <QPair>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTimer;
class QToolBar;
class QToolButton;
class TImageView;
class TPhonePreview;
class TThumbnailList;
class TThumbnailUndo;
class TWelcomePanel;
class TZoomBar;

/**
 * The main window: the wallpaper composer. Its thumbnail list is the open
 * wallpaper's ordered photo list; the wallpaper's name and package identity
 * live in UserConfig. Unsaved changes are the enabled state of
 * actSaveProject.
 */
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    /** The project file the wallpaper was loaded from; empty for a new one. */
    const QString &projectPath() const { return fProjectPath; }
    /** The preview zoom the user chose, in percent of the photo's physical size. */
    double oldZoom() const { return fOldZoom; }

    /** Adds photos at the end of the list; photos that cannot be read are reported once and left out. */
    void appendImages(const QStringList &paths);
    /** Replaces the thumbnails by the entries of images. */
    void showImageList(const TImageInfoList &images);
    /** The wallpaper's photos, in order, as a new list. */
    TImageInfoList collectImageList() const;
    /** Applies the enabling rules of the commands. */
    void updateActions();
    /** Shows the selected photo in the preview at the remembered zoom. */
    void previewSelected();

    /** Writes the wallpaper to path; false (after telling the user why) when it cannot. */
    bool writeProject(const QString &path);
    /** Reads a project file into the settings and the thumbnails; false after telling the user why. */
    bool readProject(const QString &path);
    /** Asks for a file name and writes the wallpaper there. */
    bool saveProjectAs();
    /** Writes a wallpaper package (".pwp"); false when declined or failed (the user is told why). */
    bool exportPackage(const QString &packagePath);
    /** Unpacks a wallpaper package and loads its project file; false when it did not. */
    bool importPackage(const QString &packagePath);

    TThumbnailList *thumbnails() const { return iemFiles; }
    TImageView *preview() const { return ievPreview; }
    /** What the preview area shows while it has no photo to show. */
    TWelcomePanel *welcomePanel() const { return pnlWelcome; }
    /** True while the preview area shows a photo, false while it shows the welcome panel. */
    bool isShowingPhoto() const;
    /** The history of the thumbnail list (add, remove, clear, move). */
    TThumbnailUndo *listHistory() const { return m_listUndo; }
    /**
     * Adds dropped photos and the photos of dropped folders; with no
     * wallpaper open it asks for the new wallpaper's name first.
     */
    void filesDropped(const QStringList &paths);

    /** Builds the wallpaper and installs it on the device with this label. */
    void buildForDevice(const QString &deviceLabel);
    /** Appends a line to the install log and lets the window repaint. */
    void addLogLine(const QString &text);
    /** True while a build or its install runs. */
    bool isBuilding() const { return m_building; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    /** True when the window may close: nothing unsaved, or the user chose. */
    bool FormCloseQuery();
    /**
     * Asks whether to save unsaved changes (message index 72 or 74).
     * False when the command must stop: Cancel, or a save that was
     * cancelled or failed, so unsaved work is never thrown away.
     */
    bool askToSaveChanges(int messageIndex);

    void createActions();
    void createMenus();
    void createToolBar();
    void createLayout();
    void applyPackageDefaults();
    void setBusy(bool busy);
    void setStatusText(const QString &text);
    /** The wallpaper's name or identity changed. */
    void markChanged();
    /** The wallpaper is as saved: nothing unsaved. With forgetHistory, the list's history starts anew (new, load). */
    void markSaved(bool forgetHistory);

    // The newcomer's views: welcome panel, history, identity, photo count, help.
    void createNewcomerCommands();
    QWidget *createPreviewViews(QWidget *parent);
    void createStatusIndicators();
    /** Caption, unsaved mark, photo count, identity and the history commands follow the wallpaper. */
    void updateIdentityViews();
    /** The preview shows the selected photo, or the welcome panel in the fitting mode. */
    void showSelectionInPreview();
    /** Runs a change of the list as one step of its history. */
    void recordListChange(const QString &text, const std::function<void()> &change);
    void actSaveProjectAsExecute();
    void actWallpaperDetailsExecute();
    void showHelpAt(const QString &anchor);

    // Commands.
    void actAddImagesExecute();
    void actAddImageFolderExecute();
    void actNewWallpaperExecute();
    void actRenameWallpaperExecute();
    void actRemoveExecute();
    void actClearExecute();
    void actMoveupExecute();
    void actMovedownExecute();
    void actMovefirstExecute();
    void actMovelastExecute();
    void actSelectAllExecute();
    void actSaveProjectExecute();
    void actLoadProjectExecute();
    void actExportProjectExecute();
    void actImportProjectExecute();
    void actBuildExecute();
    /** Builds the wallpaper into an APK file the user chooses, for phones without a cable. */
    void actBuildToFileExecute();
    /** One build: installed on deviceLabel, or saved as target when target is given. */
    void runBuild(const QString &deviceLabel, const QString &target);
    void saveBuiltPackage(const QString &packageFile, const QString &target);
    void actEditImageExecute();
    /** Asks the bridge for the phones without blocking the window, then calls then with their labels. */
    void listDevices(const std::function<void(const QStringList &)> &then);
    /** Builds for the one phone, or offers a menu of several. */
    void chooseDevice(const QStringList &devices);
    void deviceChosen(const QString &label);
    void buildFinished(const QString &packageFile, const QString &deviceName);
    void installFinished(const QString &text);
    void endBuild();
    void btnClearMessagesClick();
    void btnSaveMessagesClick();
    void btnCloseInstallClick();
    void layoutInstallPanel();
    void actHelpExecute();
    void actAboutExecute();
    void actContactExecute();

    // Preview and zoom.
    void setZoom(double physicalZoom);
    void showZoom();
    void setHandMode();
    void setCropZoomMode();
    void iemFilesImageSelect();
    bool loadPreview(const QString &path);

    QString fProjectPath;
    double fOldZoom = 100;
    bool m_shownOnce = false;
    bool m_busy = false;
    bool m_building = false;
    bool m_installStarted = false;
    bool m_listingDevices = false;
    bool m_identityChanged = false;
    TThumbnailUndo *m_listUndo = nullptr;
    // The file version (path, time, size) of a photo the preview could not read, and why.
    QPair<QString, QString> m_unreadablePreview;

    QAction *actAddImages = nullptr;
    QAction *actAddImageFolder = nullptr;
    QAction *actLoadProject = nullptr;
    QAction *actBuild = nullptr;
    QAction *actBuildToFile = nullptr;
    QAction *actHelp = nullptr;
    QAction *actAbout = nullptr;
    QAction *actContact = nullptr;
    QAction *actFitWidth = nullptr;
    QAction *actFitHeight = nullptr;
    QAction *actZoomout = nullptr;
    QAction *actZoomin = nullptr;
    QAction *actReduction = nullptr;
    QAction *actSaveProject = nullptr;
    QAction *actEditImage = nullptr;
    QAction *actNewWallpaper = nullptr;
    QAction *actExit = nullptr;
    QAction *actRenameWallpaper = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actRemove = nullptr;
    QAction *actClear = nullptr;
    QAction *actMoveup = nullptr;
    QAction *actMovedown = nullptr;
    QAction *actMovefirst = nullptr;
    QAction *actMovelast = nullptr;
    QAction *actImportProject = nullptr;
    QAction *actExportProject = nullptr;
    QAction *actUndo = nullptr;
    QAction *actRedo = nullptr;
    QAction *actSaveProjectAs = nullptr;
    QAction *actWallpaperDetails = nullptr;
    QAction *mniZoombycrop = nullptr;
    QAction *mniMovebyhand = nullptr;

    QToolBar *clbrMain = nullptr;
    QToolButton *btnAddImages = nullptr;
    QMenu *pmAddImages = nullptr;
    QMenu *pmImageList = nullptr;
    QMenu *pmZoom = nullptr;
    QSplitter *pnlMain = nullptr;
    TThumbnailList *iemFiles = nullptr;
    TZoomBar *pnlPageSetting = nullptr;
    QToolButton *btnHand = nullptr;
    QToolButton *btnCropZoom = nullptr;
    TImageView *ievPreview = nullptr;
    TWelcomePanel *pnlWelcome = nullptr;
    QLabel *lblPhotoCount = nullptr;
    QToolButton *btnIdentity = nullptr;
    QTimer *tmrGetZoom = nullptr;
    QLabel *stbPanel = nullptr;

    QFrame *pnlInstallApk = nullptr;
    QPushButton *btnClearMessages = nullptr;
    QPushButton *btnSaveMessages = nullptr;
    QPushButton *btnCloseInstall = nullptr;
    QPushButton *btnCancelInstall = nullptr;
    QPlainTextEdit *mmoInstallMessage = nullptr;
    QMenu *pmDevices = nullptr;
    QMenu *pmBuild = nullptr;
    QMenu *miRunInDevice = nullptr;
    /** The phone view and the thumbnails' soft-photo badges. */
    TPhonePreview *m_phonePreview = nullptr;
};
