#include "project/imageinfo.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/xmlhelper.h"
#include "util/error.h"
#include "util/paths.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isExistingFile(const QString &path)
{
    return QFileInfo(path).isFile();
}

// A CDATA section ends at the first "]]>", and parsers turn a carriage
// return inside it into a line feed; such paths go in as escaped text.
bool fitsCData(const QString &text)
{
    return !text.contains(QLatin1String("]]>")) && !text.contains(QLatin1Char('\r'));
}

} // namespace

void AppendPathValue(QDomElement node, const QString &path)
{
    QDomDocument doc = node.ownerDocument();
    if (fitsCData(path))
        node.appendChild(doc.createCDATASection(path));
    else
        node.appendChild(doc.createTextNode(path));
}

QStringList TImageInfoList::imagePaths() const
{
    QStringList paths;
    paths.reserve(imageCount());
    for (const TImageInfo &info : FimageInfos)
        paths.append(info.resourceImage());
    return paths;
}

bool TImageInfoList::loadFromNode(
    const TXmlHelper *xmlTool, const QDomElement &wallpaperRoot, const QString &projectRoot, QStringList *leftOut)
{
    if (!xmlTool)
        return false;
    if (wallpaperRoot.isNull())
        return true;
    for (QDomElement node = wallpaperRoot.firstChildElement(kImageInfoNode); !node.isNull();
         node = node.nextSiblingElement(kImageInfoNode)) {
        QString path = TXmlHelper::getValue(node);
        // An entry without a path stays one: the wallpaper keeps as many
        // entries as its file has, also when it is saved again.
        if (path.isEmpty()) {
            addImage(path);
            continue;
        }
        const QString stored = path;
        if (replaceFile(path, projectRoot))
            addImage(path);
        else if (leftOut)
            leftOut->append(stored);
    }
    return true;
}

bool TImageInfoList::saveToNode(TXmlHelper *xmlTool, QDomElement wallpaperRoot) const
{
    if (!xmlTool || wallpaperRoot.isNull())
        return false;
    // Checked first so that a refused list leaves the document as it was.
    for (const TImageInfo &info : FimageInfos) {
        if (!IsXmlStorableText(info.resourceImage())) {
            throw QuilloraError(
                Msg(MessageId::PhotoPathNotStorable, { QDir::toNativeSeparators(info.resourceImage()) }));
        }
    }
    for (const TImageInfo &info : FimageInfos) {
        AppendPathValue(xmlTool->AddEmptyNode(wallpaperRoot, kImageInfoNode), info.resourceImage());
    }
    return true;
}

void TImageInfoList::saveToFile(const QString &filePath) const
{
    TXmlHelper helper(filePath, xhm_write_file);
    // The list that goes into a wallpaper is read on the phone: one line,
    // no indentation, nothing but the elements.
    helper.setIndent(-1);
    CurrentXmlHelperScope current(&helper);
    saveToNode(&helper, helper.CreateRoot(QStringLiteral("wallpaper")));
    helper.Release();
}

bool TImageInfoList::replaceFile(QString &origFile, const QString &projectRoot)
{
    if (origFile.isEmpty())
        return true;
    // A relative path would otherwise be looked up in whatever the working
    // folder happens to be; "C:\..." is relative on systems without drives.
    if (QDir::isAbsolutePath(origFile) && isExistingFile(origFile))
        return true;

    const QStringList places = PlacesBesideProject(origFile, projectRoot);
    for (const QString &place : places) {
        origFile = place;
        if (isExistingFile(origFile))
            return true;
    }
    return false;
}

QStringList PlacesBesideProject(const QString &path, const QString &root)
{
    // Only real names: "." or ".." would lead out of the project's folder.
    const auto real = [](const QString &name) {
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
    };
    const QString name = ExtractFileName(path);
    if (root.isEmpty() || !real(name))
        return {};
    const QString folder = AddTrailingBackslash(root);
    QStringList places{ folder + name };
    if (real(ExtractFileName(RemoveTrailingBackslash(ExtractFilePath(path)))))
        places << folder + ParentAndFileName(path);
    return places;
}

void RewritePhotoEntries(QDomElement wallpapers, const std::function<std::optional<QString>(const QString &)> &newPath)
{
    QDomElement next;
    for (QDomElement node = wallpapers.firstChildElement(kImageInfoNode); !node.isNull(); node = next) {
        next = node.nextSiblingElement(kImageInfoNode);
        const QString stored = TXmlHelper::getValue(node);
        const std::optional<QString> path = newPath(stored);
        if (!path) {
            wallpapers.removeChild(node);
        } else if (*path != stored) {
            while (node.hasChildNodes())
                node.removeChild(node.firstChild());
            AppendPathValue(node, *path);
        }
    }
}
