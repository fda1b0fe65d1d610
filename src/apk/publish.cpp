#include "apk/publish.h"

#include "apk/apkpackager.h"
#include "apk/conversioncache.h"
#include "apk/jarsigner.h"
#include "apk/resample.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpapergeometry.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/heifhandler.h"
#include "util/imageio.h"
#include "util/jpegcodec.h"
#include "util/memory.h"
#include "util/paths.h"
#include "util/process.h"
#include "util/regularfile.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent>

#include <atomic>
#include <cerrno>

#include <sys/stat.h>

TPublish::TPublish(TGetStrProc procMessage) : FOnPublishMessage(std::move(procMessage))
{ }

TPublish::~TPublish() = default;

QString TPublish::workArea()
{
    if (!FworkArea)
        FworkArea = std::make_unique<ScratchArea>(QStringLiteral("build"));
    if (!FworkArea->isValid())
        throw QuilloraError(FworkArea->errorString());
    return FworkArea->path();
}

void TPublish::doPublishMessage(const QString &text) const
{
    if (FOnPublishMessage)
        FOnPublishMessage(text);
}

void TPublish::InitAppSource(int)
{ }

void TPublish::copyResources(const QString &appTempPath, const QString &)
{
    QDir().mkpath(AddTrailingBackslash(appTempPath) + QStringLiteral("assets"));
}

QString TPublish::packageNameProblem(const QString &packageName)
{
    if (packageName.size() > kLongestPackageName)
        return Msg(MessageId::PackageNameTooLong, { int(packageName.size()), kLongestPackageName });
    const QStringList parts = packageName.split(QLatin1Char('.'));
    if (packageName.isEmpty())
        return Msg(MessageId::PackageNameEmpty);
    if (parts.size() < 2)
        return Msg(MessageId::PackageNameOnePart, { packageName });
    static const QRegularExpression validPart(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    for (const QString &part : parts) {
        if (part.isEmpty())
            return Msg(MessageId::PackageNameEmptyPart, { packageName });
        if (!validPart.match(part).hasMatch())
            return Msg(MessageId::PackageNamePartInvalid, { packageName, part });
    }
    return QString();
}

namespace {

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

} // namespace

QString TPublish::labelProblem(const QString &label)
{
    if (label.trimmed().isEmpty() || hasControlCharacter(label))
        return Msg(MessageId::LabelProblem);
    if (label.size() > kLongestLabel)
        return Msg(MessageId::LabelTooLong, { kLongestLabel });
    return QString();
}

QString TPublish::versionCodeProblem(qint64 versionCode)
{
    if (versionCode < kLowestVersionCode || versionCode > kHighestVersionCode)
        return Msg(MessageId::VersionCodeProblem, { kLowestVersionCode, kHighestVersionCode });
    return QString();
}

QString TPublish::versionNameProblem(const QString &versionName)
{
    if (versionName.trimmed().isEmpty() || hasControlCharacter(versionName))
        return Msg(MessageId::VersionNameProblem);
    return QString();
}

QString TPublish::prepareManifest(const QString &templateFolder, QString *reason)
{
    const auto failed = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return QString();
    };
    QFile source(AddTrailingBackslash(templateFolder) + QStringLiteral("AndroidManifest.xml"));
    if (!source.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source.fileName()), source.errorString()));
    QByteArray manifest = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source.fileName()), source.errorString()));
    const int position = FappResource->VersionCodePosition();
    if (position < 0 || position + 4 > manifest.size()) {
        return failed(Msg(MessageId::BuildVersionCodePlaceOutside,
            { QDir::toNativeSeparators(source.fileName()), position, manifest.size() }));
    }
    const auto code = quint32(fPublishInfo.versionCode());
    for (int i = 0; i < 4; ++i)
        manifest[position + i] = char((code >> (8 * i)) & 0xFF);

    const QString folder = workArea();
    const QString path = folder + QStringLiteral("AndroidManifest.xml");
    QFile::remove(path);
    QFile target(path);
    bool written = OpenNewFile(target) && target.write(manifest) == manifest.size() && target.flush();
    const QString why = WriteFailureReason(target);
    target.close();
    written = written && target.error() == QFileDevice::NoError;
    if (!written) {
        QFile::remove(path);
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why));
    }
    return folder;
}

void TPublish::updateManifest(const QString &templateFolder, const QString &workFolder, const QString &publishId)
{
    QString reason;
    const QString patchedFolder = prepareManifest(templateFolder, &reason);
    if (patchedFolder.isEmpty())
        throw QuilloraError(Msg(MessageId::ManifestNotPrepared) + QLatin1Char('\n') + reason);
    auto slashed = [](QString folder) {
        return AddTrailingBackslash(folder.replace(QLatin1Char('\\'), QLatin1Char('/')));
    };

    const QString manifest = AddTrailingBackslash(workFolder) + QStringLiteral("AndroidManifest.xml");
    QFile::remove(manifest);
    // The values go through a file: a label of 128 KB or more is longer
    // than the system lets one argument of a command line be.
    QStringList values{ fPublishInfo.fullPackageName(), QString::number(FappResource->PackageIndex()),
        fPublishInfo.appName(), QString::number(FappResource->AppIndex()), fPublishInfo.appName(),
        QString::number(FappResource->ShowIndex()), fPublishInfo.versionName(),
        QString::number(FappResource->VersionNameIndex()) };
    if (!publishId.isEmpty())
        values << publishId;
    values << QString::number(FappResource->ServiceIndex());
    const QString valuesFile = patchedFolder + QStringLiteral("manifest-values");
    QFile::remove(valuesFile);
    QFile valuesOut(valuesFile);
    bool written = OpenNewFile(valuesOut);
    for (const QString &value : std::as_const(values))
        written = written && valuesOut.write(value.toUtf8().append('\0')) >= 0;
    written = written && valuesOut.flush();
    const QString why = WriteFailureReason(valuesOut);
    valuesOut.close();
    if (!written || valuesOut.error() != QFileDevice::NoError) {
        QFile::remove(valuesFile);
        throw QuilloraError(Msg(MessageId::ManifestNotPrepared) + QLatin1Char('\n')
            + QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(valuesFile), why));
    }
    const QStringList java = ProgramJavaCommand(GetProgramFolder());
    QStringList arguments = java.mid(1);
    arguments << QStringLiteral("Manifest.jar") << slashed(patchedFolder) << slashed(workFolder)
              << QLatin1Char('@') + valuesFile;

    const ProcessResult result = RunAndCapture(java.value(0), arguments, GetProgramFolder() + QStringLiteral("Tools/"),
        JavaToolEnvironment(), ToolTime::kManifestToolMs);
    QFile::remove(valuesFile);
    if (result.output.contains(QLatin1String("Exception")))
        throw QuilloraError(result.output);
    // A tool that ended without writing the manifest must not give an APK
    // without one.
    if (!QFileInfo(manifest).isFile()) {
        throw QuilloraError(result.output.trimmed().isEmpty()
                ? Msg(MessageId::BuildManifestNotWritten, { QDir::toNativeSeparators(manifest), result.exitCode })
                : result.output);
    }
}

void TPublish::signApk(const QString &archive)
{
    if (!m_signer)
        m_signer = std::make_unique<TJarSigner>();
    std::unique_ptr<TJarSigner> signer = std::move(m_signer);
    signer->signApkFile(fPublishInfo.storeFile(), fPublishInfo.storePassword(), fPublishInfo.keyName(),
        fPublishInfo.keyPassword(), archive, fPublishInfo.destPath());
}

QString TPublish::PublishApplication(int appType, const QString &publishId)
{
    // A package name Android would refuse fails at once, before any tool
    // runs. What Android takes but people or stores find odd (an empty
    // label, a version code of 0 or below) is built as it is, with a note.
    if (const QString problem = packageNameProblem(fPublishInfo.fullPackageName()); !problem.isEmpty())
        throw QuilloraError(problem);
    if (!labelProblem(fPublishInfo.appName()).isEmpty())
        doPublishMessage(Msg(MessageId::LabelUnusual, { fPublishInfo.appName() }));
    if (fPublishInfo.versionCode() < 0) {
        // Android compares the code as an unsigned 32-bit number: a negative
        // one sits above every code of 0 or more.
        const qint64 code = fPublishInfo.versionCode();
        doPublishMessage(Msg(MessageId::VersionCodeNegative,
            { code, QString::number(quint32(code)), code, kLowestVersionCode, kHighestVersionCode }));
    } else if (!versionCodeProblem(fPublishInfo.versionCode()).isEmpty()) {
        doPublishMessage(Msg(
            MessageId::VersionCodeUnusual, { fPublishInfo.versionCode(), kLowestVersionCode, kHighestVersionCode }));
    }
    if (!versionNameProblem(fPublishInfo.versionName()).isEmpty())
        doPublishMessage(Msg(MessageId::VersionNameUnusual, { fPublishInfo.versionName() }));

    InitAppSource(appType);
    const QString workFolder = AddTrailingBackslash(workArea() + FappResource->ApplicationFolder());
    QDir().mkpath(workFolder);
    // A folder that cannot be written is said so, with its name, rather
    // than as a template that could not be copied.
    const QString folderProblem = FolderWriteProblem(workFolder);
    if (!folderProblem.isEmpty())
        throw QuilloraError(Msg(MessageId::FolderNotWritable, { QDir::toNativeSeparators(workFolder), folderProblem }));
    if (!FappResource->ValidateClasses(1))
        throw QuilloraError(Msg(MessageId::TemplateClassFileInvalid));
    if (!FappResource->CopyResources(workFolder, 1))
        throw QuilloraError(Msg(MessageId::TemplateCopyFailed));
    // The signer starts now and reads its key while the manifest is written
    // (that tool leaves a core idle) and the photos are converted; it
    // touches the archive only when told to sign it.
    m_signer = std::make_unique<TJarSigner>();
    m_signer->startSigning(fPublishInfo.storeFile(), fPublishInfo.storePassword(), fPublishInfo.keyName(),
        fPublishInfo.keyPassword(), workFolder + ExtractFileName(fPublishInfo.destPath()), fPublishInfo.destPath());
    updateManifest(FappResource->getRootPath(), workFolder, publishId);
    doPublishMessage(Msg(MessageId::ManifestWritten));
    doPublishMessage(Msg(MessageId::AddingPhotos));
    copyResources(workFolder, publishId);
    doPublishMessage(Msg(MessageId::PhotosAdded));
    doPublishMessage(Msg(MessageId::Packing));
    QString packingProblem;
    const QString archive = zipApplication(workFolder, fPublishInfo.destPath(), &packingProblem);
    if (archive.isEmpty()) {
        throw QuilloraError(packingProblem.isEmpty()
                ? Msg(MessageId::PackingFailed)
                : Msg(MessageId::PackingFailed) + QLatin1Char('\n') + packingProblem);
    }
    doPublishMessage(Msg(MessageId::SigningWithKeyStore, { fPublishInfo.storeFile() }));
    doPublishMessage(Msg(MessageId::SigningAndAligning));
    signApk(archive);
    if (QFileInfo::exists(workFolder))
        DeleteFolderTree(workFolder);
    return fPublishInfo.destPath();
}

// ---------------------------------------------------------------------------

TPhotoPublish::TPhotoPublish(
    const TImageInfoList &images, TGetStrProc procMessage, const QList<QPair<QString, QString>> &phoneSettings)
    : TPublish(std::move(procMessage)), FuserData(images), FphoneSettings(phoneSettings)
{ }

void TPhotoPublish::InitAppSource(int appType)
{
    TPublish::InitAppSource(appType);
    FappResource = std::make_unique<TPhotoResource>();
}

namespace {

bool namesNoSpace(const QString &reason)
{
    return reason == Msg(MessageId::DiskFull);
}

} // namespace

namespace {

/**
 * The JPEG decoder's own reduction (1, 2, 4 or 8) for a photo stored at
 * stored that the build writes at wanted: the largest that keeps both sides
 * at or above the target, so the Hermite filter then makes the exact size.
 */
int jpegReduction(const QSize &stored, const QSize &wanted)
{
    int denominator = 1;
    while (denominator < 8 && wanted.width() * denominator * 2 <= stored.width()
        && wanted.height() * denominator * 2 <= stored.height()) {
        denominator *= 2;
    }
    return denominator;
}

/**
 * How a photo is converted: the size its decoder is asked for (set on the
 * reader), the memory the conversion holds at its peak, and why it is
 * refused when it is (the reason and what to do, in the user's words).
 */
struct ConversionPlan
{
    qint64 memory = -1; // -1 when the file does not tell its size
    QString refusal;
};

ConversionPlan planConversion(TPhotoFile &photo, const QString &source, qint64 budget)
{
    ConversionPlan plan;
    QImageReader &reader = photo.reader();
    const bool jpeg = reader.format() == "jpeg";
    const QSize stored = photo.storedSize();
    if (!stored.isValid())
        return plan;
    // A picture larger than any camera makes is a damaged file or one made
    // to fill the memory: it is not decoded at all.
    if (qint64(stored.width()) * stored.height() > TPhotoPublish::kMaxPhotoPixels) {
        plan.refusal = Msg(MessageId::ReasonTooManyPixels,
                           { stored.width(), stored.height(), int(TPhotoPublish::kMaxPhotoPixels / 1000000) })
            + QLatin1Char('\n') + Msg(MessageId::AdviceDamagedPhoto);
        return plan;
    }
    if (!photo.refusal().isEmpty()) {
        plan.refusal = photo.refusal() + QLatin1Char('\n') + Msg(MessageId::AdviceDamagedPhoto);
        return plan;
    }
    const QSize wanted = WallpaperPhotoSize(stored);
    if (jpeg) {
        // A JPEG that shrinks to half its sides or less is decoded at 1/2,
        // 1/4 or 1/8 by the decoder itself (an exact size, so Qt adds no
        // scaling of its own), never below the target size; the Hermite
        // filter then makes the exact size from there.
        const int denominator = jpegReduction(stored, wanted);
        if (denominator > 1) {
            reader.setScaledSize(QSize(
                (stored.width() + denominator - 1) / denominator, (stored.height() + denominator - 1) / denominator));
        }
    } else if (photo.isHeif()) {
        // HEIC and AVIF are reduced in the coder's planes by the largest
        // power of two that keeps the target size (an exact size, which the
        // reader leaves as it is); the Hermite filter makes the rest.
        const QSize reduced = THeifHandler::reducedSize(stored, THeifHandler::reductionFor(stored, wanted));
        if (reduced != stored)
            reader.setScaledSize(reduced);
    } else if (photo.isWebp() && wanted != stored) {
        // libwebp scales to the target size while it decodes.
        reader.setScaledSize(wanted);
    } else if (photo.decodesScaled() && photo.decodeBytes() > budget / 4) {
        // A very large picture (a PNG that claims 16000 x 16000 pixels)
        // is decoded row by row straight to the target size, never its
        // whole size: the decoder averages the rows and columns that
        // fall on each pixel. (Decoding at twice the target's sides for
        // the Hermite filter would take twice as long at the sizes the
        // pixel cap now keeps, for no visible gain.)
        reader.setScaledSize(wanted);
    }
    // What the conversion holds at its peak: while it decodes, what the
    // decoder holds (a JPEG's file is read whole into memory for it); then
    // the picture, a 32-bit copy, the white background under transparency
    // and the resampling passes (the HEIF reader keeps the file meanwhile).
    const QSize decoded = reader.scaledSize().isValid() ? reader.scaledSize() : stored;
    const QSize written = WallpaperPhotoSize(decoded);
    const QImage::Format format = photo.imageFormat();
    const bool thirtyTwoBits = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || (jpeg && format == QImage::Format_Grayscale8);
    const qint64 fileBytes = QFileInfo(source).size();
    if (photo.decodeBytes() < 0)
        return plan;
    const qint64 decoding = photo.decodeBytes() + (jpeg ? fileBytes : 0);
    const qint64 afterwards = (photo.isHeif() ? fileBytes : 0) + ImageBytes(decoded, format)
        + (thirtyTwoBits ? 0 : ImageBytes(decoded))
        + (format == QImage::Format_RGB32 || format == QImage::Format_Grayscale8 ? 0 : ImageBytes(decoded))
        + ImageBytes(QSize(decoded.width(), written.height())) + ImageBytes(written);
    plan.memory = qMax(decoding, afterwards);
    if (plan.memory > budget) {
        plan.refusal =
            Msg(MessageId::ReasonConversionMemory,
                { stored.width(), stored.height(), int((plan.memory + (1 << 20) - 1) >> 20), int(budget >> 20) })
            + QLatin1Char('\n') + Msg(MessageId::AdviceSmallerPhoto);
    }
    return plan;
}

} // namespace

QString TPhotoPublish::conversionProblem(const QString &source)
{
    TPhotoFile photo(source);
    if (!photo.isOpen())
        return {};
    return planConversion(photo, source, ConversionMemoryBudget).refusal;
}

void TPhotoPublish::convertImage(const QString &source, const QString &target, TMemoryBudget *budget, QString *warning)
{
    if (!QFileInfo::exists(source))
        throw QuilloraError(Msg(MessageId::PhotoMissing, { source }));
    // The numbered text stays as it was; the line after it says why, in the
    // decoder's or the system's own words.
    auto failure = [&](int code, const QString &reason) {
        return QuilloraError(Msg(MessageId::PhotoNotConverted, { source, target, code }) + QLatin1Char('\n') + reason);
    };
    // A named pipe or a device would block the decoder or feed it forever.
    if (!QFileInfo(source).isFile())
        throw failure(EIO, Msg(MessageId::NotAPhotoFile, { QDir::toNativeSeparators(source) }));

    // Only a regular file is opened, without waiting, so nothing swapped in
    // after the check above can block; its header tells the size before any
    // pixel is decoded.
    TPhotoFile photo(source);
    if (!photo.isOpen())
        throw failure(ENOENT, Msg(MessageId::PhotoUnreadable, { photo.reason() }));
    QImageReader &reader = photo.reader();
    const bool jpeg = reader.format() == "jpeg";
    const QSize stored = photo.storedSize();
    TMemoryBudget ownBudget(ConversionMemoryBudget);
    TMemoryBudget &shared = budget ? *budget : ownBudget;
    // The list said so before: the same words say it again here.
    const ConversionPlan plan = planConversion(photo, source, shared.total());
    if (!plan.refusal.isEmpty()) {
        throw QuilloraError(Msg(MessageId::PhotoNotReadable,
            { QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), plan.refusal) }));
    }
    const qint64 memory = qMax<qint64>(0, plan.memory);
    // A file that does not tell its size fails in the decoder below.
    if (plan.memory >= 0 && !shared.acquire(memory)) {
        throw QuilloraError(Msg(MessageId::PhotoNotReadable,
            { QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source),
                Msg(MessageId::ReasonConversionMemory,
                    { stored.width(), stored.height(), int(memory >> 20), int(shared.total() >> 20) })) }));
    }
    const TMemoryBudget::Share share(shared, memory);

    // JPEG photos, nearly all of a wallpaper, go straight through
    // libjpeg-turbo at the reduced size found above, in the image's own pixel
    // layout. Anything it does not take (CMYK, say) goes the general way.
    const bool progressive = photo.isProgressiveJpeg();
    // Whether the picture had to be made up in part: the JPEG decoder says
    // so, and in what words; other decoders say nothing, so a JPEG they
    // read is looked at for a missing end.
    bool damaged = false;
    bool decoderJudged = false;
    QString damage;
    QImage image;
    if (jpeg && stored.isValid()) {
        // The file's bytes are counted in the share taken above. One that
        // cannot be read whole goes the general way, which says why.
        QFile file;
        JpegCodec::Header header;
        const QByteArray data = OpenRegularFile(file, source) ? file.readAll() : QByteArray();
        if (file.error() == QFileDevice::NoError && data.size() == file.size()) {
            if (JpegCodec::readHeader(data, &header)) {
                image = JpegCodec::decode(data, jpegReduction(stored, WallpaperPhotoSize(stored)), nullptr, &damaged,
                    plan.memory >= 0 ? memory : 0, &damage);
                image = OrientedImage(image, reader.transformation());
                decoderJudged = !image.isNull();
            }
        }
    }
    if (image.isNull())
        image = photo.read(shared.total());
    if (image.isNull())
        throw failure(reader.error() == QImageReader::FileNotFoundError ? ENOENT : EIO,
            Msg(MessageId::PhotoUndecodable, { photo.reason() }));
    // The decoder fills what a cut-off or corrupt JPEG lacks and goes on:
    // the photo is named, with the decoder's words where the file is whole.
    if (jpeg && warning) {
        const bool complete = (decoderJudged && !damaged) || IsCompleteJpeg(source);
        if (!complete)
            *warning = Msg(MessageId::PhotoDamaged, { source });
        else if (damaged)
            *warning = Msg(MessageId::PhotoDamagedData, { source, damage });
    }
    if (image.format() != QImage::Format_Grayscale8 || !jpeg)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: transparent parts become white, not black.
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.setColorSpace(image.colorSpace());
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        image = opaque;
    }
    // The size follows the photo as stored (turned by its orientation), not
    // the reduced decode.
    QSize size = stored.isValid() ? WallpaperPhotoSize(stored) : WallpaperPhotoSize(image.size());
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    image = HermiteResample(image, size);

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(EACCES, WriteFailureReason(file));
    QString encoderReason;
    if (!JpegCodec::encode(image, &file, 80, jpeg && progressive, &encoderReason)) {
        const QString reason = WriteFailureReason(file, encoderReason);
        throw failure(namesNoSpace(reason) ? ENOSPC : EIO, reason);
    }
    if (!CommitSaveFile(file)) {
        const QString reason = WriteFailureReason(file);
        throw failure(namesNoSpace(reason) ? ENOSPC : EIO, reason);
    }
}

QByteArray TPhotoPublish::conversionRule()
{
    // Version 1: the pixel cap, the Hermite filter from the decoder's
    // reduction, quality 80, progressive where the source is, the EXIF
    // orientation applied, white under transparency.
    // Version 2: HEIC and AVIF reduced in their planes by a power of two,
    // WebP scaled by its decoder to the target size.
    return QByteArrayLiteral("photo conversion 2; cap ") + QByteArray::number(kWallpaperPixelCap)
        + QByteArrayLiteral("; hermite; jpeg quality 80; progressive as the source; turned; white under transparency");
}

namespace {

// What changes whenever a file's content may have: its identity, size and
// change time (to the nanosecond).
QByteArray fileStamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return QByteArray::number(qulonglong(info.st_dev)) + ':' + QByteArray::number(qulonglong(info.st_ino)) + ':'
        + QByteArray::number(qint64(info.st_size)) + ':' + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qint64(info.st_ctim.tv_nsec));
}

// Converts one photo, or takes what an earlier build made of the same
// content by the same rule; true when it came from the cache. A photo that
// is damaged, or changed while it was converted, is not kept.
bool convertThroughCache(
    const ConversionCache &cache, const QString &source, const QString &target, TMemoryBudget *budget, QString *warning)
{
    const QByteArray before = fileStamp(source);
    const QByteArray key =
        cache.isValid() ? ConversionCache::keyOf(source, TPhotoPublish::conversionRule()) : QByteArray();
    if (!key.isEmpty() && cache.fetch(key, target))
        return true;
    TPhotoPublish::convertImage(source, target, budget, warning);
    if (!key.isEmpty() && warning->isEmpty() && !before.isEmpty() && fileStamp(source) == before)
        cache.store(key, target);
    return false;
}

} // namespace

void TPhotoPublish::copyResources(const QString &appTempPath, const QString &publishId)
{
    TPublish::copyResources(appTempPath, publishId);
    const QString assets = AddTrailingBackslash(AddTrailingBackslash(appTempPath) + QStringLiteral("assets"));
    const int count = FuserData.imageCount();

    // The photos that exist are converted on all cores, one photo per core,
    // taken in list order, all together within one memory budget; the
    // progress lines keep that order.
    struct Job
    {
        int position;
        QString source;
        QString target;
    };
    std::vector<Job> jobs;
    TImageInfoList written;
    QStringList missing;
    for (int i = 0; i < count; ++i) {
        TImageInfo entry(FuserData.getImage(i));
        const QString path = entry.resourceImage();
        // An entry without a path stays an empty entry. A photo whose file
        // is gone fails the build: a wallpaper silently short of a photo is
        // not what was asked for, and the photo's path on this computer
        // never goes into the APK in its place.
        if (path.isEmpty()) {
            written.addImage(entry);
            continue;
        }
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            missing << QDir::toNativeSeparators(path);
            continue;
        }
        const QString name = QStringLiteral("image%1.jpg").arg(i + 1);
        jobs.push_back({ i + 1, path, assets + name });
        entry.setResourceImage(name);
        written.addImage(entry);
    }
    if (!missing.isEmpty())
        throw QuilloraError(Msg(MessageId::PhotosMissingFromBuild, { missing.join(QLatin1Char('\n')) }));

    // Photos are taken in list order from one counter, so a photo has
    // started exactly when the counter has passed it; this thread converts
    // too and sends the lines of the started photos between its own.
    std::atomic<size_t> next{ 0 };
    TMemoryBudget budget(ConversionMemoryBudget);
    // Photos an earlier build converted, unchanged since, are taken as they were.
    const ConversionCache cache;
    std::atomic<int> fromCache{ 0 };
    std::atomic<bool> failed{ false };
    std::vector<QString> errors(jobs.size());
    std::vector<QString> warnings(jobs.size());
    auto convertJobs = [&](const std::function<void()> &betweenPhotos) {
        for (size_t j = next++; j < jobs.size() && !failed; j = next++) {
            if (betweenPhotos)
                betweenPhotos();
            try {
                if (convertThroughCache(cache, jobs[j].source, jobs[j].target, &budget, &warnings[j]))
                    ++fromCache;
            } catch (const QuilloraError &error) {
                errors[j] = error.message();
                failed = true;
            }
        }
    };
    size_t announced = 0;
    auto announce = [&] {
        for (const size_t started = qMin(next.load(), jobs.size()); announced < started; ++announced)
            doPublishMessage(
                Msg(MessageId::AddingPhotoToBuild, { jobs[announced].source, jobs[announced].position, count }));
    };
    const int threads = qBound(1, QThread::idealThreadCount(), int(jobs.size()));
    // Threads of their own: Qt's painter fills large areas on the global
    // pool, so photos converted there would hold up the window's repaints.
    QThreadPool converters;
    converters.setMaxThreadCount(qMax(1, threads - 1));
    QList<QFuture<void>> running;
    for (int t = 1; t < threads; ++t)
        running << QtConcurrent::run(&converters, [&] { convertJobs({}); });
    convertJobs(announce);
    announce();
    for (QFuture<void> &future : running)
        future.waitForFinished();
    m_photosFromCache = fromCache;
    cache.trim();
    for (const QString &error : errors) {
        if (!error.isEmpty())
            throw QuilloraError(error);
    }
    // Damaged photos are named, in list order; the build goes on with them.
    for (const QString &warning : warnings) {
        if (!warning.isEmpty())
            doPublishMessage(warning);
    }
    written.saveToFile(assets + QStringLiteral("images.xml"), FphoneSettings);
}
