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
class TClearAreaTool;
class TCropBoxTool;
class TEditTool;
class TImageView;
class TLivePreviewTool;
class TParameterBar;
class TPositionBar;
class TStraightenLineTool;
class TZoomBar;

/**
 * The image editor's open interactive edit. osBlackWhite is any edit with a
 * live preview (black and white is the one the catalogue has).
 */
enum TOperateState { osNone, osRotate, osCrop, osBlackWhite, osClearColor };

/**
 * The photo editor: a modal window that shows one photo (or several, on a
 * pages strip) large and edits it through TImageAdjust. One-click edits,
 * undo, reload and zoom; rotation by a drawn line, crop by a drawn box,
 * clearing a selected area, and the edits with a live preview (black and
 * white by a threshold). Those are tools on the image view (TEditTool): the
 * window opens one at a time, shows its bar and ends it by its Submit or
 * Cancel.
 * Save (Ctrl+S) puts the newest version of each edited photo over its file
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
class TfrmEditImage : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditImage(QWidget *parent = nullptr);
    ~TfrmEditImage() override;

    /** The phone screen whose shape the crop preset takes (the phone view's choice). */
    void setPhoneScreen(const QSize &screen) { m_phoneScreen = screen; }

    /**
     * Takes the photos to edit (full paths) and shows the first. False, with
     * the reason in errorString(), when the first cannot be read.
     */
    bool LoadImage(const QStringList &images);
    QString errorString() const { return m_errorString; }
    /**
     * The file the photo at original is in after Save: a new file when its
     * type cannot be written (GIF), original itself otherwise.
     */
    QString savedPathOf(const QString &original) const { return m_savedAs.value(original, original); }

    TOperateState OpeState() const { return FOpeState; }
    void setOpeState(TOperateState state);

    TImageAdjust &imageAdjust() { return *FimageAdjust; }
    TImageView *imageView() const { return ievImage; }
    /** The image as the engine sees it: the shown version's path and pixels. */
    TImageViewAdapter &editedImage() { return *m_edited; }
    /** True while an edit runs. */
    bool isBusy() const { return m_busy; }
    /** The interactive edit that is open (the view's tool), or nullptr. */
    TEditTool *openTool() const { return m_openTool; }

Q_SIGNALS:
    /** A live preview (black and white) at this value is shown. */
    void blackWhitePreviewed(int threshold);
    /** The engine put another version of a photo into the view. */
    void imageUpdated(const QString &imageName);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void reject() override;

private:
    // A drawing tool: its command, the state it opens and its hint panel.
    struct DrawingTool
    {
        TEditTool *tool;
        QAction *action;
        TOperateState state;
        QLabel *hint;
    };
    // An edit with a live preview: its command, its bar and its tool.
    struct LivePreview
    {
        const TParamEdit *edit;
        QAction *action;
        TParameterBar *bar;
        QAction *barAction;
        TLivePreviewTool *tool;
    };

    void createActions();
    void createMenus();
    void createToolBars();
    void createLayout();
    void createTools();
    QLabel *createHintPanel(const QString &name, const QString &caption);
    void FormShow();
    /** The one-click edits' commands of a menu section, in the catalogue's order. */
    QList<QAction *> oneClickActions(TEditGroup group) const;
    /** The one-click edits' commands on the tool bar, in its order, nullptr between its groups. */
    QList<QAction *> toolBarOneClickActions() const;

    void UpdateControls();
    void SetProcessing(bool busy, const QString &text = QString());
    /** Enables the commands by the window's state: the edits by their rules, the others while it is idle. */
    void updateEditCommands();
    /**
     * Runs one engine call between the busy marks; a failure is reported
     * with its reason. False when it failed.
     */
    bool runEdit(const QString &text, const std::function<void()> &call);
    void runOneClickEdit(QAction *action, const TOneClickEdit &edit);
    /** Runs work on the worker thread; the window paints but takes no input meanwhile. */
    void runOffThread(const std::function<void()> &work);
    void ImageUpdated(const QString &imageName);
    bool ShowPage(int index);

    // Zoom.
    void SetPhysicalZoom(double physicalZoom);
    void UpdateZoomLabel();

    // Commands.
    void actUndoExecute();
    void actRedoExecute();
    void actReloadExecute();
    void actSaveExecute();
    bool SaveAll();
    /** Saves every edited photo and closes the window; false (the window stays) when saving failed. */
    bool saveAndClose();

    // Interactive edits.
    void showHint(QLabel *panel);
    void hideHints();
    /** Makes tool the view's tool and the open edit. */
    void openTool(TEditTool *tool, TOperateState state);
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
    void PositionEditExit(QLineEdit *field, int n);
    void btnSubmitOpeClick();
    void btnCancelOpeClick();
    void openPreview(LivePreview &entry);
    void runPreview(LivePreview &entry, int value);
    void submitPreview(LivePreview &entry);
    void cancelPreview(LivePreview &entry);

    std::unique_ptr<TImageAdjust> FimageAdjust;
    QStringList Fimages;
    TOperateState FOpeState = osNone;
    TEditTool *m_openTool = nullptr;
    double FPreviewZoom = 0;
    bool m_busy = false;
    bool m_shownOnce = false;
    /** Set once the window closes after saving: no question then. */
    bool m_closing = false;
    /** Esc was pressed with no operation open: its release closes the window. */
    bool m_escapeClosesPending = false;
    QString m_errorString;
    std::unique_ptr<QThreadPool> m_workers;

    // Commands: the one-click edits from the catalogue, the others by name.
    std::vector<std::pair<const TOneClickEdit *, QAction *>> m_oneClickActions;
    QAction *actRotate = nullptr;
    QAction *actCrop = nullptr;
    QAction *actClearColor = nullptr;
    QAction *actUndo = nullptr;
    QAction *actRedo = nullptr;
    QAction *actReload = nullptr;
    QAction *actSave = nullptr;
    QAction *actCancel = nullptr;
    QAction *actFitWhole = nullptr;
    QAction *actFitWidth = nullptr;
    QAction *actFitHeight = nullptr;
    QAction *actActualPixels = nullptr;
    QAction *actOriginalSize = nullptr;
    QAction *actZoomout = nullptr;
    QAction *actZoomin = nullptr;

    // The interactive edits.
    TStraightenLineTool *m_straightenTool = nullptr;
    TCropBoxTool *m_cropTool = nullptr;
    // Saving shows how far it has come in a window of the editor's own.
    const std::unique_ptr<ProgressWindow> m_progress;
    QSize m_phoneScreen = CommonPhoneScreens().first().size;
    TClearAreaTool *m_clearAreaTool = nullptr;
    std::vector<DrawingTool> m_drawingTools;
    std::vector<LivePreview> m_livePreviews;

    // Controls.
    QMenuBar *mmEdit = nullptr;
    QMenu *pmZoom = nullptr;
    QToolBar *tlbEdit = nullptr;
    TZoomBar *tlbZoom = nullptr;
    TPositionBar *pnlPosition = nullptr;
    QAction *m_positionBarAction = nullptr;
    QSplitter *splMain = nullptr;
    QListWidget *iemPages = nullptr;
    TImageView *ievImage = nullptr;
    std::unique_ptr<TImageViewAdapter> m_edited;
    QLabel *pnlRotateHint = nullptr;
    QLabel *pnlCropHint = nullptr;
    QLabel *pnlClearHint = nullptr;
    QStatusBar *stbStatus = nullptr;
    QLabel *stbPanel0 = nullptr;
    QWidget *stbPanel1 = nullptr;
    QLabel *stbPanel2 = nullptr;
    QProgressBar *pbAdjust = nullptr;
    QTimer *tmrShowProgress = nullptr;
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
QString EditImage(QWidget *parent, const QString &path, const std::function<void(const QString &)> &onImageUpdated,
    const QSize &phoneScreen = CommonPhoneScreens().first().size);
