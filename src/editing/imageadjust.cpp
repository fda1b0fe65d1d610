#include "editing/imageadjust.h"

#include "editing/imageops.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/imageio.h"
#include "util/jpegcodec.h"
#include "util/paths.h"
#include "util/photometadata.h"
#include "util/scratch.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The writer's name for the format a file name's extension stands for.
QByteArray writerFormat(const QString &path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix == "jpg" || suffix == "jpe" || suffix == "jfif")
        return QByteArrayLiteral("jpeg");
    if (suffix == "tif")
        return QByteArrayLiteral("tiff");
    return suffix;
}

// True when images of path's type can be written; GIF, for one, cannot.
bool canWriteTypeOf(const QString &path)
{
    const QByteArray format = writerFormat(path);
    return !format.isEmpty() && QImageWriter::supportedImageFormats().contains(format);
}

// The type an edit of a photo whose own type cannot be written goes into:
// JPEG for the phones' HEIF and AVIF photos, lossless PNG for the rest (GIF).
QString newFileExt(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("heic") || suffix == QLatin1String("heif") || suffix == QLatin1String("hif")
        || suffix == QLatin1String("avif"))
        return QStringLiteral(".jpg");
    return QStringLiteral(".png");
}

/**
 * Writes image to path in the format of its extension. A step file enters a
 * history only once it is written whole, so a failed write just removes
 * what it began; the file is not synced to disk, as a step lives only as
 * long as the editor.
 */
void writeImageFile(const QImage &image, const QString &path, int jpegQuality)
{
    const auto fail = [&](const QString &reason) {
        throw QuilloraError(msg(MessageId::ImageNotWritten, { native(path), reason }));
    };
    if (!canWriteTypeOf(path))
        fail(msg(MessageId::EditTypeNotWritable, { QFileInfo(path).suffix() }));
    const QByteArray format = writerFormat(path);
    // A step file is always made new in the history's private folder: what
    // lies under its name (a step no history holds any more, a link) is
    // removed first, and a link is never followed.
    QFile::remove(path);
    QFile file(path);
    if (!openNewFile(file))
        fail(writeFailureReason(file));
    bool written = false;
    QString writerReason;
    if (format == "jpeg") {
        // JPEG steps, the common case, go straight through libjpeg-turbo.
        written = JpegCodec::encode(image, &file, std::clamp(jpegQuality, 0, 100), false, &writerReason);
    } else {
        QImageWriter writer(&file, format);
        written = writer.write(image);
        if (!written && writer.error() != QImageWriter::UnknownError)
            writerReason = writer.errorString();
    }
    written = written && file.flush();
    const QString reason = writeFailureReason(file, writerReason);
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        file.remove();
        fail(reason);
    }
}

// The resolution and the colour profile are the photo's, not the
// operation's: a 300 dpi photo stays 300 dpi, so its zoom and its printed
// size do not change with an edit, and a wide-gamut photo keeps its colours.
QImage withResolutionOf(QImage result, const QImage &source, bool turned)
{
    result.setDotsPerMeterX(turned ? source.dotsPerMeterY() : source.dotsPerMeterX());
    result.setDotsPerMeterY(turned ? source.dotsPerMeterX() : source.dotsPerMeterY());
    if (source.colorSpace().isValid() && result.colorSpace() != source.colorSpace())
        result.setColorSpace(source.colorSpace());
    return result;
}

template <typename Op> auto keepingResolution(Op op, bool turned = false)
{
    return [op, turned](const QImage &source) { return withResolutionOf(op(source), source, turned); };
}

const QColor kRotationCorners(255, 255, 255);

} // namespace

ImageAdjust::ImageAdjust() = default;

void ImageAdjust::setWorkRunner(WorkRunner runner)
{
    m_runner = std::move(runner);
}

// ---- Lookups ----

bool ImageAdjust::isInHistory(const QString &imageName) const
{
    return getHistoryIndex(imageName) >= 0;
}

int ImageAdjust::getHistoryIndex(const QString &imageName) const
{
    for (size_t i = 0; i < m_historyFiles.size(); ++i) {
        if (m_historyFiles[i].contains(imageName))
            return int(i);
    }
    return -1;
}

bool ImageAdjust::canUndo(const QString &imageName) const
{
    return getHistoryIndex(imageName) >= 0;
}

bool ImageAdjust::canUndo(const EditedImage &edited) const
{
    const QString name = edited.fileName();
    return !name.isEmpty() && canUndo(name);
}

int ImageAdjust::totalUndoCount() const
{
    int count = 0;
    for (const QStringList &history : m_historyFiles)
        count += std::max(0, int(history.size()) - 1);
    return count;
}

QString ImageAdjust::getLastImagePath(const QString &originalName) const
{
    const int index = getHistoryIndex(originalName);
    return index < 0 ? originalName : m_historyFiles[size_t(index)].last();
}

// ---- Histories ----

void ImageAdjust::newHistory(const QString &imageName)
{
    m_historyFiles.push_back(QStringList{ imageName });
}

void ImageAdjust::addToHistory(const QString &oldName, const QString &stepPath)
{
    const int index = getHistoryIndex(oldName);
    if (index >= 0)
        m_historyFiles[size_t(index)].append(stepPath);
}

void ImageAdjust::removeHistory(int index)
{
    if (index >= 0 && index < int(m_historyFiles.size()))
        m_historyFiles.erase(m_historyFiles.begin() + index);
}

void ImageAdjust::dropEmptyHistory(const QString &imageName)
{
    const int index = getHistoryIndex(imageName);
    if (index >= 0 && m_historyFiles[size_t(index)].size() == 1)
        removeHistory(index);
}

QString ImageAdjust::getTempImagePath(const QString &originalName) const
{
    std::unique_ptr<ScratchArea> &area = m_areas[originalName];
    if (!area || !area->isValid())
        area = std::make_unique<ScratchArea>(QStringLiteral("edit"));
    if (!area->isValid())
        throw QuilloraError(area->errorString());
    return area->path();
}

QString ImageAdjust::getNewImageName(const QString &oldName) const
{
    const int index = getHistoryIndex(oldName);
    if (index < 0)
        return QString();
    const QString folder = getTempImagePath(m_historyFiles[size_t(index)].first());
    const QString besideOld = extractFilePath(oldName);
    const QString base = fileNameWithoutExt(oldName);
    // A type that cannot be written is edited in steps of the type its
    // edit is saved in: lossless PNG for GIF, JPEG for HEIF and AVIF.
    const QString ext = canWriteTypeOf(oldName) ? extractFileExt(oldName) : newFileExt(oldName);
    // The free name is sought beside the shown file; a name whose step path
    // some history holds is taken too, so two originals of the same name in
    // different folders never write over each other's steps.
    QString name = base + ext;
    for (int n = 1; QFileInfo(besideOld + name).isFile() || isInHistory(folder + name); ++n)
        name = base + QStringLiteral("_%1").arg(n) + ext;
    return folder + name;
}

// ---- Heavy work ----

void ImageAdjust::runHeavy(const std::function<void()> &work) const
{
    std::exception_ptr failure;
    const std::function<void()> guarded = [&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    if (m_runner)
        m_runner(guarded);
    else
        guarded();
    if (failure)
        std::rethrow_exception(failure);
}

QImage ImageAdjust::readVersion(const QString &path) const
{
    QImage image;
    QString reason;
    runHeavy([&] {
        PhotoFile photo(path);
        image = photo.read(kEditDecodeBudget);
        reason = photo.reason();
    });
    if (image.isNull()) {
        if (!QFileInfo::exists(path))
            reason = msg(MessageId::EditFileMissing);
        throw QuilloraError(msg(MessageId::ImageNotRead, { native(path), reason }));
    }
    return image;
}

void ImageAdjust::remember(const QString &path, const QImage &image)
{
    m_knownPath = path;
    m_knownImage = image;
}

QImage ImageAdjust::newestImage(const QString &newestPath)
{
    if (m_knownPath == newestPath && !m_knownImage.isNull())
        return m_knownImage;
    QImage image = readVersion(newestPath);
    remember(newestPath, image);
    return image;
}

void ImageAdjust::writeStep(EditedImage &edited, const QImage &image, const Operation &op)
{
    const QString oldName = edited.fileName();
    const QString stepPath = getNewImageName(oldName);
    if (stepPath.isEmpty())
        return;
    // A new edit cuts off what was undone before it, from its start: its
    // step may take the name of a version undone.
    m_redo.erase(originalOf(oldName));
    const int quality = edited.jpegQuality();
    QImage result;
    runHeavy([&] {
        result = op ? op(image) : image;
        writeImageFile(result, stepPath, quality);
    });
    edited.showFile(result, stepPath);
    addToHistory(oldName, stepPath);
    remember(stepPath, result);
    if (m_onUpdateImage)
        m_onUpdateImage(stepPath);
}

void ImageAdjust::applyEdit(EditedImage &edited, const Operation &op)
{
    const QString name = edited.fileName();
    if (name.isEmpty())
        return;
    const bool opened = !isInHistory(name);
    if (opened)
        newHistory(name);
    try {
        writeStep(edited, edited.image(), op);
    } catch (...) {
        // A failed first edit leaves no history behind: Undo and Save stay off.
        if (opened)
            dropEmptyHistory(name);
        throw;
    }
}

// ---- One-click edits ----

void ImageAdjust::applyEdit(EditedImage &edited, const OneClickEdit &edit)
{
    applyEdit(edited, keepingResolution(edit.apply, edit.swapsAxes));
}

// ---- Edits on a drawn line, a box or an area ----

void ImageAdjust::rotateImage(EditedImage &edited, const QPoint &start, const QPoint &end, bool cropCorners)
{
    if (start == end || edited.fileName().isEmpty())
        return;
    const double angle = ImageOps::rotationAngleFromLine(start, end);
    applyEdit(edited, keepingResolution([angle, cropCorners](const QImage &i) {
        const QImage turned = ImageOps::rotate(i, angle, kRotationCorners);
        return cropCorners ? ImageOps::crop(turned, ImageOps::straightenedArea(i.size(), angle)) : turned;
    }));
}

void ImageAdjust::cropImage(EditedImage &edited, const QRect &box)
{
    if (box.isEmpty() || edited.fileName().isEmpty())
        return;
    applyEdit(edited, keepingResolution([box](const QImage &i) { return ImageOps::crop(i, box); }));
}

void ImageAdjust::clearSelectedArea(EditedImage &edited, const QRect &area)
{
    if (area.isEmpty() || edited.fileName().isEmpty())
        return;
    const QColor background = edited.backgroundColor();
    applyEdit(edited,
        keepingResolution([area, background](const QImage &i) { return ImageOps::clearArea(i, area, background); }));
}

// ---- Framed operations ----

void ImageAdjust::beginProcess(EditedImage &edited)
{
    const QString name = edited.fileName();
    if (name.isEmpty())
        return;
    if (!isInHistory(name))
        newHistory(name);
    // While idle the view shows its file as it is; keep those pixels so the
    // previews and a cancel need not read the file again.
    if (m_knownPath != name)
        remember(name, edited.image());
}

void ImageAdjust::previewEdit(EditedImage &edited, const ParamEdit &edit, int value)
{
    const QString name = edited.fileName();
    if (name.isEmpty())
        return;
    const QImage base = newestImage(getLastImagePath(name));
    QImage preview;
    runHeavy([&] { preview = withResolutionOf(edit.apply(base, value), base, false); });
    edited.showPreview(preview);
}

void ImageAdjust::submitProcess(EditedImage &edited)
{
    if (!edited.fileName().isEmpty())
        writeStep(edited, edited.image(), Operation());
}

void ImageAdjust::reloadLastImage(EditedImage &edited)
{
    const int index = getHistoryIndex(edited.fileName());
    if (index < 0)
        return;
    const QString newest = m_historyFiles[size_t(index)].last();
    edited.showFile(newestImage(newest), newest);
}

void ImageAdjust::cancelProcess(EditedImage &edited)
{
    const int index = getHistoryIndex(edited.fileName());
    if (index < 0)
        return;
    const QString newest = m_historyFiles[size_t(index)].last();
    edited.showFile(newestImage(newest), newest);
    if (m_historyFiles[size_t(index)].size() == 1)
        removeHistory(index);
}

void ImageAdjust::undo(EditedImage &edited)
{
    const int index = getHistoryIndex(edited.fileName());
    // A history that holds only its original has nothing to step back to.
    if (index < 0 || m_historyFiles[size_t(index)].size() < 2)
        return;
    const QString previous = m_historyFiles[size_t(index)].at(m_historyFiles[size_t(index)].size() - 2);
    // Read first: a version that cannot be read leaves the history as it was.
    const QImage image = readVersion(previous);
    QStringList &history = m_historyFiles[size_t(index)];
    m_redo[history.first()].append(history.last());
    history.removeLast();
    if (history.size() == 1)
        removeHistory(index);
    edited.showFile(image, previous);
    remember(previous, image);
    if (m_onUpdateImage)
        m_onUpdateImage(previous);
}

QString ImageAdjust::originalOf(const QString &imageName) const
{
    const int index = getHistoryIndex(imageName);
    return index < 0 ? imageName : m_historyFiles[size_t(index)].first();
}

bool ImageAdjust::canRedo(const EditedImage &edited) const
{
    const QString name = edited.fileName();
    if (name.isEmpty() || name != getLastImagePath(originalOf(name)))
        return false;
    const auto redo = m_redo.find(originalOf(name));
    return redo != m_redo.end() && !redo->second.isEmpty();
}

void ImageAdjust::redo(EditedImage &edited)
{
    if (!canRedo(edited))
        return;
    const QString shown = edited.fileName();
    const QString original = originalOf(shown);
    QStringList &undone = m_redo[original];
    const QString next = undone.last();
    // Read first: a version that cannot be read leaves both lists as they were.
    const QImage image = readVersion(next);
    undone.removeLast();
    if (undone.isEmpty())
        m_redo.erase(original);
    if (!isInHistory(original))
        newHistory(original);
    addToHistory(original, next);
    edited.showFile(image, next);
    remember(next, image);
    if (m_onUpdateImage)
        m_onUpdateImage(next);
}

void ImageAdjust::reload(EditedImage &edited)
{
    const int index = getHistoryIndex(edited.fileName());
    if (index < 0)
        return;
    const QString original = m_historyFiles[size_t(index)].first();
    const QImage image = readVersion(original);
    removeHistory(index);
    m_redo.erase(original);
    edited.showFile(image, original);
    remember(original, image);
    if (m_onUpdateImage)
        m_onUpdateImage(original);
}

// ---- Save ----

QString ImageAdjust::save(const QString &imageName)
{
    const int index = getHistoryIndex(imageName);
    if (index < 0 || m_historyFiles[size_t(index)].size() < 2)
        return QString();
    const QString original = m_historyFiles[size_t(index)].first();
    const QString newest = m_historyFiles[size_t(index)].last();
    const QString backup =
        extractFilePath(original) + fileNameWithoutExt(original) + QStringLiteral("_bak") + extractFileExt(original);
    const auto fail = [&](const QString &reason) {
        throw QuilloraError(msg(MessageId::EditNotSaved, { native(original), reason }));
    };

    // 1. The newest version goes into a temporary file beside the original,
    //    with the original's permissions and its metadata; nothing of the
    //    user's is touched yet.
    QTemporaryFile temporary(extractFilePath(original) + QStringLiteral(".quillora-save-XXXXXX"));
    if (!temporary.open())
        fail(msg(MessageId::EditNoFileBeside, { temporary.errorString() }));
    temporary.close();
    const auto copyNewest = [&] {
        QFile source(newest);
        if (!source.open(QIODevice::ReadOnly))
            fail(msg(MessageId::EditVersionNotRead, { native(newest), source.errorString() }));
        QFile target(temporary.fileName());
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(writeFailureReason(target));
        QByteArray chunk;
        while (!(chunk = source.read(1 << 20)).isEmpty()) {
            if (target.write(chunk) != chunk.size())
                fail(writeFailureReason(target));
        }
        if (source.error() != QFileDevice::NoError)
            fail(msg(MessageId::EditVersionNotRead, { native(newest), source.errorString() }));
        if (!target.flush())
            fail(writeFailureReason(target));
    };
    copyNewest();
    // The EXIF data, with the orientation upright as the edited pixels are;
    // metadata that cannot be copied leaves the picture as it was edited.
    if (QFileInfo::exists(original) && !copyPhotoMetadata(original, temporary.fileName()))
        copyNewest();
#ifdef Q_OS_UNIX
    {
        // On disk before it replaces the photo, so a crash cannot leave an empty file in its place.
        QFile written(temporary.fileName());
        if (!written.open(QIODevice::ReadOnly))
            fail(written.errorString());
        if (::fsync(written.handle()) != 0)
            fail(writeFailureReason(written, QString(), errno));
    }
#endif
    if (QFileInfo::exists(original))
        temporary.setPermissions(QFileInfo(original).permissions());

    // A type that cannot be written (GIF, HEIF, AVIF) keeps its original as
    // it is: the edited photo goes into a new PNG (JPEG for HEIF and AVIF)
    // file beside it, never over another file.
    if (!canWriteTypeOf(original)) {
        const QString stem = extractFilePath(original) + fileNameWithoutExt(original);
        const QString ext = newFileExt(original);
        QString target = stem + ext;
        for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = stem + QStringLiteral("_%1").arg(n) + ext;
        QFile file(temporary.fileName());
        // Never replaces a file that appeared meanwhile.
        if (!file.rename(target))
            fail(msg(MessageId::EditNotSavedAs, { native(target), file.errorString() }));
        temporary.setAutoRemove(false);
        return target;
    }

    // 2. The first save keeps the original as its backup; later saves keep
    //    that first backup as it is.
    bool madeBackup = false;
    if (!QFileInfo::exists(backup) && QFileInfo::exists(original)) {
        QFile file(original);
        if (!file.rename(backup))
            fail(msg(MessageId::EditNotRenamed, { native(backup), file.errorString() }));
        madeBackup = true;
    }

    // 3. The temporary file takes the original's place in one step.
    std::error_code error;
    std::filesystem::rename(toFileSystemPath(temporary.fileName()), toFileSystemPath(original), error);
    if (error) {
        if (madeBackup)
            QFile::rename(backup, original);
        fail(QString::fromLocal8Bit(error.message().c_str()));
    }
    temporary.setAutoRemove(false);
    // The file of the original now holds other pixels.
    if (m_knownPath == original)
        remember(QString(), QImage());
    return original;
}
