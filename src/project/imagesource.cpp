#include "project/imagesource.h"

#include "util/paths.h"

#include <QDir>
#include <QFileInfo>

QStringList AndroidImagesOfFolder(const QString &folder)
{
    QStringList images;
    if (folder.isEmpty())
        return images;
    const QString base = AddTrailingBackslash(folder);
    const QFileInfoList entries = QDir(base).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // Only regular files: reading a FIFO or a device would block.
        if (entry.isFile() && IsAndroidImageFile(entry.fileName()))
            images.append(base + entry.fileName());
    }
    return images;
}

QStringList ImageFilesOnly(const QStringList &files)
{
    QStringList images;
    for (const QString &file : files) {
        if (IsImageFile(file))
            images.append(file);
    }
    return images;
}
