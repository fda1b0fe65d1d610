#pragma once

#include "apk/appresource.h"
#include "apk/publishinfo.h"
#include "project/imageinfo.h"
#include "util/callback.h"
#include "util/memory.h"
#include "util/scratch.h"

#include <functional>
#include <memory>

class ConversionCache;
class JarSigner;
struct SigningRequest;

/**
 * The build pipeline: from a template and the wallpaper to a signed,
 * aligned APK at publishInfo().destPath(). Runs on the calling thread,
 * sends progress lines and raises QuilloraError at the first failing step;
 * the work folder is removed after a successful build.
 *
 * Each pipeline works in a folder of its own in the scratch folder (its
 * work area: the patched manifest, the work folder, the temporary APK),
 * which no other build shares and which is removed with the pipeline.
 */
class Publish
{
public:
    /** A pipeline of the template, tools and Java runtime of programFolder. */
    Publish(const QString &programFolder, TextCallback procMessage);
    virtual ~Publish();

    /** The program folder, with a trailing separator. */
    const QString &programFolder() const { return m_programFolder; }

    PublishInfo &publishInfo() { return m_publishInfo; }
    const PublishInfo &publishInfo() const { return m_publishInfo; }

    /**
     * Runs the pipeline; returns destPath. A package name Android refuses
     * fails it; a label, version code or version name that Android takes but
     * that is unusual (see labelProblem and the others) is built as it is,
     * with a progress line saying so.
     */
    QString publishApplication(int appType, const QString &publishId);

    /**
     * This pipeline's folder in the scratch folder, made on first use and
     * held until the pipeline ends. Raises QuilloraError naming the folder
     * when it cannot be made.
     */
    QString workArea();
    /** The temporary APK in the work area. */
    QString tempApkFile() { return workArea() + QStringLiteral("temp_application_package.apk"); }

    /** Sends one line to the progress callback, when set. */
    void doPublishMessage(const QString &text) const;

    /** The template in use, once the build has started. */
    const AppResource *appResource() const { return m_appResource.get(); }

    /**
     * Why Android would refuse this package name, or an empty text when it is
     * fine: at most kLongestPackageName characters, at least two parts, each
     * starting with a letter and holding only letters, digits and "_".
     */
    static QString packageNameProblem(const QString &packageName);
    /** The longest package name the package manager installs (it refuses longer names since Android 14). */
    static constexpr int kLongestPackageName = 223;

    /** The version codes the app stores accept (Android itself takes any 32-bit number). */
    static constexpr qint64 kLowestVersionCode = 1;
    static constexpr qint64 kHighestVersionCode = 2100000000;
    /** The longest label the build accepts, in characters. */
    static constexpr int kLongestLabel = 200;
    /**
     * Why the label (the name the phone shows) cannot be built, or an empty
     * text: it must hold a visible character, no line break or other
     * control character, and at most kLongestLabel characters.
     */
    static QString labelProblem(const QString &label);
    /** Why the version code cannot be built, or an empty text: a whole number in the accepted range. */
    static QString versionCodeProblem(qint64 versionCode);
    /** Why the version name cannot be built, or an empty text: not blank, no control characters. */
    static QString versionNameProblem(const QString &versionName);

protected:
    virtual void initAppSource(int appType);
    /** Makes sure the work folder's assets/ exists; subclasses add their content. */
    virtual void copyResources(const QString &appTempPath, const QString &publishId);
    /**
     * Copies the template's manifest into the work area, as a new file, and
     * patches the version code; returns the work area, empty on failure with
     * the file and why in reason.
     */
    QString prepareManifest(const QString &templateFolder, QString *reason = nullptr);

    std::unique_ptr<AppResource> m_appResource;

private:
    void updateManifest(const QString &templateFolder, const QString &workFolder, const QString &publishId);
    void signApk(const QString &archive);
    /** The build's key, and archive to be signed into the APK. */
    SigningRequest signingRequest(const QString &archive) const;

    QString m_programFolder;
    PublishInfo m_publishInfo;
    TextCallback m_onPublishMessage;
    std::unique_ptr<ScratchArea> m_workArea;
    /** Started while the photos are converted, so its start-up costs the build nothing. */
    std::unique_ptr<JarSigner> m_signer;
};

/**
 * The photo wallpaper pipeline: the Glimset template with the wallpaper's
 * photos converted into assets/ as image1.jpg, image2.jpg ... and their
 * list "images.xml", each entry with its framing, and the phone's settings
 * the wallpaper starts with (WallpaperIdentity::phoneSettings) as
 * attributes of the list's document element.
 */
class PhotoPublish : public Publish
{
public:
    PhotoPublish(const QString &programFolder, const ImageInfoList &images, TextCallback procMessage,
        const QList<QPair<QString, QString>> &phoneSettings = {});

    /** The most memory one photo's conversion may take; a photo that needs more is refused. */
    static constexpr qint64 ConversionMemoryBudget = qint64(512) << 20;
    /**
     * The memory the photos a build converts side by side may take
     * together. A photo that needs more (up to ConversionMemoryBudget) is
     * converted alone: the build's peak stays near this, or near one such
     * photo, however the large photos fall in the list.
     */
    static constexpr qint64 kConversionsTogether = qint64(224) << 20;
    /**
     * The most pixels a photo may have: far more than any camera saves (a
     * phone's largest mode is 200 MP); a file claiming more is damaged or
     * made to fill the memory, and is not decoded.
     */
    static constexpr qint64 kMaxPhotoPixels = 1000000000;

    /**
     * Why convertImage would refuse the photo at source, known from its
     * header without decoding it (more pixels than kMaxPhotoPixels, more
     * memory than ConversionMemoryBudget, a JPEG of endless scans): the
     * reason and, on the next line, what to do, in the user's words. Empty
     * when it would convert it, and when the file cannot be opened (reading
     * it says why).
     *
     * A progressive JPEG's scans are counted by reading it whole; with
     * cache, a count within the limit is kept there by the file's stamp, so
     * an unchanged photo is not read whole again (the list checks every
     * photo at each opening).
     */
    static QString conversionProblem(const QString &source, const ConversionCache *cache = nullptr);

    /**
     * Converts one photo: decoded (EXIF orientation applied), made smaller
     * above 8,000,000 pixels with the Hermite filter, written as JPEG at
     * quality 80 (progressive when the source was). A very large picture is
     * decoded at reduced size where its decoder allows; the conversion takes
     * its share of budget (of its own ConversionMemoryBudget when none is
     * given) before it decodes, and a photo that cannot fit is refused.
     * Raises QuilloraError with PhotoMissing, PhotoNotReadable (too large)
     * or PhotoNotConverted (not a photo file, unreadable or unwritable, with
     * the reason on the line after it). A JPEG that is cut off or whose data
     * the decoder finds corrupt is converted as far as it can be read and
     * named in warning (PhotoDamaged, PhotoDamagedData).
     */
    static void convertImage(
        const QString &source, const QString &target, MemoryBudget *budget = nullptr, QString *warning = nullptr);

    /**
     * The conversion's rule and settings in words: the conversion cache keys
     * its entries by them, so they change whenever what convertImage writes
     * does.
     */
    static QByteArray conversionRule();

    /** How many photos of the last build were taken from earlier builds' conversions instead of converted. */
    int photosFromCache() const { return m_photosFromCache; }

    /**
     * Whether each photo whose focus nobody has placed gets the focus
     * proposed from its faces or salient region (proposedFocus, for the
     * first of commonPhoneScreens()) in the wallpaper's list, and a focus
     * proposed before is kept; off (the default), such a photo keeps the
     * middle. The caller
     * passes the project's switch, WallpaperIdentity::proposeFraming.
     */
    void setProposeFraming(bool on) { m_proposeFraming = on; }

protected:
    void initAppSource(int appType) override;
    void copyResources(const QString &appTempPath, const QString &publishId) override;

private:
    ImageInfoList m_userData;
    QList<QPair<QString, QString>> m_phoneSettings;
    int m_photosFromCache = 0;
    bool m_proposeFraming = false;
};
