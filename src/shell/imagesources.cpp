#include "shell/imagesources.h"

#include "project/imagesource.h"
#include "widgets/inputdialogs.h"

#include <QFileDialog>
#include <QStandardPaths>

QStringList TImageFromFile::LoadImages(QWidget *parent)
{
    // The first filter is active when the dialog opens; further formats the
    // program reads can be typed in by name.
    const QString filters = QStringLiteral("Android Image files (*.png *.jpg *.jpeg *.gif *.PNG *.JPG *.JPEG *.GIF);;"
                                           "PNG files (*.png *.PNG);;JPEG files (*.jpg *.jpeg *.JPG *.JPEG);;"
                                           "GIF files (*.gif *.GIF);;All image files (*.png *.jpg *.jpeg *.jpe *.gif "
                                           "*.tif *.tiff *.bmp *.ico *.pcx *.dib)");
    static QString lastFolder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QStringList files = QFileDialog::getOpenFileNames(parent, QStringLiteral("Add photos"), lastFolder, filters);
    if (!files.isEmpty())
        lastFolder = QFileInfo(files.first()).absolutePath();
    return ImageFilesOnly(files);
}

QStringList TImageFromFolder::LoadImages(QWidget *parent)
{
    QString folder;
    if (!BrowseForFolder(parent, QStringLiteral("Add photos from folder"), QString(), folder))
        return {};
    return AndroidImagesOfFolder(folder, &m_backupsLeftOut);
}
