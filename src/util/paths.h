#pragma once

#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <filesystem>

class QFileInfo;

/*
 * Paths, folders and small text conversions shared by the whole program.
 *
 * Path text accepts both "/" and "\" as folder separators and a leading
 * drive ("C:"), so paths written by the Windows build of the program are
 * understood here too; functions that add a separator add the native one.
 * None of these functions raises: failure shows in the result.
 */

/** True for "/" and "\". */
bool isPathSeparator(QChar c);

/** Appends the native separator unless the path is empty or already ends in one. */
QString addTrailingBackslash(const QString &path);
/** Removes one trailing separator, if there is one. */
QString removeTrailingBackslash(const QString &path);
/** Everything up to and including the last separator (or the drive colon). */
QString extractFilePath(const QString &path);
/** What follows the last separator (or the drive colon). */
QString extractFileName(const QString &path);
/** The file name's tail from its last "." on, dot included; empty without a dot. */
QString extractFileExt(const QString &path);
/** The file name without its extension: "C:\a\photo.big.jpg" gives "photo.big". */
QString fileNameWithoutExt(const QString &path);
/** The holding folder's name, a separator and the file name: "summer\a.jpg". */
QString parentAndFileName(const QString &path);
/** Removes the characters that no file name may hold: / \ : * ? " < > | */
QString removeInvalidFileNameChars(const QString &text);

/** The path in the form std::filesystem takes, encoded as the file system expects. */
std::filesystem::path toFileSystemPath(const QString &path);

/**
 * The folder the running executable is installed in, with a trailing
 * separator. Only an executable's main() asks this: it hands the folder
 * to everything that reads the program's files (a test hands its own).
 */
QString installedProgramFolder();
/** The user's home folder: HOME when it is an absolute path, else the account's own. */
QString getHomeFolder();
/**
 * One of the user's standard folders, without a trailing separator: Qt's
 * writable location when it is an absolute path, else home + underHome (a
 * relative XDG_* setting is ignored, as the XDG rules say).
 */
QString getUserFolder(QStandardPaths::StandardLocation type, const QString &underHome);
/** Documents + "lumra/Quillora/": the default projects folder, and where earlier versions kept the settings. */
QString getUserDataFolder();
/** The user's configuration folder (XDG_CONFIG_HOME or ~/.config) + "lumra/Quillora/": the settings file. */
QString getUserConfigFolder();
/** The user's cache folder (XDG_CACHE_HOME or ~/.cache), which holds the scratch folder. */
QString getCacheBaseFolder();
/**
 * The user's private scratch folder: the cache folder + "lumra/Quillora/scratch/".
 * Only its path; util/scratch.h makes it safe to use and hands out folders in it.
 */
QString getScratchFolder();
/** The user's data folder (XDG_DATA_HOME or ~/.local/share), which holds the private data folder. */
QString getDataBaseFolder();
/**
 * The data folder + "lumra/Quillora/": the user's signing key store. Only
 * its path; util/privatefolder.h makes it safe to use.
 */
QString getPrivateDataFolder();

/**
 * path itself when no file of that name exists, otherwise the first free
 * name made by inserting pattern (holding one "%d") before the extension.
 */
QString makeUniqueFileName(const QString &path, const QString &pattern);

/**
 * Deletes a folder with everything in it. Stops at the first entry that
 * cannot be removed and returns false; what was deleted stays deleted.
 * No link is ever followed, at any depth: a link is removed as a link and
 * what it points to stays untouched, also when folder itself is a link.
 */
bool deleteFolderTree(const QString &folder);
/**
 * Deletes the entry name of the folder open as parentFd, a folder with
 * everything in it, never following a link, also when the folder's path
 * has changed since it was opened. False at the first entry that cannot
 * be removed.
 */
bool deleteEntryAt(int parentFd, const QByteArray &name);

/**
 * Copies a folder tree into dest, replacing files of the same name and
 * skipping ".svn" entries. A destination subfolder of the same name is
 * replaced whole. Any file that cannot be copied, at any depth, makes the
 * result false.
 */
bool copyFolderTree(const QString &source, const QString &dest);

/**
 * The extensions (lower case, without the dot) of every image format the
 * readers on this machine read, as Qt's image readers name them, the
 * built-in HEIF reader's included.
 */
QStringList readableImageExtensions();
/** Extension test (in any case) against readableImageExtensions(). */
bool isImageFile(const QString &path);
/** Extension test against the formats an Android wallpaper can hold. */
bool isAndroidImageFile(const QString &path);
/**
 * A file as it stands now: its path, modification time and size in one
 * key, which changes when the file is written (an edit saved over it).
 */
QString fileVersionKey(const QFileInfo &file);

/** Appends the pieces of text between delimiters to list (which it does not clear). */
void splitText(const QString &text, const QString &delimiter, QStringList &list);
/** Splits tool output into lines: at LF, with every CR dropped. */
QStringList splitLines(const QString &text);

bool isNumberText(const QString &text);
double textToFloat(const QString &text);
/** Fixed-point text with at least width characters; decimals are cut, not rounded. */
QString floatToFixedText(int width, int decimals, double value);
/** 1 = A, 26 = Z, 27 = AA; 0 and negative numbers give the empty text. */
QString numberToLetters(qint32 n);
/** Capital letters made from the date, the time of day and the system uptime. */
QString makeUniqueName();

/** Opens a file, folder or web address with the desktop's default handler. */
void shellOpen(const QString &target);
/** "major.minor.release " followed by "Beta" for a pre-release build. */
QString getVersionText();
