#pragma once

#include <QString>

#include <memory>

class QLockFile;

/**
 * The folder of the single-instance lock and of the running copy's socket:
 * the user's runtime folder, or the program's folder in the user's cache;
 * made private to the user (mode 0700) and refused when another user owns
 * it. Empty when there is none such.
 */
QString instanceFolder();

/**
 * The single-instance lock "Quillora", held for the life of the process in
 * the user's runtime folder (never in the scratch folder, which is emptied
 * at start). Null when another copy holds it.
 */
QLockFile *acquireSingleInstanceLock();

class User;

/**
 * The settings object of UserConfig.xml in configFolder (the user's
 * configuration folder, for the program), moving there once the file an
 * earlier version kept in earlierFolder (the documents folder). A damaged
 * file is set aside; notice (may be null) gets what tells the user which
 * file and where it was kept (empty when the file was sound).
 */
std::unique_ptr<User> loadUserSettings(const QString &configFolder, const QString &earlierFolder, QString *notice);

/**
 * The package identity every new wallpaper starts with, kept in settings:
 * prefix com.lumra.wallpaper, a fresh unique package name, version 1 and
 * "1.0"; the settings file is written. Raises QuilloraError when it cannot be, or
 * (with the file written) when a value could not be stored in it.
 */
void applyPackageDefaults(User &settings);
