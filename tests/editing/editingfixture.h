#pragma once

#include "lang/messagetable.h"
#include "testfiles.h"
#include "util/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <memory>

namespace EditingFixture {

/** A photo-like picture: every pixel differs from its neighbours. dpi 0 leaves Qt's default resolution. */
inline QImage pattern(int width, int height, int dpi = 0)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 255, (x * 5 + y * 29) & 255, (x * y + 60) & 255));
    if (dpi > 0) {
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
    }
    return image;
}

/** A picture file's pixels as RGB32, for comparing with what the operations make. */
inline QImage readImage(const QString &path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

/** Writes image to path (JPEG at quality 100), making the folder; false when it cannot. */
inline bool writePicture(const QString &path, const QImage &image)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path);
    writer.setQuality(100);
    return writer.write(image);
}

/**
 * Points the cache folder, and so the scratch folder that holds the step
 * files, into a folder of the test's own while it lives, and gives a fresh
 * photo folder per test.
 */
class Sandbox
{
public:
    Sandbox() : m_saved(qgetenv("XDG_CACHE_HOME"))
    {
        m_root = std::make_unique<QTemporaryDir>();
        QDir().mkpath(m_root->filePath(QStringLiteral("cache")));
        qputenv("XDG_CACHE_HOME", m_root->filePath(QStringLiteral("cache")).toUtf8());
    }
    ~Sandbox()
    {
        if (m_saved.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_saved);
    }
    bool isValid() const { return m_root->isValid() && getScratchFolder().startsWith(m_root->path()); }

    /** Empties the scratch folder and returns a new, empty photo folder (with a trailing separator). */
    QString freshPhotoFolder()
    {
        unblockScratchFolder();
        deleteFolderTree(getScratchFolder());
        const QString folder = m_root->filePath(QStringLiteral("photos/%1/").arg(++m_count));
        QDir().mkpath(folder);
        return folder;
    }

    /** Puts a file where the scratch folder belongs, so no step file can be written. */
    bool blockScratchFolder()
    {
        deleteFolderTree(getScratchFolder());
        const QString blocker = removeTrailingBackslash(getScratchFolder());
        QDir().mkpath(QFileInfo(blocker).absolutePath());
        QFile file(blocker);
        return file.open(QIODevice::WriteOnly);
    }
    void unblockScratchFolder() { QFile::remove(removeTrailingBackslash(getScratchFolder())); }

private:
    QByteArray m_saved;
    std::unique_ptr<QTemporaryDir> m_root;
    int m_count = 0;
};

} // namespace EditingFixture
