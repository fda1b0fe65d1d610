#include "project/projectfile.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpaper.h"
#include "project/xmlhelper.h"
#include "util/error.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace {

const QString kProjectNode = QStringLiteral("project");
const QString kConfigNode = QStringLiteral("config");

// The "config" element's values, in file order: each is declared here once,
// and reading and writing both walk this table, then the phone's settings
// (phonesettings.h). A number that is absent or not a decimal integer reads
// as its fallback.
struct ProjectField
{
    const char *node;
    QString WallpaperIdentity::*text;
    int WallpaperIdentity::*number;
    int fallback;
};

const ProjectField kProjectFields[] = {
    { "ApplicationName", &WallpaperIdentity::label, nullptr, 0 },
    { "VersionCode", nullptr, &WallpaperIdentity::versionCode, 1 },
    { "VersionName", &WallpaperIdentity::versionName, nullptr, 0 },
    { "packageName", &WallpaperIdentity::packageName, nullptr, 0 },
    { "PackagePrefix", &WallpaperIdentity::packagePrefix, nullptr, 0 },
    { "ApplicationIcon", &WallpaperIdentity::icon, nullptr, 0 },
    { "applicationType", nullptr, &WallpaperIdentity::type, 0 },
    { "keyStorePath", &WallpaperIdentity::keyStorePath, nullptr, 0 },
    { "newKeyStorePath", &WallpaperIdentity::newKeyStorePath, nullptr, 0 },
    { "apkPath", &WallpaperIdentity::apkPath, nullptr, 0 },
    { "admobPublishId", &WallpaperIdentity::admobPublishId, nullptr, 0 },
    // Proposals are off unless the file turns them on: the detector does
    // not yet find faces reliably enough to move photos by default.
    { "proposeFraming", nullptr, &WallpaperIdentity::proposeFraming, 0 },
};

QString fileText(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

int integerOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

QString fieldText(const ProjectField &field, const WallpaperIdentity &identity)
{
    return field.text ? identity.*field.text : QString::number(identity.*field.number);
}

void readField(const ProjectField &field, const QString &text, WallpaperIdentity &identity)
{
    if (field.text)
        identity.*field.text = text;
    else
        identity.*field.number = integerOr(text, field.fallback);
}

/**
 * A phone setting as stored: absent or empty gives its default (older files
 * hold none, and load unchanged); a value the phone does not offer would
 * show no choice on its settings screen, so its default takes its place and
 * it is named as corrected.
 */
void readPhoneSetting(
    const PhoneSetting &setting, const QString &text, PhoneSettingValues &values, QStringList *corrected)
{
    const QString trimmed = text.trimmed();
    values.setValue(setting, setting.defaultValue);
    if (trimmed.isEmpty())
        return;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (ok && setting.allows(value)) {
        values.setValue(setting, value);
    } else if (corrected) {
        *corrected << msg(MessageId::PhoneSettingReset,
            { setting.projectNode(), trimmed.left(40), QString::number(setting.defaultValue) });
    }
}

/**
 * The version code as written: absent or empty gives 1; anything else must
 * be a decimal whole number that fits the 32 bits Android keeps it in.
 * "2147483648", "abc", "0x10" or "1e3" would otherwise become 1 without a
 * word and build a wallpaper that no phone takes as the update it is.
 */
void readVersionCode(const QString &text, const QString &path, WallpaperIdentity &identity)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        identity.versionCode = 1;
        return;
    }
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    bool ok = decimal.match(trimmed).hasMatch();
    const qint64 value = ok ? trimmed.toLongLong(&ok, 10) : 0;
    if (!ok || value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max()) {
        throw QuilloraError(msg(MessageId::VersionCodeNotANumber,
            { fileText(path), trimmed.left(40), std::numeric_limits<qint32>::min(),
                std::numeric_limits<qint32>::max() }));
    }
    identity.versionCode = int(value);
}

} // namespace

void writeProjectFile(const QString &path, const WallpaperIdentity &identity, const ImageInfoList &images,
    const PhoneSettingTable &phoneSettings)
{
    // A value the XML file cannot hold would make the whole file unreadable.
    for (const ProjectField &field : kProjectFields) {
        if (!isXmlStorableText(fieldText(field, identity))) {
            throw QuilloraError(
                msg(MessageId::ProjectValueNotStorable, { fileText(path), QString::fromLatin1(field.node) }));
        }
    }

    XmlHelper helper(path, XmlWriteFile);
    helper.createRoot(kProjectNode);
    const QDomElement configNode = helper.addEmptyNodeToRoot(kConfigNode);
    for (const ProjectField &field : kProjectFields)
        helper.addNodeWithValue(configNode, QString::fromLatin1(field.node), fieldText(field, identity));
    for (const PhoneSetting &setting : phoneSettings)
        helper.addNodeWithValue(configNode, setting.projectNode(), QString::number(identity.phone.value(setting)));
    try {
        images.saveToNode(&helper, helper.addEmptyNodeToRoot(kWallpapersNode));
    } catch (const QuilloraError &error) {
        throw QuilloraError(msg(MessageId::ProjectNotSaved, { fileText(path), error.message() }));
    }
    helper.release();
}

ImageInfoList readProjectFile(const QString &path, WallpaperIdentity &identity, QStringList *leftOut,
    QStringList *corrected, const PhoneSettingTable &phoneSettings)
{
    XmlHelper helper(path, XmlReadFile);

    const QDomElement configNode = helper.rootNode().firstChildElement(kConfigNode);
    if (configNode.isNull()) {
        throw QuilloraError(msg(MessageId::NotAProject, { fileText(path) }));
    }
    WallpaperIdentity read;
    QStringList fixes;
    for (const ProjectField &field : kProjectFields) {
        const QString text = XmlHelper::getValueOfChild(configNode, QString::fromLatin1(field.node));
        if (field.number == &WallpaperIdentity::versionCode)
            readVersionCode(text, path, read);
        else
            readField(field, text, read);
    }
    for (const PhoneSetting &setting : phoneSettings) {
        readPhoneSetting(setting, XmlHelper::getValueOfChild(configNode, setting.projectNode()), read.phone, &fixes);
    }

    ImageInfoList images;
    images.loadFromNode(
        &helper, helper.getChildOfRoot(kWallpapersNode, 0), QFileInfo(path).absolutePath(), leftOut, &fixes);
    helper.release();

    // Everything is read: only now does the wallpaper change.
    identity = read;
    if (corrected)
        *corrected << fixes;
    return images;
}

QStringList leftOutPhotoLines(const QStringList &leftOut)
{
    QStringList lines;
    for (const QString &path : leftOut) {
        // A relative path names nothing in particular: it was looked for
        // beside the project, never in the working folder.
        const QFileInfo info(path);
        const QString shown = QDir::toNativeSeparators(path);
        const bool notAFile = QDir::isAbsolutePath(path) && info.exists() && !info.isFile();
        lines << (notAFile ? msg(MessageId::NotAPhotoFile, { shown }) : shown);
    }
    return lines;
}
