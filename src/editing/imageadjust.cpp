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
        throw QuilloraError(Msg(MessageId::ImageNotWritten, { native(path), reason }));
    };
    if (!canWriteTypeOf(path))
        fail(Msg(MessageId::EditTypeNotWritable, { QFileInfo(path).suffix() }));
    const QByteArray format = writerFormat(path);
    // A step file is always made new in the history's private folder: what
    // lies under its name (a step no history holds any more, a link) is
    // removed first, and a link is never followed.
    QFile::remove(path);
    QFile file(path);
    if (!OpenNewFile(file))
        fail(WriteFailureReason(file));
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
    const QString reason = WriteFailureReason(file, writerReason);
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

TImageAdjust::TImageAdjust() = default;

void TImageAdjust::setWorkRunner(TWorkRunner runner)
{
    m_runner = std::move(runner);
}

// ---- Lookups ----

bool TImageAdjust::isInHistory(const QString &imageName) const
{
    return getHistoryIndex(imageName) >= 0;
}

int TImageAdjust::getHistoryIndex(const QString &imageName) const
{
    for (size_t i = 0; i < m_historyFiles.size(); ++i) {
        if (m_historyFiles[i].contains(imageName))
            return int(i);
    }
    return -1;
}

bool TImageAdjust::CanUndo(const QString &imageName) const
{
    return getHistoryIndex(imageName) >= 0;
}

bool TImageAdjust::CanUndo(const TEditedImage &imgInst) const
{
    const QString name = imgInst.fileName();
    return !name.isEmpty() && CanUndo(name);
}

int TImageAdjust::TotalUndoCount() const
{
    int count = 0;
    for (const QStringList &history : m_historyFiles)
        count += std::max(0, int(history.size()) - 1);
    return count;
}

QString TImageAdjust::GetLastImagePath(const QString &originalName) const
{
    const int index = getHistoryIndex(originalName);
    return index < 0 ? originalName : m_historyFiles[size_t(index)].last();
}

// ---- Histories ----

void TImageAdjust::newHistory(const QString &imageName)
{
    m_historyFiles.push_back(QStringList{ imageName });
}

void TImageAdjust::addToHistory(const QString &oldName, const QString &stepPath)
{
    const int index = getHistoryIndex(oldName);
    if (index >= 0)
        m_historyFiles[size_t(index)].append(stepPath);
}

void TImageAdjust::removeHistory(int index)
{
    if (index >= 0 && index < int(m_historyFiles.size()))
        m_historyFiles.erase(m_historyFiles.begin() + index);
}

void TImageAdjust::dropEmptyHistory(const QString &imageName)
{
    const int index = getHistoryIndex(imageName);
    if (index >= 0 && m_historyFiles[size_t(index)].size() == 1)
        removeHistory(index);
}

QString TImageAdjust::getTempImagePath(const QString &originalName) const
{
    std::unique_ptr<ScratchArea> &area = m_areas[originalName];
    if (!area || !area->isValid())
        area = std::make_unique<ScratchArea>(QStringLiteral("edit"));
    if (!area->isValid())
        throw QuilloraError(area->errorString());
    return area->path();
}

QString TImageAdjust::getNewImageName(const QString &oldName) const
{
    const int index = getHistoryIndex(oldName);
    if (index < 0)
        return QString();
    const QString folder = getTempImagePath(m_historyFiles[size_t(index)].first());
    const QString besideOld = ExtractFilePath(oldName);
    const QString base = FileNameWithoutExt(oldName);
    // A type that cannot be written is edited in steps of the type its
    // edit is saved in: lossless PNG for GIF, JPEG for HEIF and AVIF.
    const QString ext = canWriteTypeOf(oldName) ? ExtractFileExt(oldName) : newFileExt(oldName);
    // The free name is sought beside the shown file; a name whose step path
    // some history holds is taken too, so two originals of the same name in
    // different folders never write over each other's steps.
    QString name = base + ext;
    for (int n = 1; QFileInfo(besideOld + name).isFile() || isInHistory(folder + name); ++n)
        name = base + QStringLiteral("_%1").arg(n) + ext;
    return folder + name;
}

// ---- Heavy work ----

void TImageAdjust::runHeavy(const std::function<void()> &work) const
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

QImage TImageAdjust::readVersion(const QString &path) const
{
    QImage image;
    QString reason;
    runHeavy([&] {
        TPhotoFile photo(path);
        image = photo.read(kEditDecodeBudget);
        reason = photo.reason();
    });
    if (image.isNull()) {
        if (!QFileInfo::exists(path))
            reason = Msg(MessageId::EditFileMissing);
        throw QuilloraError(Msg(MessageId::ImageNotRead, { native(path), reason }));
    }
    return image;
}

void TImageAdjust::remember(const QString &path, const QImage &image)
{
    m_knownPath = path;
    m_knownImage = image;
}

QImage TImageAdjust::newestImage(const QString &newestPath)
{
    if (m_knownPath == newestPath && !m_knownImage.isNull())
        return m_knownImage;
    QImage image = readVersion(newestPath);
    remember(newestPath, image);
    return image;
}

void TImageAdjust::writeStep(TEditedImage &imgInst, const QImage &image, const Operation &op)
{
    const QString oldName = imgInst.fileName();
    const QString stepPath = getNewImageName(oldName);
    if (stepPath.isEmpty())
        return;
    // A new edit cuts off what was undone before it, from its start: its
    // step may take the name of a version undone.
    m_redo.erase(originalOf(oldName));
    const int quality = imgInst.jpegQuality();
    QImage result;
    runHeavy([&] {
        result = op ? op(image) : image;
        writeImageFile(result, stepPath, quality);
    });
    imgInst.showFile(result, stepPath);
    addToHistory(oldName, stepPath);
    remember(stepPath, result);
    if (FOnUpdateImage)
        FOnUpdateImage(stepPath);
}

void TImageAdjust::applyEdit(TEditedImage &imgInst, const Operation &op)
{
    const QString name = imgInst.fileName();
    if (name.isEmpty())
        return;
    const bool opened = !isInHistory(name);
    if (opened)
        newHistory(name);
    try {
        writeStep(imgInst, imgInst.image(), op);
    } catch (...) {
        // A failed first edit leaves no history behind: Undo and Save stay off.
        if (opened)
            dropEmptyHistory(name);
        throw;
    }
}

// ---- One-click edits ----

void TImageAdjust::ApplyEdit(TEditedImage &imgInst, const TOneClickEdit &edit)
{
    applyEdit(imgInst, keepingResolution(edit.apply, edit.swapsAxes));
}

// ---- Edits on a drawn line, a box or an area ----

void TImageAdjust::rotateImage(TEditedImage &imgInst, const QPoint &start, const QPoint &end, bool cropCorners)
{
    if (start == end || imgInst.fileName().isEmpty())
        return;
    const double angle = ImageOps::rotationAngleFromLine(start, end);
    applyEdit(imgInst, keepingResolution([angle, cropCorners](const QImage &i) {
        const QImage turned = ImageOps::rotate(i, angle, kRotationCorners);
        return cropCorners ? ImageOps::crop(turned, ImageOps::straightenedArea(i.size(), angle)) : turned;
    }));
}

void TImageAdjust::cropImage(TEditedImage &imgInst, const QRect &box)
{
    if (box.isEmpty() || imgInst.fileName().isEmpty())
        return;
    applyEdit(imgInst, keepingResolution([box](const QImage &i) { return ImageOps::crop(i, box); }));
}

void TImageAdjust::ClearSelectedArea(TEditedImage &imgInst, const QRect &area)
{
    if (area.isEmpty() || imgInst.fileName().isEmpty())
        return;
    const QColor background = imgInst.backgroundColor();
    applyEdit(imgInst,
        keepingResolution([area, background](const QImage &i) { return ImageOps::clearArea(i, area, background); }));
}

// ---- Framed operations ----

void TImageAdjust::BeginProcess(TEditedImage &imgInst)
{
    const QString name = imgInst.fileName();
    if (name.isEmpty())
        return;
    if (!isInHistory(name))
        newHistory(name);
    // While idle the view shows its file as it is; keep those pixels so the
    // previews and a cancel need not read the file again.
    if (m_knownPath != name)
        remember(name, imgInst.image());
}

void TImageAdjust::PreviewEdit(TEditedImage &imgInst, const TParamEdit &edit, int value)
{
    const QString name = imgInst.fileName();
    if (name.isEmpty())
        return;
    const QImage base = newestImage(GetLastImagePath(name));
    QImage preview;
    runHeavy([&] { preview = withResolutionOf(edit.apply(base, value), base, false); });
    imgInst.showPreview(preview);
}

void TImageAdjust::SubmitPorcess(TEditedImage &imgInst)
{
    if (!imgInst.fileName().isEmpty())
        writeStep(imgInst, imgInst.image(), Operation());
}

void TImageAdjust::ReloadLastImage(TEditedImage &imgInst)
{
    const int index = getHistoryIndex(imgInst.fileName());
    if (index < 0)
        return;
    const QString newest = m_historyFiles[size_t(index)].last();
    imgInst.showFile(newestImage(newest), newest);
}

void TImageAdjust::CancelProcess(TEditedImage &imgInst)
{
    const int index = getHistoryIndex(imgInst.fileName());
    if (index < 0)
        return;
    const QString newest = m_historyFiles[size_t(index)].last();
    imgInst.showFile(newestImage(newest), newest);
    if (m_historyFiles[size_t(index)].size() == 1)
        removeHistory(index);
}

void TImageAdjust::Undo(TEditedImage &imgInst)
{
    const int index = getHistoryIndex(imgInst.fileName());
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
    imgInst.showFile(image, previous);
    remember(previous, image);
    if (FOnUpdateImage)
        FOnUpdateImage(previous);
}

QString TImageAdjust::originalOf(const QString &imageName) const
{
    const int index = getHistoryIndex(imageName);
    return index < 0 ? imageName : m_historyFiles[size_t(index)].first();
}

bool TImageAdjust::CanRedo(const TEditedImage &imgInst) const
{
    const QString name = imgInst.fileName();
    if (name.isEmpty() || name != GetLastImagePath(originalOf(name)))
        return false;
    const auto redo = m_redo.find(originalOf(name));
    return redo != m_redo.end() && !redo->second.isEmpty();
}

void TImageAdjust::Redo(TEditedImage &imgInst)
{
    if (!CanRedo(imgInst))
        return;
    const QString shown = imgInst.fileName();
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
    imgInst.showFile(image, next);
    remember(next, image);
    if (FOnUpdateImage)
        FOnUpdateImage(next);
}

void TImageAdjust::reload(TEditedImage &imgInst)
{
    const int index = getHistoryIndex(imgInst.fileName());
    if (index < 0)
        return;
    const QString original = m_historyFiles[size_t(index)].first();
    const QImage image = readVersion(original);
    removeHistory(index);
    m_redo.erase(original);
    imgInst.showFile(image, original);
    remember(original, image);
    if (FOnUpdateImage)
        FOnUpdateImage(original);
}

// ---- Save ----

QString TImageAdjust::Save(const QString &imageName)
{
    const int index = getHistoryIndex(imageName);
    if (index < 0 || m_historyFiles[size_t(index)].size() < 2)
        return QString();
    const QString original = m_historyFiles[size_t(index)].first();
    const QString newest = m_historyFiles[size_t(index)].last();
    const QString backup =
        ExtractFilePath(original) + FileNameWithoutExt(original) + QStringLiteral("_bak") + ExtractFileExt(original);
    const auto fail = [&](const QString &reason) {
        throw QuilloraError(Msg(MessageId::EditNotSaved, { native(original), reason }));
    };

    // 1. The newest version goes into a temporary file beside the original,
    //    with the original's permissions and its metadata; nothing of the
    //    user's is touched yet.
    QTemporaryFile temporary(ExtractFilePath(original) + QStringLiteral(".quillora-save-XXXXXX"));
    if (!temporary.open())
        fail(Msg(MessageId::EditNoFileBeside, { temporary.errorString() }));
    temporary.close();
    const auto copyNewest = [&] {
        QFile source(newest);
        if (!source.open(QIODevice::ReadOnly))
            fail(Msg(MessageId::EditVersionNotRead, { native(newest), source.errorString() }));
        QFile target(temporary.fileName());
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail(WriteFailureReason(target));
        QByteArray chunk;
        while (!(chunk = source.read(1 << 20)).isEmpty()) {
            if (target.write(chunk) != chunk.size())
                fail(WriteFailureReason(target));
        }
        if (source.error() != QFileDevice::NoError)
            fail(Msg(MessageId::EditVersionNotRead, { native(newest), source.errorString() }));
        if (!target.flush())
            fail(WriteFailureReason(target));
    };
    copyNewest();
    // The EXIF data, with the orientation upright as the edited pixels are;
    // metadata that cannot be copied leaves the picture as it was edited.
    if (QFileInfo::exists(original) && !CopyPhotoMetadata(original, temporary.fileName()))
        copyNewest();
#ifdef Q_OS_UNIX
    {
        // On disk before it replaces the photo, so a crash cannot leave an empty file in its place.
        QFile written(temporary.fileName());
        if (!written.open(QIODevice::ReadOnly))
            fail(written.errorString());
        if (::fsync(written.handle()) != 0)
            fail(WriteFailureReason(written, QString(), errno));
    }
#endif
    if (QFileInfo::exists(original))
        temporary.setPermissions(QFileInfo(original).permissions());

    // A type that cannot be written (GIF, HEIF, AVIF) keeps its original as
    // it is: the edited photo goes into a new PNG (JPEG for HEIF and AVIF)
    // file beside it, never over another file.
    if (!canWriteTypeOf(original)) {
        const QString stem = ExtractFilePath(original) + FileNameWithoutExt(original);
        const QString ext = newFileExt(original);
        QString target = stem + ext;
        for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = stem + QStringLiteral("_%1").arg(n) + ext;
        QFile file(temporary.fileName());
        // Never replaces a file that appeared meanwhile.
        if (!file.rename(target))
            fail(Msg(MessageId::EditNotSavedAs, { native(target), file.errorString() }));
        temporary.setAutoRemove(false);
        return target;
    }

    // 2. The first save keeps the original as its backup; later saves keep
    //    that first backup as it is.
    bool madeBackup = false;
    if (!QFileInfo::exists(backup) && QFileInfo::exists(original)) {
        QFile file(original);
        if (!file.rename(backup))
            fail(Msg(MessageId::EditNotRenamed, { native(backup), file.errorString() }));
        madeBackup = true;
    }

    // 3. The temporary file takes the original's place in one step.
    std::error_code error;
    std::filesystem::rename(ToFileSystemPath(temporary.fileName()), ToFileSystemPath(original), error);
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
