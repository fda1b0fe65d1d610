#include "shell/imagesources.h"

#include "project/imagesource.h"
#include "util/paths.h"
#include "widgets/inputdialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

QStringList ImageFromFile::loadImages(QWidget *parent)
{
    // The first filter is active when the dialog opens; the last one holds
    // every type the image readers of the machine read (HEIC, AVIF and WebP
    // among them).
    QStringList patterns;
    for (const QString &ext : readableImageExtensions())
        patterns << QStringLiteral("*.") + ext << QStringLiteral("*.") + ext.toUpper();
    const QString filters = QStringLiteral("Android Image files (*.png *.jpg *.jpeg *.gif *.PNG *.JPG *.JPEG *.GIF);;"
                                           "PNG files (*.png *.PNG);;JPEG files (*.jpg *.jpeg *.JPG *.JPEG);;"
                                           "GIF files (*.gif *.GIF);;All image files (")
        + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    static QString lastFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // A folder that is not there would be offered as a file name to open:
    // the dialog starts in the nearest folder that is.
    QDir start(lastFolder);
    while (!start.exists() && !start.isRoot() && start.cdUp()) { }
    if (!start.exists())
        start = QDir::home();
    const QStringList files =
        QFileDialog::getOpenFileNames(parent, QStringLiteral("Add photos"), start.absolutePath(), filters);
    if (!files.isEmpty())
        lastFolder = QFileInfo(files.first()).absolutePath();
    return imageFilesOnly(files);
}

QStringList ImageFromFolder::loadImages(QWidget *parent)
{
    QString folder;
    if (!browseForFolder(parent, QStringLiteral("Add photos from folder"), QString(), folder))
        return {};
    return androidImagesOfFolder(folder, &m_backupsLeftOut);
}
