#pragma once

#include "editing/editcatalogue.h"
#include "util/scratch.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

/**
 * The image being edited, as the edit engine sees it: the picture shown and
 * the file it belongs to. The editor's image view implements it; the engine
 * keeps no reference to it between calls.
 */
class EditedImage
{
public:
    virtual ~EditedImage() = default;

    /** The image as shown now: a saved version, or a preview of an edit. */
    virtual QImage image() const = 0;
    /**
     * The file the shown image was last read from or written to: the
     * identity of the image being edited. Empty while nothing is shown.
     */
    virtual QString fileName() const = 0;
    /**
     * Shows image, which is the content of the file path (just written or
     * read by the engine); fileName() becomes path.
     */
    virtual void showFile(const QImage &image, const QString &path) = 0;
    /** Shows image as a preview; fileName() stays. */
    virtual void showPreview(const QImage &image) = 0;
    /** The quality (0..100) at which JPEG versions of the image are written. */
    virtual int jpegQuality() const = 0;
    /** The colour a cleared area gets. */
    virtual QColor backgroundColor() const = 0;
};

/** Told the path of each file the engine puts into the view (a new version, an undo, a reload). */
using ImageUpdateCallback = std::function<void(const QString &imageName)>;

/**
 * Runs one piece of heavy work (an image operation, encoding or decoding a
 * file) to its end before returning. The work never throws. The editor runs
 * it on a worker thread while its window stays painted but takes no input.
 */
using WorkRunner = std::function<void(const std::function<void()> &work)>;

/**
 * The edit engine: applies edits to the image being edited and keeps, for
 * each image edited, a history of versions on disk.
 *
 * A history is a list of full paths: entry 0 is the original image file,
 * the later entries the step files, oldest first; the last entry is the
 * version shown while no operation is open. Step files lie in a folder of
 * the history's own in the scratch folder, named after the shown file with
 * "_n" added to the base name (beach.jpg, beach_1.jpg, beach_1_1.jpg), in
 * the format of the original, or as PNG when that format cannot be written
 * (beach.gif, beach_1.png). Steps carry the photo's resolution and colour
 * profile.
 * Images are told apart by their path strings, compared exactly. Step files
 * are kept while the engine lives; a history and its folder end with it.
 *
 * Each edit writes its step file once, from the image in memory, and shows
 * the result without reading it back. Operations that fail raise
 * QuilloraError with the reason and leave the history and the shown file as
 * they were.
 */
class ImageAdjust
{
public:
    ImageAdjust();

    /** A one-click edit of the catalogue: writes one step of the shown image. */
    void applyEdit(EditedImage &edited, const OneClickEdit &edit);

    /**
     * Turns the image so that the line from start to end (image pixels, as
     * drawn) becomes horizontal: one step. With cropCorners the result is
     * the largest part of the photo's own shape that the turn leaves whole
     * (ImageOps::straightenedArea), otherwise the whole turned photo with
     * white corners. Nothing for a line without length.
     */
    void rotateImage(EditedImage &edited, const QPoint &start, const QPoint &end, bool cropCorners = false);
    /** Crops to box (image pixels, both corners included): one step. Nothing for an empty box. */
    void cropImage(EditedImage &edited, const QRect &box);
    /** Fills area (image pixels) with the image's background colour: one step. Nothing for an empty area. */
    void clearSelectedArea(EditedImage &edited, const QRect &area);

    /** Opens a history for the shown file when it has none. */
    void beginProcess(EditedImage &edited);
    /**
     * Previews edit at value: the newest version, edited, is shown; nothing
     * is written. Each preview starts again from the newest version, so
     * moving the value back and forth never compounds.
     */
    void previewEdit(EditedImage &edited, const ParamEdit &edit, int value);
    /** Writes the shown image as a step. */
    void submitProcess(EditedImage &edited);
    /** Shows the newest version again; a history without steps is removed. */
    void cancelProcess(EditedImage &edited);
    /** Shows the newest version of the shown image's history. */
    void reloadLastImage(EditedImage &edited);
    /**
     * Steps back one version; back at the original, the history is removed.
     * The version stepped back from can be redone until a new edit of that
     * photo begins.
     */
    void undo(EditedImage &edited);
    /** Steps forward again to the version the last Undo of the shown photo left. */
    void redo(EditedImage &edited);
    /** True when Redo has a version to step forward to. */
    bool canRedo(const EditedImage &edited) const;
    /** Shows the original again and forgets the history, the versions to redo too. */
    void reload(EditedImage &edited);

    /** True when the shown file belongs to a history. */
    bool canUndo(const EditedImage &edited) const;
    /** True when imageName is an entry of a history. */
    bool canUndo(const QString &imageName) const;
    /** The number of steps over all histories. */
    int totalUndoCount() const;
    /** The newest version of originalName, or originalName itself when it has no history. */
    QString getLastImagePath(const QString &originalName) const;

    /**
     * Puts the newest version of imageName's history in place of its
     * original. The first save of an original keeps it beside itself as
     * base name + "_bak" + extension; later saves keep that first backup.
     * The newest version is copied to a temporary file beside the original
     * and renamed over it, so the original (or its backup) survives any
     * failure, which is raised with its reason. The saved file keeps the
     * original's metadata (EXIF with the orientation upright, as the edited
     * pixels are) and the colour profile the steps carry.
     *
     * An original of a type that cannot be written (GIF) stays as it is: the
     * edited photo goes into a new PNG file beside it (base name + ".png", or
     * "_n.png" when that name is taken), never over an existing file.
     *
     * Returns the file the edited photo is now in (the original, or the new
     * file); empty when the history holds no step and nothing was saved.
     * The history stays as it is.
     */
    QString save(const QString &imageName);

    /** The index of the history imageName belongs to, or -1. */
    int getHistoryIndex(const QString &imageName) const;
    /**
     * The path for the next step after oldName, or empty when oldName has no
     * history: the scratch folder + oldName's file name with "_n" added,
     * n the first number for which no file of that name lies beside
     * oldName and no history holds the resulting path.
     */
    QString getNewImageName(const QString &oldName) const;
    /**
     * The folder of the step files of originalName's history: a folder of
     * its own in the scratch folder, made on first use and removed with the
     * engine. Raises QuilloraError when it cannot be made.
     */
    QString getTempImagePath(const QString &originalName) const;

    const std::vector<QStringList> &historyFiles() const { return m_historyFiles; }

    ImageUpdateCallback onUpdateImage() const { return m_onUpdateImage; }
    void setOnUpdateImage(ImageUpdateCallback callback) { m_onUpdateImage = std::move(callback); }
    /** How heavy work runs; at once on the calling thread unless set. */
    void setWorkRunner(WorkRunner runner);

private:
    using Operation = std::function<QImage(const QImage &)>;

    bool isInHistory(const QString &imageName) const;
    void newHistory(const QString &imageName);
    void addToHistory(const QString &oldName, const QString &stepPath);
    void removeHistory(int index);
    /** Removes the history of imageName when it holds no step. */
    void dropEmptyHistory(const QString &imageName);

    /** A one-click edit: opens the history when needed and writes op's result as a step. */
    void applyEdit(EditedImage &edited, const Operation &op);
    /** Runs op on image (when set), writes the result as the next step and shows it. */
    void writeStep(EditedImage &edited, const QImage &image, const Operation &op);
    /** Runs work through the runner and raises what it raised. */
    void runHeavy(const std::function<void()> &work) const;
    /** The newest version's pixels: from memory when known, else read from its file. */
    QImage newestImage(const QString &newestPath);
    void remember(const QString &path, const QImage &image);
    QImage readVersion(const QString &path) const;

    /** The original that the shown version belongs to: its history's first entry, or itself. */
    QString originalOf(const QString &imageName) const;

    std::vector<QStringList> m_historyFiles;
    // The versions undone, by original, the one to redo next last. Their
    // files stay in the step folder until a new edit of that photo.
    std::map<QString, QStringList> m_redo;
    // The step folder of each original, held while the engine lives.
    mutable std::map<QString, std::unique_ptr<ScratchArea>> m_areas;
    ImageUpdateCallback m_onUpdateImage;
    WorkRunner m_runner;
    // The newest version shown, kept so previews and cancels need no read.
    QString m_knownPath;
    QImage m_knownImage;
};
