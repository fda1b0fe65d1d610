#pragma once

#include "editing/imageadjust.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QProgressBar;
class QSlider;
class QSplitter;
class QStatusBar;
class QThreadPool;
class QTimer;
class QToolBar;
class QToolButton;
class TImageView;
class TUpDown;
class TZoomBar;

/** The image editor's open interactive operation. */
enum TOperateState { osNone, osRotate, osCrop, osBlackWhite, osClearColor };

/**
 * TImageView as the image being edited by the engine. The engine writes and
 * reads the versions itself and hands the pixels over, so the adapter keeps
 * the shown version's path: after an edit it names the step file while the
 * view's own fileName() still names the file the view last read.
 */
class TImageViewAdapter : public TEditedImage
{
public:
    explicit TImageViewAdapter(TImageView *view) : m_view(view) { }

    /** Reads path into the view; false and the reason in error when it cannot. */
    bool loadFromFile(const QString &path, QString *error);

    QImage image() const override;
    QString fileName() const override { return m_fileName; }
    void showFile(const QImage &image, const QString &path) override;
    void showPreview(const QImage &image) override;
    int jpegQuality() const override;
    bool hasShapes() const override;
    bool shape(int id, QPoint *p1, QPoint *p2) const override;
    void removeShapes() override;
    QRect selection() const override;
    void endSelection() override;
    QColor backgroundColor() const override;

private:
    TImageView *m_view;
    QString m_fileName;
};

/**
 * The photo editor: a modal window that shows one photo (or several, on a
 * pages strip) large and edits it through TImageAdjust. One-click edits,
 * undo, reload and zoom; rotation by a drawn line, crop by a drawn box,
 * clearing a selected area and black and white with a threshold preview.
 * Save (Ctrl+S) puts the newest version of each edited photo over its file
 * (with a one-time "_bak" backup) and closes; Cancel, Esc and the close box
 * close without writing, after asking when there are edits. Ctrl+Z undoes,
 * F5 reloads.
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

Q_SIGNALS:
    /** A black and white preview at this threshold is shown. */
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
    void createActions();
    void createMenus();
    void createToolBars();
    void createPositionBar();
    void createThresholdBar();
    /** The number in the threshold field; 0 when it holds none. */
    int fieldThreshold() const;
    void createLayout();
    QLabel *createHintPanel(const QString &name, const QString &caption);
    void FormShow();

    void UpdateControls();
    void SetProcessing(bool busy, const QString &text = QString());
    void setEditCommandsEnabled(bool enabled);
    void setPositionBarEnabled(bool enabled);
    void setThresholdBarEnabled(bool enabled);
    /**
     * Runs one engine call between the busy marks; a failure is reported
     * with its reason. False when it failed.
     */
    bool runEdit(const QString &text, const std::function<void()> &call);
    void runOneClickEdit(QAction *action, const TOneClickEdit &edit);
    /** The one-click edits' commands of a menu section, in the catalogue's order. */
    QList<QAction *> oneClickActions(TEditGroup group) const;
    /** The one-click edits' commands on the tool bar, in its order, nullptr between its groups. */
    QList<QAction *> toolBarOneClickActions() const;
    /** Runs work on the worker thread; the window paints but takes no input meanwhile. */
    void runOffThread(const std::function<void()> &work);
    void ImageUpdated(const QString &imageName);
    bool ShowPage(int index);

    // Zoom.
    void SetPhysicalZoom(double physicalZoom);
    void UpdateZoomLabel();

    // Commands.
    void actUndoExecute();
    void actReloadExecute();
    void actSaveExecute();
    bool SaveAll();
    /** Saves every edited photo and closes the window; false (the window stays) when saving failed. */
    bool saveAndClose();
    /** In crop: replaces the box by the largest box of the phone screen's shape, centred. */
    void cropToPhoneShape();
    void actRotateExecute();
    void actCropExecute();
    void actClearColorExecute();
    void actBlackwhiteExecute();

    // Interactive operations.
    void showHint(QLabel *panel);
    void hideHints();
    void fillPositionFields(const QPoint &p1, const QPoint &p2);
    void fillPositionFieldsFromObject();
    void ievImageNewObject(int id);
    void ievImageMouseUp();
    void ievImageSelectObject();
    void ievImageKeyUp(int key);
    void PositionEditExit(QLineEdit *field);
    void btnSubmitOpeClick();
    void btnCancelOpeClick();
    void edtThreadholdChange();
    void trckbrThreadholdChange(int position);
    void tmrBWTimer();
    void btnSubmitBWClick();
    void btnCancelBWClick();
    /** Ends the open operation of the position bar without an edit. */
    void cancelShapeOperation();

    std::unique_ptr<TImageAdjust> FimageAdjust;
    QStringList Fimages;
    TOperateState FOpeState = osNone;
    double FPreviewZoom = 0;
    /** When the threshold last changed without a preview since (ms of m_clock), 0 for none. */
    qint64 FThreadChange = 0;
    QElapsedTimer m_clock;
    bool m_busy = false;
    bool m_shownOnce = false;
    /** Set once the window closes after saving: no question then. */
    bool m_closing = false;
    /** Esc was pressed with no operation open: its release closes the window. */
    bool m_escapeClosesPending = false;
    /** The threshold of the black and white version now shown, -1 while none is. */
    int m_previewedThreshold = -1;
    QString m_errorString;
    std::unique_ptr<QThreadPool> m_workers;

    // Commands: the one-click edits from the catalogue, the others by name.
    std::vector<std::pair<const TOneClickEdit *, QAction *>> m_oneClickActions;
    QAction *actRotate = nullptr;
    QAction *actCrop = nullptr;
    QAction *actBlackwhite = nullptr;
    QAction *actClearColor = nullptr;
    QAction *actUndo = nullptr;
    QAction *actReload = nullptr;
    QAction *actSave = nullptr;
    QAction *actCancel = nullptr;
    QAction *actFitWhole = nullptr;
    QAction *actFitWidth = nullptr;
    QAction *actFitHeight = nullptr;
    QAction *actOriginalSize = nullptr;
    QAction *actZoomout = nullptr;
    QAction *actZoomin = nullptr;

    // Controls.
    QMenuBar *mmEdit = nullptr;
    QMenu *pmZoom = nullptr;
    QToolBar *tlbEdit = nullptr;
    TZoomBar *tlbZoom = nullptr;
    QAction *m_positionBarAction = nullptr;
    QAction *m_thresholdBarAction = nullptr;
    QWidget *pnlPosition = nullptr;
    QLineEdit *edtLeft = nullptr;
    QLineEdit *edtTop = nullptr;
    QLineEdit *edtWidth = nullptr;
    QLineEdit *edtHeight = nullptr;
    QToolButton *btnSubmitOpe = nullptr;
    QToolButton *btnCancelOpe = nullptr;
    QToolButton *btnPhoneShape = nullptr;
    QWidget *pnlThreadhold = nullptr;
    QLineEdit *edtThreadhold = nullptr;
    TUpDown *udThreadhold = nullptr;
    QSlider *trckbrThreadhold = nullptr;
    QToolButton *btnSubmitBW = nullptr;
    QToolButton *btnCancelBW = nullptr;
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
    QTimer *tmrBW = nullptr;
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
 */
QString EditImage(QWidget *parent, const QString &path, std::function<void(const QString &)> onImageUpdated);
