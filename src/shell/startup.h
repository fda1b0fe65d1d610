#pragma once

#include <QString>

class QLockFile;

/**
 * The folder of the single-instance lock and of the running copy's socket:
 * the user's runtime folder, or the program's folder in the user's cache;
 * made private to the user (mode 0700) and refused when another user owns
 * it. Empty when there is none such.
 */
QString InstanceFolder();

/**
 * The single-instance lock "Quillora", held for the life of the process in
 * the user's runtime folder (never in the scratch folder, which is emptied
 * at start). Null when another copy holds it.
 */
QLockFile *AcquireSingleInstanceLock();

/**
 * Creates the settings object and reads UserConfig.xml of the user's
 * configuration folder, moving there once the file an earlier version kept
 * in the documents folder. A damaged file is
 * set aside; the notice that tells the user which file and where it was
 * kept is returned (empty when the file was sound).
 */
QString CreateUserConfig();
/** Frees the settings object without saving it. */
void FreeUserConfig();

class TUser;

/**
 * The package identity every new wallpaper starts with, kept in settings:
 * prefix com.lumra.wallpaper, a fresh unique package name, version 1 and
 * "1.0"; the settings file is written. Raises QuilloraError when it cannot be, or
 * (with the file written) when a value could not be stored in it.
 */
void ApplyPackageDefaults(TUser &settings);
