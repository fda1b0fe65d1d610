#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ProgressReporter;
class QWidget;
class ListCommands;
class User;
class Wallpaper;

/**
 * The commands that make, name, keep and exchange the wallpaper as a whole:
 * new, rename, details; load, save, save as; export and import packages.
 * They read and replace the wallpaper model and the saved state (whether
 * the model has changes no file holds); the user's settings give the
 * dialogs' starting folders and the package defaults of new wallpapers.
 * Questions and errors are owned by window.
 */
class PackageCommands : public QObject
{
    Q_OBJECT
public:
    /** caption gives the window's caption of the command named (file dialogs carry it as their title). */
    /** progress shows how far an export has come; it outlives the commands. */
    /** programFolder's shipped key store is never an export's target. */
    PackageCommands(QWidget *window, Wallpaper *wallpaper, ListCommands *list, const QString &programFolder,
        User *settings, ProgressReporter &progress, std::function<QString(const char *command)> caption);

    void newWallpaper();
    void renameWallpaper();
    void editDetails();
    void loadProject();
    void saveProject();
    void saveProjectAs();
    void exportProject();
    void importProject();
    /**
     * Opens a recent wallpaper (asking about unsaved changes first); one
     * whose file is gone is offered for removal from the list instead.
     */
    void openRecent(const QString &path);
    /** Takes path (all missing files: an empty path) off the recent list. */
    void forgetRecent(const QString &path);

    /** Writes the wallpaper to path; false (after telling the user why) when it cannot. */
    bool writeProject(const QString &path);
    /** Reads a project file into the wallpaper; false after telling the user why (the wallpaper stays). */
    bool readProject(const QString &path);
    /** Asks for a file name and writes the wallpaper there. */
    bool askAndSave();
    /** Writes a wallpaper package (".pwp"); false when declined or failed (the user is told why). */
    bool exportPackage(const QString &packagePath);
    /** Unpacks a wallpaper package and loads its project file; false when it did not. */
    bool importPackage(const QString &packagePath);

    /**
     * Asks whether to save unsaved changes (SaveChanges or
     * SaveBeforeLoading). False when the command must stop: Cancel, or a
     * save that was cancelled or failed, so unsaved work is never thrown away.
     */
    bool askToSaveChanges(int messageIndex);
    /**
     * The package identity of new wallpapers is made afresh (a new unique
     * name) and the settings file written; a failure is reported.
     */
    void applyPackageDefaults();

    /** The wallpaper is as its file: nothing unsaved. With forgetHistory the list's history starts anew. */
    void markSaved(bool forgetHistory);

Q_SIGNALS:
    /** The wallpaper was replaced (new, loaded, imported) or its file or saved state changed. */
    void changed();
    /** Another wallpaper took the open one's place (new, loaded, imported). */
    void replaced();
    void statusText(const QString &text);
    /** A line for the window's log panel, kept with the builds' lines (where an import was unpacked). */
    void logLine(const QString &text);
    /** The list of recent wallpapers changed. */
    void recentChanged();

private:
    /** Puts path first on the recent list, in the settings file too. */
    void rememberRecent(const QString &path);
    void saveSettings();
    /** The wallpaper's changes: its identity since the last save, its list since the history's clean state. */
    void updateModified();

    QWidget *m_window;
    Wallpaper *m_wallpaper;
    ListCommands *m_list;
    QString m_programFolder;
    User *m_settings;
    ProgressReporter &m_progress;
    std::function<QString(const char *)> m_caption;
    bool m_identityChanged = false;
};
