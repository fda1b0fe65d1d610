#include "project/imagesource.h"

#include "util/paths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {

const QLatin1String kBackupSuffix("_bak");

// Compares names as a person reads them: runs of digits by their value,
// the rest letter by letter with case aside. Done here rather than by the
// locale's collation, which orders numbers by value only in some locales.
int compareNaturally(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a.at(endA).isDigit())
                ++endA;
            while (endB < b.size() && b.at(endB).isDigit())
                ++endB;
            // Leading zeros aside, the longer run is the larger number.
            QStringView runA = QStringView(a).mid(i, endA - i), runB = QStringView(b).mid(j, endB - j);
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.mid(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.mid(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size() ? -1 : 1;
            if (const int order = runA.compare(runB); order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        const int order = QStringView(a).mid(i, 1).compare(QStringView(b).mid(j, 1), Qt::CaseInsensitive);
        if (order != 0)
            return order;
        ++i;
        ++j;
    }
    return (a.size() - i > 0) - (b.size() - j > 0);
}

} // namespace

bool isEditorBackup(const QString &path)
{
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    if (!base.endsWith(kBackupSuffix) || base.size() == kBackupSuffix.size())
        return false;
    // The editor writes the backup with the photo's own extension beside it.
    const QString suffix = info.suffix();
    const QString original =
        base.chopped(kBackupSuffix.size()) + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    return QFileInfo(info.dir(), original).isFile();
}

void sortByNameNaturally(QStringList &paths)
{
    std::stable_sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return compareNaturally(extractFileName(a), extractFileName(b)) < 0;
    });
}

QStringList androidImagesOfFolder(const QString &folder, int *backupsLeftOut)
{
    QStringList images;
    if (backupsLeftOut)
        *backupsLeftOut = 0;
    if (folder.isEmpty())
        return images;
    const QString base = addTrailingBackslash(folder);
    // Sorted by name first, so names that compare equal (case aside) keep one order.
    const QFileInfoList entries = QDir(base).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // Only regular files: reading a FIFO or a device would block.
        if (!entry.isFile() || !isImageFile(entry.fileName()))
            continue;
        if (isEditorBackup(entry.filePath())) {
            if (backupsLeftOut)
                ++*backupsLeftOut;
            continue;
        }
        images.append(base + entry.fileName());
    }
    sortByNameNaturally(images);
    return images;
}

QStringList imageFilesOnly(const QStringList &files)
{
    QStringList images;
    for (const QString &file : files) {
        if (isImageFile(file))
            images.append(file);
    }
    return images;
}
