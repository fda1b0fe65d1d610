#include "project/imagesource.h"

#include "util/paths.h"

#include <QDir>

QStringList AndroidImagesOfFolder(const QString &folder)
{
    QStringList images;
    if (folder.isEmpty())
        return images;
    const QString base = AddTrailingBackslash(folder);
    const QStringList names = QDir(base).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : names) {
        if (IsAndroidImageFile(name))
            images.append(base + name);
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
