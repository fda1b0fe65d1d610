#pragma once

#include "project/photoframing.h"

#include <QDomElement>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class XmlHelper;

/**
 * One image of a wallpaper: the path of its file (a bare file name in a
 * build's index), possibly empty, and how the phone frames it.
 */
class ImageInfo
{
public:
    ImageInfo() = default;
    explicit ImageInfo(const QString &imagePath, const PhotoFraming &framing = {})
        : m_imagePath(imagePath), m_framing(framing)
    { }

    const QString &resourceImage() const { return m_imagePath; }
    void setResourceImage(const QString &path) { m_imagePath = path; }
    const PhotoFraming &framing() const { return m_framing; }
    void setFraming(const PhotoFraming &framing) { m_framing = framing; }

    bool operator==(const ImageInfo &other) const
    {
        return m_imagePath == other.m_imagePath && m_framing == other.m_framing;
    }
    bool operator!=(const ImageInfo &other) const { return !(*this == other); }

private:
    QString m_imagePath;
    PhotoFraming m_framing;
};

/**
 * The images of a wallpaper in wallpaper order: thumbnail order, project
 * file order and the numbering of the images in the built application.
 * A plain value: copying a list copies its entries.
 *
 * XML form: one "imageInfo" element per entry under a parent element, each
 * holding the entry's path as it stands in one CDATA section. A path that a
 * CDATA section cannot carry unchanged (one holding "]]>" or a carriage
 * return) is written as escaped text instead, which every reader takes the
 * same way. A framed photo's entry also holds an empty "framing" element
 * whose attributes are the framing (PhotoFraming::writeAttributes): it
 * adds nothing to the path, so readers that do not know it read the entry
 * as before. In a build's list (saveToFile) the framing's attributes stand
 * on the "imageInfo" element itself.
 */
class ImageInfoList
{
public:
    ImageInfoList() = default;

    /** Appends the entry at the end. */
    void addImage(const ImageInfo &imageInfo) { m_imageInfos.push_back(imageInfo); }
    void addImage(const QString &imagePath) { m_imageInfos.emplace_back(imagePath); }
    int imageCount() const { return static_cast<int>(m_imageInfos.size()); }
    /** Inserts the entry before index (imageCount() appends). */
    void insertImage(int index, const ImageInfo &imageInfo)
    {
        m_imageInfos.insert(m_imageInfos.begin() + index, imageInfo);
    }
    /** Removes the entry at index, which must be below imageCount(). */
    void removeImage(int index) { m_imageInfos.erase(m_imageInfos.begin() + index); }
    /** index must be below imageCount(). */
    const ImageInfo &getImage(int index) const { return m_imageInfos.at(static_cast<size_t>(index)); }
    ImageInfo &getImage(int index) { return m_imageInfos.at(static_cast<size_t>(index)); }
    /** The paths in list order. */
    QStringList imagePaths() const;

    bool operator==(const ImageInfoList &other) const { return m_imageInfos == other.m_imageInfos; }
    bool operator!=(const ImageInfoList &other) const { return !(*this == other); }

    /**
     * Appends the entries stored as "imageInfo" children of wallpaperRoot.
     * Each stored path goes through replaceFile with projectRoot (the
     * project file's folder); images found nowhere (or only as folders,
     * devices and other files that are no photo) are left out, their
     * stored paths appended to leftOut when given; an entry without a path
     * is kept as an entry with an empty path. A null wallpaperRoot adds
     * nothing. An entry's framing that cannot be used as stored is
     * corrected, with a line naming it appended to corrected when given;
     * an entry without one is a centred photo that fills the screen.
     * Returns false only without a helper.
     */
    bool loadFromNode(const XmlHelper *xmlTool, const QDomElement &wallpaperRoot, const QString &projectRoot,
        QStringList *leftOut = nullptr, QStringList *corrected = nullptr);

    /**
     * Writes every entry as an "imageInfo" child of wallpaperRoot. Returns
     * false without a helper or node. Raises QuilloraError for a path that
     * no XML document can hold (control characters), before adding anything.
     */
    bool saveToNode(XmlHelper *xmlTool, QDomElement wallpaperRoot) const;

    /**
     * Writes the list as a file of its own: the document element
     * "wallpaper", with rootAttributes on it, holding the entries, each
     * with its framing as attributes. The file is replaced only when the
     * whole document was written; failures raise QuilloraError.
     */
    void saveToFile(const QString &filePath, const QList<QPair<QString, QString>> &rootAttributes = {}) const;

    /**
     * Finds an image that has moved since its path was stored. Looks, in
     * this order, at origFile itself (only when it is an absolute path, so
     * a relative one never depends on the working folder), beside the
     * project file by file name, and beside the project file in a folder
     * named like the one that held it ("summer/a.jpg" for
     * "C:\photos\summer\a.jpg"). Both "/" and "\" separate folders in
     * origFile. Returns true and sets origFile to the file found; an empty
     * origFile is returned unchanged as found. When nothing is found, the
     * result is false and origFile holds the last place tried.
     */
    static bool replaceFile(QString &origFile, const QString &projectRoot);

private:
    std::vector<ImageInfo> m_imageInfos;
};

/** The project file's element that holds the photo entries, and each entry's. */
inline const QString kWallpapersNode = QStringLiteral("wallpapers");
inline const QString kImageInfoNode = QStringLiteral("imageInfo");

/**
 * Appends path to node as the value of an "imageInfo" element: a CDATA
 * section, or escaped text when a CDATA section cannot carry it unchanged.
 */
void appendPathValue(QDomElement node, const QString &path);

/**
 * The places beside a project in folder root where a photo stored as path
 * may lie, in the order they are tried: its file name in root, then its
 * folder's name and file name in root ("summer/a.jpg"). A name "." or ".."
 * is never taken, so no place leads out of root. None when root is empty.
 */
QStringList placesBesideProject(const QString &path, const QString &root);

/**
 * Rewrites every photo entry under wallpapers (the project's "wallpapers"
 * element): newPath gets the stored path and gives the path to store, the
 * same path to leave the entry as it is, or nothing to remove the entry.
 * A rewritten entry keeps its other elements (its framing).
 */
void rewritePhotoEntries(QDomElement wallpapers, const std::function<std::optional<QString>(const QString &)> &newPath);
