#pragma once

#include "apk/publish.h"

#include <functional>
#include <memory>

/** Called after a successful build with the APK and the device label it was built for. */
using TPublishFinshedEvent = std::function<void(const QString &packageFile, const QString &deviceName)>;
/** Shows the text of a failed build to the user (one error box, or a line on a console). */
using TPublishErrorEvent = std::function<void(const QString &text)>;

/**
 * Runs one build with the default key store and the wallpaper's identity
 * from UserConfig: fills the parameters, builds, and reports either the
 * finished APK or one error (message 103 around the failing step's text).
 */
class TDefaultPublish
{
public:
    TDefaultPublish(std::unique_ptr<TPublish> publisher, TPublishFinshedEvent onFinish, TPublishErrorEvent onError);

    /** Builds for deviceName; true when the APK was made (the finished callback has run then). */
    bool publishApplication(const QString &deviceName);

    /** The key store that comes with the program. */
    static QString defaultKeyStore();
    TPublish &publisher() { return *Fpublisher; }

private:
    void initPublishInfo();

    std::unique_ptr<TPublish> Fpublisher;
    TPublishFinshedEvent FOnPublishFinish;
    TPublishErrorEvent FOnPublishError;
    QString FdeviceName;
};
