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

// The path of an entry: its text and CDATA sections only, so that the
// framing element beside them is no part of it.
QString entryPath(const QDomElement &node)
{
    QString value;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isCDATASection() || child.isText())
            value += child.nodeValue();
        else if (child.isElement() && child.nodeName() != kFramingNode)
            value += child.toElement().text();
    }
    return value;
}

} // namespace

void appendPathValue(QDomElement node, const QString &path)
{
    QDomDocument doc = node.ownerDocument();
    if (fitsCData(path))
        node.appendChild(doc.createCDATASection(path));
    else
        node.appendChild(doc.createTextNode(path));
}

QStringList ImageInfoList::imagePaths() const
{
    QStringList paths;
    paths.reserve(imageCount());
    for (const ImageInfo &info : m_imageInfos)
        paths.append(info.resourceImage());
    return paths;
}

bool ImageInfoList::loadFromNode(const XmlHelper *xmlTool, const QDomElement &wallpaperRoot, const QString &projectRoot,
    QStringList *leftOut, QStringList *corrected)
{
    if (!xmlTool)
        return false;
    if (wallpaperRoot.isNull())
        return true;
    // An external entity is never fetched: an entry that names one reads
    // as empty, which would pass without a word.
    QString externalEntity;
    const QDomNamedNodeMap entities = wallpaperRoot.ownerDocument().doctype().entities();
    for (int i = 0; i < entities.count() && externalEntity.isEmpty(); ++i) {
        const QDomEntity entity = entities.item(i).toEntity();
        if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
            externalEntity = entity.nodeName();
    }
    int number = 0;
    for (QDomElement node = wallpaperRoot.firstChildElement(kImageInfoNode); !node.isNull();
         node = node.nextSiblingElement(kImageInfoNode)) {
        ++number;
        QString entity = externalEntity;
        for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.isEntityReference())
                entity = child.nodeName();
        }
        QString path = entryPath(node);
        if (path.isEmpty() && !entity.isEmpty())
            throw QuilloraError(msg(MessageId::PhotoEntryIsEntity, { number, entity }));
        // An entry without a path stays one: the wallpaper keeps as many
        // entries as its file has, also when it is saved again.
        if (path.isEmpty()) {
            addImage(path);
            continue;
        }
        const QString stored = path;
        if (replaceFile(path, projectRoot)) {
            // Only the entries kept are checked: a photo left out is named
            // once, as left out.
            const QDomElement framing = node.firstChildElement(kFramingNode);
            addImage(ImageInfo(path,
                PhotoFraming::fromAttributes(framing, QDir::toNativeSeparators(extractFileName(path)), corrected)));
        } else if (leftOut) {
            leftOut->append(stored);
        }
    }
    return true;
}

bool ImageInfoList::saveToNode(XmlHelper *xmlTool, QDomElement wallpaperRoot) const
{
    if (!xmlTool || wallpaperRoot.isNull())
        return false;
    // Checked first so that a refused list leaves the document as it was.
    for (const ImageInfo &info : m_imageInfos) {
        if (!isXmlStorableText(info.resourceImage())) {
            throw QuilloraError(
                msg(MessageId::PhotoPathNotStorable, { QDir::toNativeSeparators(info.resourceImage()) }));
        }
    }
    for (const ImageInfo &info : m_imageInfos) {
        QDomElement entry = xmlTool->addEmptyNode(wallpaperRoot, kImageInfoNode);
        appendPathValue(entry, info.resourceImage());
        if (!info.framing().isDefault())
            info.framing().writeAttributes(xmlTool->addEmptyNode(entry, kFramingNode));
    }
    return true;
}

void ImageInfoList::saveToFile(const QString &filePath, const QList<QPair<QString, QString>> &rootAttributes) const
{
    XmlHelper helper(filePath, XmlWriteFile);
    // The list that goes into a wallpaper is read on the phone: one line,
    // no indentation, nothing but the elements, the framing as attributes
    // of each entry.
    helper.setIndent(-1);
    QDomElement root = helper.createRoot(QStringLiteral("wallpaper"));
    for (const auto &[name, value] : rootAttributes)
        root.setAttribute(name, value);
    for (const ImageInfo &info : m_imageInfos) {
        if (!isXmlStorableText(info.resourceImage())) {
            throw QuilloraError(
                msg(MessageId::PhotoPathNotStorable, { QDir::toNativeSeparators(info.resourceImage()) }));
        }
    }
    for (const ImageInfo &info : m_imageInfos) {
        QDomElement entry = helper.addEmptyNode(root, kImageInfoNode);
        info.framing().writeAttributes(entry, FramingAttributes::PhoneList);
        appendPathValue(entry, info.resourceImage());
    }
    helper.release();
}

bool ImageInfoList::replaceFile(QString &origFile, const QString &projectRoot)
{
    if (origFile.isEmpty())
        return true;
    // A relative path would otherwise be looked up in whatever the working
    // folder happens to be; "C:\..." is relative on systems without drives.
    if (QDir::isAbsolutePath(origFile) && isExistingFile(origFile))
        return true;

    const QStringList places = placesBesideProject(origFile, projectRoot);
    for (const QString &place : places) {
        origFile = place;
        if (isExistingFile(origFile))
            return true;
    }
    return false;
}

QStringList placesBesideProject(const QString &path, const QString &root)
{
    // Only real names: "." or ".." would lead out of the project's folder.
    const auto real = [](const QString &name) {
        return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..");
    };
    const QString name = extractFileName(path);
    if (root.isEmpty() || !real(name))
        return {};
    const QString folder = addTrailingBackslash(root);
    QStringList places{ folder + name };
    if (real(extractFileName(removeTrailingBackslash(extractFilePath(path)))))
        places << folder + parentAndFileName(path);
    return places;
}

void rewritePhotoEntries(QDomElement wallpapers, const std::function<std::optional<QString>(const QString &)> &newPath)
{
    QDomElement next;
    for (QDomElement node = wallpapers.firstChildElement(kImageInfoNode); !node.isNull(); node = next) {
        next = node.nextSiblingElement(kImageInfoNode);
        const QString stored = entryPath(node);
        const std::optional<QString> path = newPath(stored);
        if (!path) {
            wallpapers.removeChild(node);
        } else if (*path != stored) {
            // The path goes; the framing stays, after the new path.
            QDomNode following;
            for (QDomNode child = node.firstChild(); !child.isNull(); child = following) {
                following = child.nextSibling();
                if (!(child.isElement() && child.nodeName() == kFramingNode))
                    node.removeChild(child);
            }
            appendPathValue(node, *path);
            const QDomElement framing = node.firstChildElement(kFramingNode);
            if (!framing.isNull())
                node.appendChild(node.removeChild(framing));
        }
    }
}
