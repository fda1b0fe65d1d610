#pragma once

#include "project/imageinfo.h"
#include "project/phonesettings.h"

#include <QString>

struct WallpaperIdentity;

/*
 * Wallpaper project files: one wallpaper's identity and build fields and its
 * ordered image list, as UTF-8 XML.
 *
 *   <project>
 *     <config>
 *       ApplicationName, VersionCode, VersionName, packageName,
 *       PackagePrefix, ApplicationIcon, applicationType, keyStorePath,
 *       newKeyStorePath, apkPath, admobPublishId, proposeFraming (1 or 0),
 *       then one element a phone setting, in the table's order:
 *       phoneInterval, phoneShuffle, phoneFade, phonePan, phoneDim
 *                                                  (each one CDATA value)
 *     </config>
 *     <wallpapers>
 *       <imageInfo>path<framing focusX=".." focusBy=".." .../></imageInfo> ...
 *     </wallpapers>
 *   </project>
 *
 * Image paths are stored as they are (absolute); on reading, images that
 * have moved are looked for beside the project file.
 */

/**
 * Writes the wallpaper's identity (its phone settings those of the table
 * given) and images to path. The file is
 * replaced only when the whole document was written, so a failed write
 * leaves the old file as it was. Raises QuilloraError naming the file and
 * the reason, also for a value or path that no XML file can hold.
 */
void writeProjectFile(const QString &path, const WallpaperIdentity &identity, const ImageInfoList &images,
    const PhoneSettingTable &phoneSettings = builtInPhoneSettings());

/**
 * Reads a project file: puts its values into identity and returns its
 * images, each looked up with ImageInfoList::replaceFile relative to the
 * file's folder (images found nowhere are left out). The document
 * element's name is not checked. An absent value gives the empty text, an
 * absent or empty "VersionCode" 1, an absent or non-numeric
 * "applicationType" 0; a missing "wallpapers" element gives an empty list.
 * An entry without a path is kept as one, so the entries keep their count.
 * A phone setting or a photo's framing that cannot be used as stored
 * (a setting the phone does not offer, a focal point outside the photo, an
 * unknown way of framing, a time that is no number of seconds, a colour
 * that is none) is reset to its default or clamped, and named by one line
 * appended to corrected when given; the project still loads.
 *
 * Raises QuilloraError, leaving identity untouched, when the file cannot be
 * read, is not well-formed XML, has no "config" element, or holds a
 * version code that is not a decimal whole number of 32 bits (named in the
 * message): everything is read before anything is assigned.
 */
ImageInfoList readProjectFile(const QString &path, WallpaperIdentity &identity, QStringList *leftOut = nullptr,
    QStringList *corrected = nullptr, const PhoneSettingTable &phoneSettings = builtInPhoneSettings());

/**
 * The lines that name photos a project left out, one a photo: its path, or
 * for a path that names a folder, device, pipe or socket, a sentence
 * saying it is no photo file.
 */
QStringList leftOutPhotoLines(const QStringList &leftOut);
