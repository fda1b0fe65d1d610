#pragma once

#include "apk/publish.h"
#include "project/wallpaper.h"

#include <functional>
#include <memory>

/** Called after a successful build with the APK and the device label it was built for. */
using PublishFinishedEvent = std::function<void(const QString &packageFile, const QString &deviceName)>;
/** Shows the text of a failed build to the user (one error box, or a line on a console). */
using PublishErrorEvent = std::function<void(const QString &text)>;

/**
 * Runs one build of a wallpaper with the default key store: fills the
 * parameters from the wallpaper's identity, builds, and reports either the
 * finished APK or one error (BuildFailed around the failing step's text).
 */
class DefaultPublish
{
public:
    DefaultPublish(std::unique_ptr<Publish> publisher, const WallpaperIdentity &identity, PublishFinishedEvent onFinish,
        PublishErrorEvent onError);

    /** Builds for deviceName; true when the APK was made (the finished callback has run then). */
    bool publishApplication(const QString &deviceName);

    /**
     * The key store builds sign with: a "Resources/lumra.key" shipped in
     * the program folder when there is one, else the user's own
     * (userKeyStore()), so every copy of the program signs one user's
     * wallpapers with one key. programFolder is the program's folder.
     */
    static QString defaultKeyStore(const QString &programFolder);
    /**
     * The user's own key store: the user's data folder + "lumra/Quillora/lumra.key",
     * made and read only through real folders of the user's own.
     */
    static QString userKeyStore();
    /**
     * Makes the user's key store with keytool when there is none. It is made
     * beside its place and then linked into it, so a half-made store never
     * takes the name and an existing store is never replaced (also when two
     * builds make one at once). Its folder is reached as a PrivateFolder: a
     * link or another user's folder on the way is refused, so a new private
     * key never lands at a place someone else chose. True when this call
     * made it; raises QuilloraError naming the file and the tool's output
     * (or what is wrong with its folder) when it fails. keytool is the Java
     * runtime's of programFolder.
     */
    static bool makeUserKeyStore(const QString &programFolder);
    /**
     * Removes what key creations that were killed left beside the user's key
     * store (their partial folders); one that still runs keeps its own.
     * Start-up calls it. Returns the number of folders removed.
     */
    static int removeKeyStoreLeftovers();
    /**
     * Why store cannot be used as a key store (a folder, a pipe, a device,
     * missing), or an empty text. The user's own store (userOwn) that other
     * users may read is made readable by the user alone, and madePrivate set.
     */
    static QString checkKeyStore(const QString &store, bool userOwn, bool *madePrivate = nullptr);
    Publish &publisher() { return *m_publisher; }

private:
    void initPublishInfo();

    std::unique_ptr<Publish> m_publisher;
    WallpaperIdentity m_identity;
    PublishFinishedEvent m_onPublishFinish;
    PublishErrorEvent m_onPublishError;
    QString m_deviceName;
};
