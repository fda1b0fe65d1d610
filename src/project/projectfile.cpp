#include "project/projectfile.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/userconfig.h"
#include "project/xmlhelper.h"
#include "util/error.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kProjectNode = QStringLiteral("project");
const QString kConfigNode = QStringLiteral("config");

// The values of a "config" element, in file order.
struct ProjectValues
{
    QString ApplicationName;
    int VersionCode = 1;
    QString VersionName;
    QString packageName;
    QString PackagePrefix;
    QString applicationIcon;
    int applicationType = 0;
    QString keyStorePath;
    QString newKeyStorePath;
    QString apkPath;
    QString admobPublishId;
};

int integerOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

QString fileText(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

void WriteProjectFile(const QString &path, const TUser &config, const TImageInfoList &images)
{
    const QList<std::pair<QString, QString>> values{
        { QStringLiteral("ApplicationName"), config.ApplicationName() },
        { QStringLiteral("VersionCode"), QString::number(config.VersionCode()) },
        { QStringLiteral("VersionName"), config.VersionName() },
        { QStringLiteral("packageName"), config.packageName() },
        { QStringLiteral("PackagePrefix"), config.PackagePrefix() },
        { QStringLiteral("ApplicationIcon"), config.applicationIcon() },
        { QStringLiteral("applicationType"), QString::number(config.applicationType()) },
        { QStringLiteral("keyStorePath"), config.keyStorePath() },
        { QStringLiteral("newKeyStorePath"), config.newKeyStorePath() },
        { QStringLiteral("apkPath"), config.apkPath() },
        { QStringLiteral("admobPublishId"), config.admobPublishId() },
    };
    // A value the XML file cannot hold would make the whole file unreadable.
    for (const auto &[name, value] : values) {
        if (!IsXmlStorableText(value)) {
            throw QuilloraError(Msg(MessageId::ProjectValueNotStorable, { fileText(path), name }));
        }
    }

    TXmlHelper helper(path, xhm_write_file);
    CurrentXmlHelperScope current(&helper);
    helper.CreateRoot(kProjectNode);
    const QDomElement configNode = helper.AddEmptyNodeToRoot(kConfigNode);
    for (const auto &[name, value] : values)
        helper.AddNodeWithValue(configNode, name, value);
    try {
        images.saveToNode(&helper, helper.AddEmptyNodeToRoot(kWallpapersNode));
    } catch (const QuilloraError &error) {
        throw QuilloraError(
            QStringLiteral("The wallpaper could not be saved to \"%1\": %2").arg(fileText(path), error.message()));
    }
    helper.Release();
}

TImageInfoList ReadProjectFile(const QString &path, TUser &config, QStringList *leftOut)
{
    TXmlHelper helper(path, xhm_read_file);
    CurrentXmlHelperScope current(&helper);

    const QDomElement configNode = helper.RootNode().firstChildElement(kConfigNode);
    if (configNode.isNull()) {
        throw QuilloraError(Msg(MessageId::NotAProject, { fileText(path) }));
    }
    const auto text = [&configNode](const char *name) {
        return TXmlHelper::getValueOfChild(configNode, QString::fromLatin1(name));
    };
    ProjectValues values;
    values.ApplicationName = text("ApplicationName");
    values.VersionCode = integerOr(text("VersionCode"), 1);
    values.VersionName = text("VersionName");
    values.packageName = text("packageName");
    values.PackagePrefix = text("PackagePrefix");
    values.applicationIcon = text("ApplicationIcon");
    values.applicationType = integerOr(text("applicationType"), 0);
    values.keyStorePath = text("keyStorePath");
    values.newKeyStorePath = text("newKeyStorePath");
    values.apkPath = text("apkPath");
    values.admobPublishId = text("admobPublishId");

    TImageInfoList images;
    images.loadFromNode(&helper, helper.getChildOfRoot(kWallpapersNode, 0), QFileInfo(path).absolutePath(), leftOut);
    helper.Release();

    // Everything is read: only now does the wallpaper change.
    config.setApplicationName(values.ApplicationName);
    config.setVersionCode(values.VersionCode);
    config.setVersionName(values.VersionName);
    config.setPackageName(values.packageName);
    config.setPackagePrefix(values.PackagePrefix);
    config.setApplicationIcon(values.applicationIcon);
    config.setApplicationType(values.applicationType);
    config.setKeyStorePath(values.keyStorePath);
    config.setNewKeyStorePath(values.newKeyStorePath);
    config.setApkPath(values.apkPath);
    config.setAdmobPublishId(values.admobPublishId);
    return images;
}

QStringList LeftOutPhotoLines(const QStringList &leftOut)
{
    QStringList lines;
    for (const QString &path : leftOut) {
        // A relative path names nothing in particular: it was looked for
        // beside the project, never in the working folder.
        const QFileInfo info(path);
        const QString shown = QDir::toNativeSeparators(path);
        const bool notAFile = QDir::isAbsolutePath(path) && info.exists() && !info.isFile();
        lines << (notAFile ? Msg(MessageId::NotAPhotoFile, { shown }) : shown);
    }
    return lines;
}
