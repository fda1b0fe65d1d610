#include "shell/packagecommands.h"

#include "apk/apkoutput.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/projectfile.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "project/wallpaperpackage.h"
#include "shell/listcommands.h"
#include "shell/listhistory.h"
#include "shell/startup.h"
#include "shell/wallpaperdetailsdialog.h"
#include "util/error.h"
#include "util/paths.h"
#include "util/scratch.h"
#include "widgets/inputdialogs.h"
#include "widgets/messagebox.h"
#include "widgets/progressdialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QUndoStack>

namespace {

QString dialogFolder(const QString &lastFile, const QString &fallback)
{
    return lastFile.isEmpty() ? fallback : extractFilePath(lastFile);
}

// Where the project dialogs open the first time: the user's documents, or
// the home folder when there are none. A folder that is not there would
// open the dialog wherever the program happened to start.
QString projectsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

PackageCommands::PackageCommands(QWidget *window, Wallpaper *wallpaper, ListCommands *list,
    const QString &programFolder, User *settings, ProgressReporter &progress,
    std::function<QString(const char *command)> caption)
    : QObject(window)
    , m_window(window)
    , m_wallpaper(wallpaper)
    , m_list(list)
    , m_programFolder(programFolder)
    , m_settings(settings)
    , m_progress(progress)
    , m_caption(std::move(caption))
{
    // Undoing back to what was saved leaves nothing unsaved.
    connect(m_list->history()->stack(), &QUndoStack::cleanChanged, this, &PackageCommands::updateModified);
}

void PackageCommands::updateModified()
{
    m_wallpaper->setModified(m_identityChanged || !m_list->history()->isClean());
    Q_EMIT changed();
}

void PackageCommands::markSaved(bool forgetHistory)
{
    m_identityChanged = false;
    if (forgetHistory)
        m_list->history()->clear();
    else
        m_list->history()->setClean();
    updateModified();
    if (forgetHistory)
        Q_EMIT replaced();
}

void PackageCommands::applyPackageDefaults()
{
    try {
        ::applyPackageDefaults(*m_settings);
    } catch (const QuilloraError &error) {
        MessageBox::error(m_window, error.message());
    }
}

bool PackageCommands::askToSaveChanges(int messageIndex)
{
    if (!m_wallpaper->isModified())
        return true;
    // The wallpaper is named as the caption names it.
    switch (MessageBox::saveChanges(m_window, msg(messageIndex, { m_wallpaper->identity().label }))) {
    case QMessageBox::Save:
        // A save that was cancelled or failed leaves the changes unsaved:
        // then the command stops rather than lose the work.
        saveProject();
        return !m_wallpaper->isModified();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void PackageCommands::newWallpaper()
{
    if (!askToSaveChanges(MessageId::SaveChanges))
        return;
    const QString name =
        inputString(m_window, msg(MessageId::WallpaperNameTerm), m_wallpaper->identity().label, TextInput, false);
    if (name.isEmpty())
        return;
    applyPackageDefaults();
    Q_EMIT statusText(QString());
    m_wallpaper->reset(m_settings->newWallpaperIdentity(name), {}, QString());
    markSaved(true);
}

void PackageCommands::renameWallpaper()
{
    const QString name =
        inputString(m_window, msg(MessageId::WallpaperNameTerm), m_wallpaper->identity().label, TextInput, false);
    if (name.isEmpty())
        return;
    m_wallpaper->setLabel(name);
    m_identityChanged = true;
    updateModified();
}

void PackageCommands::editDetails()
{
    if (!m_wallpaper->isOpen())
        return;
    WallpaperDetailsDialog dialog(m_wallpaper->identity(), m_window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    WallpaperIdentity identity = m_wallpaper->identity();
    if (!dialog.apply(identity))
        return;
    m_wallpaper->setIdentity(identity);
    m_identityChanged = true;
    updateModified();
}

bool PackageCommands::writeProject(const QString &path)
{
    try {
        writeProjectFile(path, m_wallpaper->identity(), m_wallpaper->photos());
        rememberRecent(path);
        return true;
    } catch (const QuilloraError &error) {
        MessageBox::error(m_window, error.message());
        return false;
    }
}

bool PackageCommands::readProject(const QString &path)
{
    WallpaperIdentity identity;
    QStringList leftOut;
    QStringList corrected;
    ImageInfoList photos;
    try {
        photos = readProjectFile(path, identity, &leftOut, &corrected);
    } catch (const QuilloraError &error) {
        MessageBox::error(m_window, error.message());
        return false;
    }
    // The list shows the new wallpaper's photos as they are read.
    m_wallpaper->reset(identity, {}, path);
    m_list->loadImages(photos);
    markSaved(true); // the loaded list is where its history starts
    rememberRecent(path);
    // One notice names every photo that was left out, before a save
    // removes them from the file for good.
    if (!leftOut.isEmpty()) {
        MessageBox::information(
            m_window, msg(MessageId::PhotosLeftOut, { leftOutPhotoLines(leftOut).join(QLatin1Char('\n')) }));
    }
    // Values that were corrected are named once too; the wallpaper holds
    // the corrected ones, which a save writes.
    if (!corrected.isEmpty())
        MessageBox::information(m_window, msg(MessageId::ValuesCorrected, { corrected.join(QLatin1Char('\n')) }));
    return true;
}

bool PackageCommands::askAndSave()
{
    QFileDialog dialog(m_window, m_caption("actSaveProject"),
        dialogFolder(m_settings->saveProjectFile(), projectsFolder()), msg(MessageId::XmlFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(fileNameWithoutExt(m_wallpaper->identity().label));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().first();
    m_settings->setSaveProjectFile(path);
    if (QFileInfo::exists(path) && !MessageBox::question(m_window, msg(MessageId::ReplaceProjectFile, { path })))
        return false;
    if (!writeProject(path))
        return false;
    // From now on Save writes to this file without asking.
    m_wallpaper->setFilePath(path);
    return true;
}

void PackageCommands::saveProject()
{
    const QString path = m_wallpaper->filePath();
    if (path.isEmpty() ? askAndSave() : writeProject(path))
        markSaved(false);
}

void PackageCommands::saveProjectAs()
{
    if (askAndSave())
        markSaved(false);
}

void PackageCommands::loadProject()
{
    if (!askToSaveChanges(MessageId::SaveBeforeLoading))
        return;
    const QString path = QFileDialog::getOpenFileName(m_window, m_caption("actLoadProject"),
        dialogFolder(m_settings->loadProjectFile(), projectsFolder()), msg(MessageId::XmlFileFilter));
    // A cancelled dialog leaves the wallpaper as it was, unsaved changes
    // included; an unreadable file is reported and changes nothing.
    if (path.isEmpty())
        return;
    m_settings->setLoadProjectFile(path);
    readProject(path);
}

void PackageCommands::exportProject()
{
    // Nothing to export while no wallpaper is open.
    if (!m_wallpaper->isOpen())
        return;
    const QString proposedFrom =
        m_wallpaper->filePath().isEmpty() ? m_wallpaper->identity().label : m_wallpaper->filePath();
    QFileDialog dialog(m_window, m_caption("actExportProject"), dialogFolder(m_settings->savePackageFile(), QString()),
        msg(MessageId::PackageFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pwp"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(fileNameWithoutExt(proposedFrom));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    m_settings->setSavePackageFile(path);
    exportPackage(path);
}

bool PackageCommands::exportPackage(const QString &packagePath)
{
    if (!m_wallpaper->isOpen())
        return false;
    // The one output check, before anything is asked or written: a package
    // never replaces the project file, a photo or the signing key.
    const QString refusal = ApkOutput::checkTarget(
        packagePath, QStringList{ m_wallpaper->filePath() } + m_wallpaper->photos().imagePaths(), m_programFolder);
    if (!refusal.isEmpty()) {
        MessageBox::error(m_window, refusal);
        return false;
    }
    const QString projectName =
        packageProjectFilePath(packagePath, m_wallpaper->filePath(), m_wallpaper->identity().label);
    if (QFileInfo::exists(packagePath)
        && !MessageBox::question(m_window, msg(MessageId::ReplacePackage, { projectName })))
        return false;
    // The package's project file is written in a folder of the export's own
    // and goes with it: no file beside the package is ever written or
    // replaced, and an existing package is replaced only once the new one
    // is complete.
    ScratchArea area(QStringLiteral("export"));
    if (!area.isValid()) {
        MessageBox::error(m_window, area.errorString());
        return false;
    }
    const QString projectFile = area.path() + extractFileName(projectName);
    if (!writeProject(projectFile))
        return false;
    m_progress.open(m_window);
    const QString caption = m_caption("actExportProject");
    m_progress.show(caption, extractFileName(packagePath), 0, 0);
    try {
        exportWallpaperPackage(
            packagePath, projectFile, m_wallpaper->photos(), [this, packagePath, caption](qint64 done, qint64 total) {
                if (total > 0)
                    m_progress.show(caption, extractFileName(packagePath), int(done * 100 / total), 100);
            });
    } catch (const QuilloraError &error) {
        m_progress.close();
        MessageBox::error(m_window, error.message());
        return false;
    }
    m_progress.close();
    MessageBox::information(m_window, msg(MessageId::PackageExported, { packagePath }));
    return true;
}

void PackageCommands::importProject()
{
    if (!askToSaveChanges(MessageId::SaveBeforeLoading))
        return;
    const QString path = QFileDialog::getOpenFileName(m_window, m_caption("actImportProject"),
        dialogFolder(m_settings->loadPackageFile(), QString()), msg(MessageId::PackageFileFilter));
    if (path.isEmpty())
        return;
    m_settings->setLoadPackageFile(path);
    importPackage(path);
}

bool PackageCommands::importPackage(const QString &packagePath)
{
    // A folder named after the package beside it; where that cannot be
    // written, the user picks one.
    QString target = defaultImportFolder(packagePath);
    if (!QFileInfo(extractFilePath(packagePath)).isWritable()) {
        QString chosen;
        if (!browseForFolder(m_window, msg(MessageId::UnpackInto), QString(), chosen))
            return false;
        target = addTrailingBackslash(chosen) + fileNameWithoutExt(packagePath);
    }
    QString project;
    QStringList leftOut;
    try {
        project = importWallpaperPackage(packagePath, target, &leftOut);
    } catch (const QuilloraError &error) {
        MessageBox::error(m_window, error.message());
        return false;
    }
    m_settings->setLoadProjectFile(project);
    if (!readProject(project))
        return false;
    if (!leftOut.isEmpty()) {
        QStringList names;
        for (const QString &named : leftOut)
            names << QDir::toNativeSeparators(named);
        MessageBox::information(m_window, msg(MessageId::PackagePhotosLeftOut, { names.join(QLatin1Char('\n')) }));
    }
    // The status bar's next text replaces it; the log keeps where the files went.
    const QString unpacked = msg(MessageId::WallpaperUnpacked, { QDir::toNativeSeparators(extractFilePath(project)) });
    Q_EMIT statusText(unpacked);
    Q_EMIT logLine(unpacked);
    return true;
}

void PackageCommands::saveSettings()
{
    // The list is a convenience: a settings file that cannot be written
    // now is written again with the next change.
    try {
        m_settings->saveConfigs();
    } catch (const QuilloraError &error) {
        qWarning("%s", error.what());
    }
}

void PackageCommands::rememberRecent(const QString &path)
{
    m_settings->addRecentWallpaper(path);
    saveSettings();
    Q_EMIT recentChanged();
}

void PackageCommands::forgetRecent(const QString &path)
{
    if (path.isEmpty()) {
        for (const QString &recent : m_settings->recentWallpaperList()) {
            if (!QFileInfo(recent).isFile())
                m_settings->removeRecentWallpaper(recent);
        }
    } else {
        m_settings->removeRecentWallpaper(path);
    }
    saveSettings();
    Q_EMIT recentChanged();
}

void PackageCommands::openRecent(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        if (MessageBox::question(m_window, msg(MessageId::RecentWallpaperGone, { QDir::toNativeSeparators(path) })))
            forgetRecent(path);
        return;
    }
    if (!askToSaveChanges(MessageId::SaveBeforeLoading))
        return;
    m_settings->setLoadProjectFile(path);
    readProject(path);
}
