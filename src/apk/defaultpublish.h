#pragma once

#include "apk/publish.h"
#include "project/wallpaper.h"

#include <functional>
#include <memory>

/** Called after a successful build with the APK and the device label it was built for. */
using TPublishFinshedEvent = std::function<void(const QString &packageFile, const QString &deviceName)>;
/** Shows the text of a failed build to the user (one error box, or a line on a console). */
using TPublishErrorEvent = std::function<void(const QString &text)>;

/**
 * Runs one build of a wallpaper with the default key store: fills the
 * parameters from the wallpaper's identity, builds, and reports either the
 * finished APK or one error (BuildFailed around the failing step's text).
 */
class TDefaultPublish
{
public:
    TDefaultPublish(std::unique_ptr<TPublish> publisher, const TWallpaperIdentity &identity,
        TPublishFinshedEvent onFinish, TPublishErrorEvent onError);

    /** Builds for deviceName; true when the APK was made (the finished callback has run then). */
    bool publishApplication(const QString &deviceName);

    /**
     * The key store builds sign with: a "Resources/lumra.key" shipped in
     * the program folder when there is one, else the user's own
     * (userKeyStore()), so every copy of the program signs one user's
     * wallpapers with one key.
     */
    static QString defaultKeyStore();
    /** The user's own key store: the user's data folder + "lumra/Quillora/lumra.key". */
    static QString userKeyStore();
    /**
     * Makes the user's key store with keytool when there is none. It is made
     * beside its place and then linked into it, so a half-made store never
     * takes the name and an existing store is never replaced (also when two
     * builds make one at once). True when this call made it; raises
     * QuilloraError naming the file and the tool's output when it fails.
     */
    static bool makeUserKeyStore();
    TPublish &publisher() { return *Fpublisher; }

private:
    void initPublishInfo();

    std::unique_ptr<TPublish> Fpublisher;
    TWallpaperIdentity Fidentity;
    TPublishFinshedEvent FOnPublishFinish;
    TPublishErrorEvent FOnPublishError;
    QString FdeviceName;
};
