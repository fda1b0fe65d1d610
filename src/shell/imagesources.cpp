#include "shell/imagesources.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/imagesource.h"
#include "util/paths.h"
#include "widgets/inputdialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

QStringList photoFileFilters()
{
    // Every kind of photoFileFilters' first entry comes from the one list of
    // kinds the photo readers take, so a kind the machine reads (HEIC, AVIF,
    // WebP) is never hidden behind a later entry. Patterns go in both cases:
    // the dialog's filters tell case apart where the file system does.
    const QStringList readable = readableImageExtensions();
    const auto patterns = [](const QStringList &extensions) {
        QStringList list;
        for (const QString &ext : extensions)
            list << QStringLiteral("*.") + ext;
        for (const QString &ext : extensions)
            list << QStringLiteral("*.") + ext.toUpper();
        return list.join(QLatin1Char(' '));
    };
    QStringList filters{ msg(MessageId::PhotoFilterEveryKind, { patterns(readable) }) };
    // Then the common kinds one by one, those the machine reads.
    const struct
    {
        const char *name;
        QStringList extensions;
    } kinds[] = {
        { "JPEG", { QStringLiteral("jpg"), QStringLiteral("jpeg") } },
        { "HEIC", { QStringLiteral("heic"), QStringLiteral("heif") } },
        { "PNG", { QStringLiteral("png") } },
        { "WebP", { QStringLiteral("webp") } },
        { "AVIF", { QStringLiteral("avif") } },
        { "GIF", { QStringLiteral("gif") } },
    };
    for (const auto &kind : kinds) {
        QStringList read;
        for (const QString &ext : kind.extensions)
            if (readable.contains(ext))
                read << ext;
        if (!read.isEmpty())
            filters << msg(MessageId::PhotoFilterOneKind, { QLatin1String(kind.name), patterns(read) });
    }
    return filters;
}

QStringList ImageFromFile::loadImages(QWidget *parent)
{
    const QString filters = photoFileFilters().join(QStringLiteral(";;"));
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
