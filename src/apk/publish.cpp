#include "apk/publish.h"

#include "apk/apkpackager.h"
#include "apk/conversioncache.h"
#include "apk/jarsigner.h"
#include "apk/resample.h"
#include "apk/subjectcache.h"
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
#include <optional>

Publish::Publish(const QString &programFolder, TextCallback procMessage)
    : m_programFolder(addTrailingBackslash(programFolder)), m_onPublishMessage(std::move(procMessage))
{ }

Publish::~Publish() = default;

QString Publish::workArea()
{
    if (!m_workArea)
        m_workArea = std::make_unique<ScratchArea>(QStringLiteral("build"));
    if (!m_workArea->isValid())
        throw QuilloraError(m_workArea->errorString());
    return m_workArea->path();
}

void Publish::doPublishMessage(const QString &text) const
{
    if (m_onPublishMessage)
        m_onPublishMessage(text);
}

void Publish::initAppSource(int)
{ }

void Publish::copyResources(const QString &appTempPath, const QString &)
{
    QDir().mkpath(addTrailingBackslash(appTempPath) + QStringLiteral("assets"));
}

QString Publish::packageNameProblem(const QString &packageName)
{
    if (packageName.size() > kLongestPackageName)
        return msg(MessageId::PackageNameTooLong, { int(packageName.size()), kLongestPackageName });
    const QStringList parts = packageName.split(QLatin1Char('.'));
    if (packageName.isEmpty())
        return msg(MessageId::PackageNameEmpty);
    if (parts.size() < 2)
        return msg(MessageId::PackageNameOnePart, { packageName });
    static const QRegularExpression validPart(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    for (const QString &part : parts) {
        if (part.isEmpty())
            return msg(MessageId::PackageNameEmptyPart, { packageName });
        if (!validPart.match(part).hasMatch())
            return msg(MessageId::PackageNamePartInvalid, { packageName, part });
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

QString Publish::labelProblem(const QString &label)
{
    if (label.trimmed().isEmpty() || hasControlCharacter(label))
        return msg(MessageId::LabelProblem);
    if (label.size() > kLongestLabel)
        return msg(MessageId::LabelTooLong, { kLongestLabel });
    return QString();
}

QString Publish::versionCodeProblem(qint64 versionCode)
{
    if (versionCode < kLowestVersionCode || versionCode > kHighestVersionCode)
        return msg(MessageId::VersionCodeProblem, { kLowestVersionCode, kHighestVersionCode });
    return QString();
}

QString Publish::versionNameProblem(const QString &versionName)
{
    if (versionName.trimmed().isEmpty() || hasControlCharacter(versionName))
        return msg(MessageId::VersionNameProblem);
    return QString();
}

QString Publish::prepareManifest(const QString &templateFolder, QString *reason)
{
    const auto failed = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return QString();
    };
    QFile source(addTrailingBackslash(templateFolder) + QStringLiteral("AndroidManifest.xml"));
    if (!source.open(QIODevice::ReadOnly))
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source.fileName()), source.errorString()));
    QByteArray manifest = source.readAll();
    if (source.error() != QFileDevice::NoError)
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source.fileName()), source.errorString()));
    const int position = m_appResource->versionCodePosition();
    if (position < 0 || position + 4 > manifest.size()) {
        return failed(msg(MessageId::BuildVersionCodePlaceOutside,
            { QDir::toNativeSeparators(source.fileName()), position, manifest.size() }));
    }
    const auto code = quint32(m_publishInfo.versionCode());
    for (int i = 0; i < 4; ++i)
        manifest[position + i] = char((code >> (8 * i)) & 0xFF);

    const QString folder = workArea();
    const QString path = folder + QStringLiteral("AndroidManifest.xml");
    QFile::remove(path);
    QFile target(path);
    bool written = openNewFile(target) && target.write(manifest) == manifest.size() && target.flush();
    const QString why = writeFailureReason(target);
    target.close();
    written = written && target.error() == QFileDevice::NoError;
    if (!written) {
        QFile::remove(path);
        return failed(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), why));
    }
    return folder;
}

void Publish::updateManifest(const QString &templateFolder, const QString &workFolder, const QString &publishId)
{
    QString reason;
    const QString patchedFolder = prepareManifest(templateFolder, &reason);
    if (patchedFolder.isEmpty())
        throw QuilloraError(msg(MessageId::ManifestNotPrepared) + QLatin1Char('\n') + reason);
    auto slashed = [](QString folder) {
        return addTrailingBackslash(folder.replace(QLatin1Char('\\'), QLatin1Char('/')));
    };

    const QString manifest = addTrailingBackslash(workFolder) + QStringLiteral("AndroidManifest.xml");
    QFile::remove(manifest);
    // The values go through a file: a label of 128 KB or more is longer
    // than the system lets one argument of a command line be.
    QStringList values{ m_publishInfo.fullPackageName(), QString::number(m_appResource->packageIndex()),
        m_publishInfo.appName(), QString::number(m_appResource->appIndex()), m_publishInfo.appName(),
        QString::number(m_appResource->showIndex()), m_publishInfo.versionName(),
        QString::number(m_appResource->versionNameIndex()) };
    if (!publishId.isEmpty())
        values << publishId;
    values << QString::number(m_appResource->serviceIndex());
    const QString valuesFile = patchedFolder + QStringLiteral("manifest-values");
    QFile::remove(valuesFile);
    QFile valuesOut(valuesFile);
    bool written = openNewFile(valuesOut);
    for (const QString &value : std::as_const(values))
        written = written && valuesOut.write(value.toUtf8().append('\0')) >= 0;
    written = written && valuesOut.flush();
    const QString why = writeFailureReason(valuesOut);
    valuesOut.close();
    if (!written || valuesOut.error() != QFileDevice::NoError) {
        QFile::remove(valuesFile);
        throw QuilloraError(msg(MessageId::ManifestNotPrepared) + QLatin1Char('\n')
            + QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(valuesFile), why));
    }
    const QStringList java = programJavaCommand(m_programFolder);
    QStringList arguments = java.mid(1);
    arguments << QStringLiteral("Manifest.jar") << slashed(patchedFolder) << slashed(workFolder)
              << QLatin1Char('@') + valuesFile;

    const ProcessResult result = runAndCapture(java.value(0), arguments, m_programFolder + QStringLiteral("Tools/"),
        javaToolEnvironment(), ToolTime::kManifestToolMs);
    QFile::remove(valuesFile);
    if (result.output.contains(QLatin1String("Exception")))
        throw QuilloraError(result.output);
    // A tool that ended without writing the manifest must not give an APK
    // without one.
    if (!QFileInfo(manifest).isFile()) {
        throw QuilloraError(result.output.trimmed().isEmpty()
                ? msg(MessageId::BuildManifestNotWritten, { QDir::toNativeSeparators(manifest), result.exitCode })
                : result.output);
    }
}

void Publish::signApk(const QString &archive)
{
    if (!m_signer)
        m_signer = std::make_unique<JarSigner>(m_programFolder);
    std::unique_ptr<JarSigner> signer = std::move(m_signer);
    signer->signApkFile(signingRequest(archive));
}

SigningRequest Publish::signingRequest(const QString &archive) const
{
    return { m_publishInfo.storeFile(), m_publishInfo.storePassword(), m_publishInfo.keyName(),
        m_publishInfo.keyPassword(), archive, m_publishInfo.destPath() };
}

QString Publish::publishApplication(int appType, const QString &publishId)
{
    // A package name Android would refuse fails at once, before any tool
    // runs. What Android takes but people or stores find odd (an empty
    // label, a version code of 0 or below) is built as it is, with a note.
    if (const QString problem = packageNameProblem(m_publishInfo.fullPackageName()); !problem.isEmpty())
        throw QuilloraError(problem);
    if (!labelProblem(m_publishInfo.appName()).isEmpty())
        doPublishMessage(msg(MessageId::LabelUnusual, { m_publishInfo.appName() }));
    if (m_publishInfo.versionCode() < 0) {
        // Android compares the code as an unsigned 32-bit number: a negative
        // one sits above every code of 0 or more.
        const qint64 code = m_publishInfo.versionCode();
        doPublishMessage(msg(MessageId::VersionCodeNegative,
            { code, QString::number(quint32(code)), code, kLowestVersionCode, kHighestVersionCode }));
    } else if (!versionCodeProblem(m_publishInfo.versionCode()).isEmpty()) {
        doPublishMessage(msg(
            MessageId::VersionCodeUnusual, { m_publishInfo.versionCode(), kLowestVersionCode, kHighestVersionCode }));
    }
    if (!versionNameProblem(m_publishInfo.versionName()).isEmpty())
        doPublishMessage(msg(MessageId::VersionNameUnusual, { m_publishInfo.versionName() }));

    initAppSource(appType);
    const QString workFolder = addTrailingBackslash(workArea() + m_appResource->applicationFolder());
    QDir().mkpath(workFolder);
    // A folder that cannot be written is said so, with its name, rather
    // than as a template that could not be copied.
    const QString folderProblem = folderWriteProblem(workFolder);
    if (!folderProblem.isEmpty())
        throw QuilloraError(msg(MessageId::FolderNotWritable, { QDir::toNativeSeparators(workFolder), folderProblem }));
    if (!m_appResource->validateClasses(1))
        throw QuilloraError(msg(MessageId::TemplateClassFileInvalid));
    if (!m_appResource->copyResources(workFolder, 1))
        throw QuilloraError(msg(MessageId::TemplateCopyFailed));
    // The signer starts now and reads its key while the manifest is written
    // (that tool leaves a core idle) and the photos are converted; it
    // touches the archive only when told to sign it.
    m_signer = std::make_unique<JarSigner>(m_programFolder);
    m_signer->startSigning(signingRequest(workFolder + extractFileName(m_publishInfo.destPath())));
    updateManifest(m_appResource->getRootPath(), workFolder, publishId);
    doPublishMessage(msg(MessageId::ManifestWritten));
    doPublishMessage(msg(MessageId::AddingPhotos));
    copyResources(workFolder, publishId);
    doPublishMessage(msg(MessageId::PhotosAdded));
    doPublishMessage(msg(MessageId::Packing));
    QString packingProblem;
    const QString archive = zipApplication(workFolder, m_publishInfo.destPath(), &packingProblem);
    if (archive.isEmpty()) {
        throw QuilloraError(packingProblem.isEmpty()
                ? msg(MessageId::PackingFailed)
                : msg(MessageId::PackingFailed) + QLatin1Char('\n') + packingProblem);
    }
    doPublishMessage(msg(MessageId::SigningWithKeyStore, { m_publishInfo.storeFile() }));
    doPublishMessage(msg(MessageId::SigningAndAligning));
    signApk(archive);
    if (QFileInfo::exists(workFolder))
        deleteFolderTree(workFolder);
    return m_publishInfo.destPath();
}

// ---------------------------------------------------------------------------

PhotoPublish::PhotoPublish(const QString &programFolder, const ImageInfoList &images, TextCallback procMessage,
    const QList<QPair<QString, QString>> &phoneSettings)
    : Publish(programFolder, std::move(procMessage)), m_userData(images), m_phoneSettings(phoneSettings)
{ }

void PhotoPublish::initAppSource(int appType)
{
    Publish::initAppSource(appType);
    m_appResource = std::make_unique<PhotoResource>(programFolder());
}

namespace {

bool namesNoSpace(const QString &reason)
{
    return reason == msg(MessageId::DiskFull);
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

ConversionPlan planConversion(PhotoFile &photo, const QString &source, qint64 budget)
{
    ConversionPlan plan;
    QImageReader &reader = photo.reader();
    const bool jpeg = reader.format() == "jpeg";
    const QSize stored = photo.storedSize();
    if (!stored.isValid())
        return plan;
    // A picture larger than any camera makes is a damaged file or one made
    // to fill the memory: it is not decoded at all.
    if (qint64(stored.width()) * stored.height() > PhotoPublish::kMaxPhotoPixels) {
        plan.refusal = msg(MessageId::ReasonTooManyPixels,
                           { stored.width(), stored.height(), int(PhotoPublish::kMaxPhotoPixels / 1000000) })
            + QLatin1Char('\n') + msg(MessageId::AdviceDamagedPhoto);
        return plan;
    }
    if (!photo.refusal().isEmpty()) {
        plan.refusal = photo.refusal() + QLatin1Char('\n') + msg(MessageId::AdviceDamagedPhoto);
        return plan;
    }
    const QSize wanted = wallpaperPhotoSize(stored);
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
        const QSize reduced = HeifHandler::reducedSize(stored, HeifHandler::reductionFor(stored, wanted));
        if (reduced != stored)
            reader.setScaledSize(reduced);
    } else if ((photo.isWebp() && wanted != stored) || (photo.decodesScaled() && photo.decodeBytes() > budget / 4)) {
        // libwebp scales a WebP to the target size while it decodes. A
        // very large picture (a PNG that claims 16000 x 16000 pixels) is
        // decoded row by row straight to the target size, never its whole
        // size: the decoder averages the rows and columns that fall on
        // each pixel. (Decoding at twice the target's sides for the
        // Hermite filter would take twice as long at the sizes the pixel
        // cap now keeps, for no visible gain.)
        reader.setScaledSize(wanted);
    }
    // What the conversion holds at its peak: while it decodes, what the
    // decoder holds (a JPEG's file is read whole into memory for it); then
    // the picture, a 32-bit copy, the white background under transparency
    // and the resampling passes (the HEIF reader keeps the file meanwhile).
    const QSize decoded = reader.scaledSize().isValid() ? reader.scaledSize() : stored;
    const QSize written = wallpaperPhotoSize(decoded);
    const QImage::Format format = photo.imageFormat();
    const bool thirtyTwoBits = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || (jpeg && format == QImage::Format_Grayscale8);
    const qint64 fileBytes = QFileInfo(source).size();
    if (photo.decodeBytes() < 0)
        return plan;
    // The encoded photo, which at quality 80 takes well under a byte a pixel.
    const qint64 encoded = imageBytes(written) / 4;
    if (jpeg && photo.decodesJpegRows()) {
        // The decoder's rows go straight into the resampler, which keeps
        // only those its filter still needs: the file, the coefficients of
        // a progressive one, those rows, the result and its turned copy.
        const QSize result = wallpaperPhotoSize(stored);
        plan.memory = fileBytes + photo.scanBufferBytes() + RowResampler::workingBytes(decoded, result)
            + imageBytes(result, format) * (reader.transformation() == QImageIOHandler::TransformationNone ? 1 : 2)
            + encoded;
    } else {
        const qint64 decoding = photo.decodeBytes() + (jpeg ? fileBytes : 0);
        const qint64 afterwards = (photo.isHeif() ? fileBytes : 0) + imageBytes(decoded, format)
            + (thirtyTwoBits ? 0 : imageBytes(decoded))
            + (format == QImage::Format_RGB32 || format == QImage::Format_Grayscale8 ? 0 : imageBytes(decoded))
            + imageBytes(QSize(decoded.width(), written.height())) + imageBytes(written) + encoded;
        plan.memory = qMax(decoding, afterwards);
    }
    if (plan.memory > budget) {
        plan.refusal =
            msg(MessageId::ReasonConversionMemory,
                { stored.width(), stored.height(), int((plan.memory + (1 << 20) - 1) >> 20), int(budget >> 20) })
            + QLatin1Char('\n') + msg(MessageId::AdviceSmallerPhoto);
    }
    return plan;
}

} // namespace

QString PhotoPublish::conversionProblem(const QString &source, const ConversionCache *cache)
{
    PhotoFile photo(source);
    if (!photo.isOpen())
        return {};
    // A count within the limit is kept, so an unchanged photo is not read
    // whole again; a refusal is counted again.
    static const QByteArray kScansWithinLimit = "jpeg scans within " + QByteArray::number(JpegCodec::kMaxScans) + " 1";
    if (cache && photo.scansToCount()) {
        const QByteArray verdict = cache->keptByStamp(photo.file(), kScansWithinLimit,
            [&photo] { return photo.refusal().isEmpty() ? QByteArrayLiteral("1") : QByteArray(); });
        if (verdict == "1")
            photo.setScansWithinLimit();
    }
    const QString refusal = planConversion(photo, source, ConversionMemoryBudget).refusal;
    return refusal;
}

void PhotoPublish::convertImage(const QString &source, const QString &target, MemoryBudget *budget, QString *warning)
{
    if (!QFileInfo::exists(source))
        throw QuilloraError(msg(MessageId::PhotoMissing, { source }));
    // The numbered text stays as it was; the line after it says why, in the
    // decoder's or the system's own words.
    auto failure = [&](int code, const QString &reason) {
        return QuilloraError(msg(MessageId::PhotoNotConverted, { source, target, code }) + QLatin1Char('\n') + reason);
    };
    // A named pipe or a device would block the decoder or feed it forever.
    if (!QFileInfo(source).isFile())
        throw failure(EIO, msg(MessageId::NotAPhotoFile, { QDir::toNativeSeparators(source) }));

    // Only a regular file is opened, without waiting, so nothing swapped in
    // after the check above can block; its header tells the size before any
    // pixel is decoded.
    PhotoFile photo(source);
    if (!photo.isOpen())
        throw failure(ENOENT, msg(MessageId::PhotoUnreadable, { photo.reason() }));
    QImageReader &reader = photo.reader();
    const bool jpeg = reader.format() == "jpeg";
    const QSize stored = photo.storedSize();
    MemoryBudget ownBudget(ConversionMemoryBudget);
    MemoryBudget &shared = budget ? *budget : ownBudget;
    // The list said so before: the same words say it again here.
    const ConversionPlan plan = planConversion(photo, source, shared.total());
    if (!plan.refusal.isEmpty()) {
        throw QuilloraError(msg(MessageId::PhotoNotReadable,
            { QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source), plan.refusal) }));
    }
    const qint64 memory = qMax<qint64>(0, plan.memory);
    // A file that does not tell its size fails in the decoder below.
    if (plan.memory >= 0 && !shared.acquire(memory)) {
        throw QuilloraError(msg(MessageId::PhotoNotReadable,
            { QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(source),
                msg(MessageId::ReasonConversionMemory,
                    { stored.width(), stored.height(), int(memory >> 20), int(shared.total() >> 20) })) }));
    }
    const MemoryBudget::Share share(shared, memory);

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
    if (jpeg && stored.isValid() && photo.decodesJpegRows()) {
        // The file's bytes are counted in the share taken above. One that
        // cannot be read whole goes the general way, which says why. The
        // decoder's rows go straight into the resampler, so the photo is
        // never held at its decoded size; the result is turned afterwards.
        QFile file;
        const QByteArray data = openRegularFile(file, source) ? file.readAll() : QByteArray();
        if (file.error() == QFileDevice::NoError && data.size() == file.size()) {
            RowResampler resampler(wallpaperPhotoSize(stored));
            QString reason;
            if (!JpegCodec::decode(data, jpegReduction(stored, wallpaperPhotoSize(stored)), resampler, &reason,
                    &damaged, plan.memory >= 0 ? memory : 0, &damage)) {
                throw failure(EIO, msg(MessageId::PhotoUndecodable, { reason }));
            }
            image = orientedImage(resampler.result(), reader.transformation());
            if (image.isNull())
                throw failure(ENOMEM, msg(MessageId::PhotoUndecodable, { msg(MessageId::ImageNotEnoughMemory) }));
            decoderJudged = true;
        }
    }
    if (image.isNull())
        image = photo.read(shared.total());
    if (image.isNull())
        throw failure(reader.error() == QImageReader::FileNotFoundError ? ENOENT : EIO,
            msg(MessageId::PhotoUndecodable, { photo.reason() }));
    // The decoder fills what a cut-off or corrupt JPEG lacks and goes on:
    // the photo is named, with the decoder's words where the file is whole.
    if (jpeg && warning) {
        const bool complete = (decoderJudged && !damaged) || isCompleteJpeg(source);
        if (!complete)
            *warning = msg(MessageId::PhotoDamaged, { source });
        else if (damaged)
            *warning = msg(MessageId::PhotoDamagedData, { source, damage });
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
    QSize size = stored.isValid() ? wallpaperPhotoSize(stored) : wallpaperPhotoSize(image.size());
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    image = hermiteResample(image, size);

    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        throw failure(EACCES, writeFailureReason(file));
    QString encoderReason;
    if (!JpegCodec::encode(image, &file, 80, jpeg && progressive, &encoderReason)) {
        const QString reason = writeFailureReason(file, encoderReason);
        throw failure(namesNoSpace(reason) ? ENOSPC : EIO, reason);
    }
    if (!commitSaveFile(file)) {
        const QString reason = writeFailureReason(file);
        throw failure(namesNoSpace(reason) ? ENOSPC : EIO, reason);
    }
}

QByteArray PhotoPublish::conversionRule()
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

// What changes whenever a file's content may have (ConversionCache::stampOf).
QByteArray fileStamp(const QString &path)
{
    QFile file;
    return openRegularFile(file, path) ? ConversionCache::stampOf(file) : QByteArray();
}

// Converts one photo, or takes what an earlier build made of the same
// content by the same rule; true when it came from the cache. A photo that
// is damaged, or changed while it was converted, is not kept.
bool convertThroughCache(
    const ConversionCache &cache, const QString &source, const QString &target, MemoryBudget *budget, QString *warning)
{
    const QByteArray before = fileStamp(source);
    const QByteArray key = cache.isValid() ? cache.keyOf(source, PhotoPublish::conversionRule()) : QByteArray();
    if (!key.isEmpty() && cache.fetch(key, target))
        return true;
    PhotoPublish::convertImage(source, target, budget, warning);
    if (!key.isEmpty() && warning->isEmpty() && !before.isEmpty() && fileStamp(source) == before)
        cache.store(key, target);
    return false;
}

} // namespace

void PhotoPublish::copyResources(const QString &appTempPath, const QString &publishId)
{
    Publish::copyResources(appTempPath, publishId);
    const QString assets = addTrailingBackslash(addTrailingBackslash(appTempPath) + QStringLiteral("assets"));
    const int count = m_userData.imageCount();

    // The photos that exist are converted on all cores, one photo per core,
    // taken in list order, all together within one memory budget; the
    // progress lines keep that order.
    struct Job
    {
        int position;
        QString source;
        QString target;
        // Where the entry stands in the wallpaper's list, and whether its
        // focus is the program's to place.
        int entry;
        bool propose;
    };
    std::vector<Job> jobs;
    ImageInfoList written;
    QStringList missing;
    for (int i = 0; i < count; ++i) {
        ImageInfo entry(m_userData.getImage(i));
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
        // With proposals off, a focus the program proposed earlier is not
        // the user's: the photo is centred as it was before proposals.
        if (!m_proposeFraming && entry.framing().focusSource == FocusSource::Proposed)
            entry.setFraming(entry.framing().withoutProposal());
        // A focus proposed before (the window proposes for the screen its
        // phone view shows) is kept as the window showed it; only photos
        // nobody has framed are looked at here.
        const QString name = QStringLiteral("image%1.jpg").arg(i + 1);
        const bool unframed = entry.framing().focusSource == FocusSource::Unset && entry.framing().acceptsProposal();
        jobs.push_back({ i + 1, path, assets + name, written.imageCount(), m_proposeFraming && unframed });
        entry.setResourceImage(name);
        written.addImage(entry);
    }
    if (!missing.isEmpty())
        throw QuilloraError(msg(MessageId::PhotosMissingFromBuild, { missing.join(QLatin1Char('\n')) }));

    // Photos are taken in list order from one counter, so a photo has
    // started exactly when the counter has passed it; this thread converts
    // too and sends the lines of the started photos between its own.
    std::atomic<size_t> next{ 0 };
    MemoryBudget budget(ConversionMemoryBudget, kConversionsTogether);
    // Photos an earlier build converted, unchanged since, are taken as they were.
    const ConversionCache cache;
    std::atomic<int> fromCache{ 0 };
    std::atomic<bool> failed{ false };
    std::vector<QString> errors(jobs.size());
    std::vector<QString> warnings(jobs.size());
    std::vector<std::optional<QPointF>> proposals(jobs.size());
    const QSize screen = commonPhoneScreens().constFirst().size;
    auto convertJobs = [&](const std::function<void()> &betweenPhotos) {
        for (size_t j = next++; j < jobs.size() && !failed; j = next++) {
            if (betweenPhotos)
                betweenPhotos();
            if (jobs[j].propose) {
                // Read small, as a thumbnail is: a photo that cannot be read
                // so fails its conversion below, which says why.
                const PhotoSubjects subjects = SubjectCache::photoSubjects(cache, jobs[j].source);
                if (!subjects.isEmpty())
                    proposals[j] = proposedFocus(wallpaperSourceSize(jobs[j].source), subjects, screen);
            }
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
                msg(MessageId::AddingPhotoToBuild, { jobs[announced].source, jobs[announced].position, count }));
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
    for (size_t j = 0; j < jobs.size(); ++j) {
        if (!proposals[j])
            continue;
        ImageInfo &entry = written.getImage(jobs[j].entry);
        entry.setFraming(entry.framing().withProposedFocus(*proposals[j]));
    }
    written.saveToFile(assets + QStringLiteral("images.xml"), m_phoneSettings);
}
