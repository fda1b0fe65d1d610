#pragma once

#include "project/imageinfo.h"

#include <QString>
#include <QStringList>

#include <functional>

/*
 * Wallpaper packages (".pwp"): a ZIP archive carrying a whole wallpaper,
 * its project file first and then a copy of every image, each under a bare
 * file name. Unpacked into a folder, the project file finds its images
 * beside it (ImageInfoList::replaceFile), wherever they were before.
 */

/** Reports how far a long package operation is: done of total steps. */
using PackageProgress = std::function<void(qint64 done, qint64 total)>;

/**
 * Where the export writes the project file that goes into a package: in the
 * package's folder, named like the loaded project file (projectPath), or
 * for a wallpaper not loaded from a file, after applicationName without the
 * characters file names may not hold, plus ".xml" ("wallpaper.xml" when
 * nothing is left of the name).
 */
QString packageProjectFilePath(const QString &packagePath, const QString &projectPath, const QString &applicationName);

/**
 * The entry names the images get in a package, one per image in list
 * order: the bare file name, with characters that some systems cannot
 * unpack (/ \ : * ? " < > | and control characters) replaced by "_". A
 * second, different image of the same name (letter case ignored, as on
 * Windows) gets "name (2).ext" and so on, never a name another image or the
 * project file has. The same file listed twice shares one entry; an entry
 * without a path gets an empty name and nothing in the package.
 */
QStringList packageImageEntryNames(const QString &projectEntryName, const ImageInfoList &images);

/**
 * Writes the package: the project file at projectFilePath (written just
 * before with writeProjectFile from the same images) as the first entry,
 * under its file name, then each image by its entry name
 * (packageImageEntryNames), in order.
 *
 * When an image's entry name is not its own file name, the package holds a
 * copy of the project file in which that image is named by its entry
 * name, so that the unpacked project finds every image; projectFilePath
 * itself is not changed.
 *
 * The package is written to a temporary file that replaces an existing
 * package only when everything was written. Raises QuilloraError naming the
 * package and the reason (a missing image, a full disk, ...). progress, when
 * set, is called with the entries written so far: at the start and when the
 * package is in place (the archive is written in one go).
 */
void exportWallpaperPackage(const QString &packagePath, const QString &projectFilePath, const ImageInfoList &images,
    const PackageProgress &progress = {});

/**
 * The folder an import proposes: beside the package, named after it
 * ("Beach" for "Beach.pwp"), or "Beach (2)" and on when that name is taken
 * by a file or a folder that is not empty.
 */
QString defaultImportFolder(const QString &packagePath);

/**
 * Unpacks the package into targetFolder (created when missing) and returns
 * the path of its project file, to be read with readProjectFile. The project
 * file is the first entry at the top level whose name ends in ".xml".
 *
 * The package uses only what it holds: the unpacked project file is
 * rewritten so that every photo entry names its file inside targetFolder
 * (the entry's file name, or its folder and file name, there), never a
 * file elsewhere on this machine. Entries that name nothing inside it are
 * removed, and what they named goes to leftOut when it is given; an entry
 * without a path stays as it is.
 *
 * Raises QuilloraError, having written nothing, when targetFolder exists and
 * is not an empty folder, when the package is not a ZIP archive or holds no
 * project file, or when the archive is refused as unsafe (absolute paths,
 * "..", links, too many or too large entries): nothing is ever written
 * outside targetFolder, and what a failed unpacking wrote is removed again.
 */
QString importWallpaperPackage(const QString &packagePath, const QString &targetFolder, QStringList *leftOut = nullptr);
