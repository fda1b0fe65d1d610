#pragma once

#include "editing/imageadjust.h"
#include "editing/ui/imageviewadapter.h"
#include "project/wallpapergeometry.h"

#include <QDialog>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class ProgressWindow;
class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSplitter;
class QStatusBar;
class QThreadPool;
class QTimer;
class QToolBar;
class ClearAreaTool;
class CropBoxTool;
class EditTool;
class ImageView;
class LivePreviewTool;
class ParameterBar;
class PositionBar;
class StraightenLineTool;
class ZoomBar;

/**
 * The image editor's open interactive edit. BlackWhiteTool is any edit with a
 * live preview (black and white is the one the catalogue has).
 */
enum EditorTool { NoTool, StraightenTool, CropTool, BlackWhiteTool, ClearColorTool };

/**
 * The photo editor: a modal window that shows one photo (or several, on a
 * pages strip) large and edits it through ImageAdjust. One-click edits,
 * undo, reload and zoom; rotation by a drawn line, crop by a drawn box,
 * clearing a selected area, and the edits with a live preview (black and
 * white by a threshold). Those are tools on the image view (EditTool): the
 * window opens one at a time, shows its bar and ends it by its Submit or
 * Cancel.
 * save (Ctrl+S) puts the newest version of each edited photo over its file
 * (with a one-time "_bak" backup) and closes; Cancel, Esc and the close box
 * close without writing, after asking when there are edits. Ctrl+Z undoes,
 * Ctrl+Shift+Z or Ctrl+Y redoes, F5 reloads. Enter applies the open
 * interactive edit, Esc cancels it. An edit that changes the photo's size
 * (a turn, a crop) fits the whole photo into the view again.
 *
 * Edits run on a worker thread. Meanwhile the window is locked: the edit
 * commands are off, the status bar names the edit, user input waits, and a
 * moving progress bar appears when the edit takes more than a moment. The
 * window keeps painting. A failed edit is reported and leaves the window as
 * it was before the edit.
 */
class PhotoEditor : public QDialog
{
    Q_OBJECT
public:
    explicit PhotoEditor(QWidget *parent = nullptr);
    ~PhotoEditor() override;

    /** The phone screen whose shape the crop preset takes (the phone view's choice). */
    void setPhoneScreen(const QSize &screen) { m_phoneScreen = screen; }

    /**
     * Takes the photos to edit (full paths) and shows the first. False, with
     * the reason in errorString(), when the first cannot be read.
     */
    bool loadImage(const QStringList &images);
    QString errorString() const { return m_errorString; }
    /**
     * The file the photo at original is in after Save: a new file when its
     * type cannot be written (GIF), original itself otherwise.
     */
    QString savedPathOf(const QString &original) const { return m_savedAs.value(original, original); }

    EditorTool opeState() const { return m_tool; }
    void setOpeState(EditorTool state);

    ImageAdjust &imageAdjust() { return *m_imageAdjust; }
    ImageView *imageView() const { return m_imageView; }
    /** The image as the engine sees it: the shown version's path and pixels. */
    ImageViewAdapter &editedImage() { return *m_edited; }
    /** True while an edit runs. */
    bool isBusy() const { return m_busy; }
    /** The interactive edit that is open (the view's tool), or nullptr. */
    EditTool *openTool() const { return m_openTool; }

Q_SIGNALS:
    /** A live preview (black and white) at this value is shown. */
    void blackWhitePreviewed(int threshold);
    /** The engine put another version of a photo into the view. */
    void imageUpdated(const QString &imageName);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void reject() override;

private:
    // A drawing tool: its command, the state it opens and its hint panel.
    struct DrawingTool
    {
        EditTool *tool;
        QAction *action;
        EditorTool state;
        QLabel *hint;
    };
    // An edit with a live preview: its command, its bar and its tool.
    struct LivePreview
    {
        const ParamEdit *edit;
        QAction *action;
        ParameterBar *bar;
        QAction *barAction;
        LivePreviewTool *tool;
    };

    void createActions();
    void createMenus();
    void createToolBars();
    void createLayout();
    void createTools();
    QLabel *createHintPanel(const QString &name, const QString &caption);
    void formShow();
    /** The one-click edits' commands of a menu section, in the catalogue's order. */
    QList<QAction *> oneClickActions(EditGroup group) const;
    /** The one-click edits' commands on the tool bar, in its order, nullptr between its groups. */
    QList<QAction *> toolBarOneClickActions() const;

    void updateControls();
    void setProcessing(bool busy, const QString &text = QString());
    /** Enables the commands by the window's state: the edits by their rules, the others while it is idle. */
    void updateEditCommands();
    /**
     * Runs one engine call between the busy marks; a failure is reported
     * with its reason. False when it failed.
     */
    bool runEdit(const QString &text, const std::function<void()> &call);
    void runOneClickEdit(QAction *action, const OneClickEdit &edit);
    /** Runs work on the worker thread; the window paints but takes no input meanwhile. */
    void runOffThread(const std::function<void()> &work);
    void takeUpdatedImage(const QString &imageName);
    bool showPage(int index);

    // Zoom.
    /**
     * Shows the photo at its print size when it fits the view so, else
     * fitted whole; applied again whenever the view changes size, until the
     * user zooms.
     */
    void applyOpeningZoom();
    void setPhysicalZoom(double physicalZoom);
    void updateZoomLabel();

    // Commands.
    void undoEdit();
    void redoEdit();
    void reloadPhoto();
    void savePhoto();
    bool saveAll();
    /** Saves every edited photo and closes the window; false (the window stays) when saving failed. */
    bool saveAndClose();

    // Interactive edits.
    void showHint(QLabel *panel);
    void hideHints();
    /** Makes tool the view's tool and the open edit. */
    void openTool(EditTool *tool, EditorTool state);
    /** Ends the open edit without touching the photo: the tool drops its drawing and leaves the view. */
    void closeTool();
    /** Cancels whichever edit is open. */
    void cancelOpenEdit();
    /** Applies whichever edit is open, when it has something to apply. */
    void submitOpenEdit();
    const DrawingTool *openDrawingTool() const;
    LivePreview *openLivePreview();
    void openDrawing(const DrawingTool &entry);
    /** In crop: replaces the box by the largest box of the phone screen's shape, centred. */
    void cropToPhoneShape();
    void positionEditExit(QLineEdit *field, int n);
    void applyTool();
    void cancelTool();
    void openPreview(LivePreview &entry);
    void runPreview(LivePreview &entry, int value);
    void submitPreview(LivePreview &entry);
    void cancelPreview(LivePreview &entry);

    std::unique_ptr<ImageAdjust> m_imageAdjust;
    QStringList m_images;
    EditorTool m_tool = NoTool;
    EditTool *m_openTool = nullptr;
    double m_previewZoom = 0;
    /** The photo is shown as it opens (applyOpeningZoom), also when the view changes size, until the user zooms. */
    bool m_openingZoom = true;
    bool m_busy = false;
    bool m_shownOnce = false;
    /** Set once the window closes after saving: no question then. */
    bool m_closing = false;
    /** Esc was pressed with no operation open: its release closes the window. */
    bool m_escapeClosesPending = false;
    QString m_errorString;
    std::unique_ptr<QThreadPool> m_workers;

    // Commands: the one-click edits from the catalogue, the others by name.
    std::vector<std::pair<const OneClickEdit *, QAction *>> m_oneClickActions;
    QAction *m_straightenAction = nullptr;
    QAction *m_cropAction = nullptr;
    QAction *m_clearColorAction = nullptr;
    QAction *m_undoAction = nullptr;
    QAction *m_redoAction = nullptr;
    QAction *m_reloadAction = nullptr;
    QAction *m_saveAction = nullptr;
    QAction *m_cancelAction = nullptr;
    QAction *m_fitWholeAction = nullptr;
    QAction *m_fitWidthAction = nullptr;
    QAction *m_fitHeightAction = nullptr;
    QAction *m_actualPixelsAction = nullptr;
    QAction *m_originalSizeAction = nullptr;
    QAction *m_zoomOutAction = nullptr;
    QAction *m_zoomInAction = nullptr;

    // The interactive edits.
    StraightenLineTool *m_straightenTool = nullptr;
    CropBoxTool *m_cropTool = nullptr;
    // Saving shows how far it has come in a window of the editor's own.
    const std::unique_ptr<ProgressWindow> m_progress;
    QSize m_phoneScreen = commonPhoneScreens().first().size;
    ClearAreaTool *m_clearAreaTool = nullptr;
    std::vector<DrawingTool> m_drawingTools;
    std::vector<LivePreview> m_livePreviews;

    // Controls.
    QMenuBar *m_menuBar = nullptr;
    QMenu *m_zoomMenu = nullptr;
    QToolBar *m_editToolBar = nullptr;
    ZoomBar *m_zoomBar = nullptr;
    PositionBar *m_positionPanel = nullptr;
    QAction *m_positionBarAction = nullptr;
    QSplitter *m_mainSplitter = nullptr;
    QListWidget *m_pages = nullptr;
    ImageView *m_imageView = nullptr;
    std::unique_ptr<ImageViewAdapter> m_edited;
    QLabel *m_rotateHintPanel = nullptr;
    QLabel *m_cropHintPanel = nullptr;
    QLabel *m_clearHintPanel = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QLabel *m_statusZoomLabel = nullptr;
    QWidget *m_statusProgress = nullptr;
    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QTimer *m_showProgressTimer = nullptr;
    // Photos saved into another file than their own, by original path.
    QHash<QString, QString> m_savedAs;
};

/**
 * The main window's Edit image command: opens the editor modally on the
 * photo at path. When the editor was shown and has closed, however it
 * closed, onImageUpdated is called with the file the photo is now in, so
 * the caller can reload the thumbnail and the preview from it: path itself
 * (after Save it holds the edited photo), or the new file an edited photo
 * of a type that cannot be written (GIF) was saved as. Returns that file.
 * A photo that cannot be read is reported and the editor does not open.
 * The crop preset takes the shape of phoneScreen.
 */
QString editImage(QWidget *parent, const QString &path, const std::function<void(const QString &)> &onImageUpdated,
    const QSize &phoneScreen = commonPhoneScreens().first().size);
