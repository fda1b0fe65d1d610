#pragma once

#include "apk/appresource.h"
#include "apk/publishinfo.h"
#include "project/imageinfo.h"
#include "util/callback.h"

#include <functional>
#include <memory>

class TJarSigner;

/**
 * The build pipeline: from a template and the wallpaper to a signed,
 * aligned APK at publishInfo().destPath(). Runs on the calling thread,
 * sends progress lines and raises QuilloraError at the first failing step;
 * the work folder is removed after a successful build.
 */
class TPublish
{
public:
    explicit TPublish(TGetStrProc procMessage);
    virtual ~TPublish();

    TPublishInfo &publishInfo() { return fPublishInfo; }
    const TPublishInfo &publishInfo() const { return fPublishInfo; }

    /** Runs the pipeline; returns destPath. */
    QString PublishApplication(int appType, const QString &publishId);

    /** The scratch folder's temporary APK (the folder is created). */
    static QString tempApkFile();

    /** The template in use, once the build has started. */
    const TAppResource *appResource() const { return FappResource.get(); }

    /**
     * Why Android would refuse this package name, or an empty text when it is
     * fine: at least two parts, each starting with a letter and holding only
     * letters, digits and "_".
     */
    static QString packageNameProblem(const QString &packageName);

    /** The version codes Android and the stores accept. */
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
    virtual void InitAppSource(int appType);
    /** Makes sure the work folder's assets/ exists; subclasses add their content. */
    virtual void copyResources(const QString &appTempPath, const QString &publishId);
    void doPublishMessage(const QString &text) const;
    /** Copies the template's manifest to the scratch folder and patches the version code; empty on failure. */
    QString prepareManifest(const QString &templateFolder) const;

    std::unique_ptr<TAppResource> FappResource;

private:
    void updateManifest(const QString &templateFolder, const QString &workFolder, const QString &publishId) const;
    void signApk(const QString &archive);

    TPublishInfo fPublishInfo;
    TGetStrProc FOnPublishMessage;
    /** Started while the photos are converted, so its start-up costs the build nothing. */
    std::unique_ptr<TJarSigner> m_signer;
};

/**
 * The photo wallpaper pipeline: the Glimset template with the wallpaper's
 * photos converted into assets/ as image1.jpg, image2.jpg ... and their
 * list "images.xml".
 */
class TPhotoPublish : public TPublish
{
public:
    TPhotoPublish(const TImageInfoList &images, TGetStrProc procMessage);

    /**
     * Converts one photo: decoded (EXIF orientation applied), made smaller
     * above 8,000,000 pixels with the Hermite filter, written as JPEG at
     * quality 80 (progressive when the source was). Raises QuilloraError
     * with message 70 (missing) or 95 (unreadable or unwritable).
     */
    static void convertImage(const QString &source, const QString &target, QString *warning = nullptr);

protected:
    void InitAppSource(int appType) override;
    void copyResources(const QString &appTempPath, const QString &publishId) override;

private:
    TImageInfoList FuserData;
};
