#pragma once

#include <QString>
#include <QStringList>

/**
 * Where a finished APK goes when the user asks for a file: the target is
 * checked before the build starts, the built archive is checked before it
 * is called written, and the target is replaced only by a complete copy
 * (written beside it, synced, then renamed over it), so a failure leaves
 * whatever was there before unchanged. Every function answers with the text
 * to show the user, or an empty text when all is well.
 */
namespace ApkOutput {

/**
 * Why target cannot take the APK (or an exported package): no name, a
 * folder, something that is not a regular file, a link another user made
 * (it could lead to any file of the user's), one of the wallpaper's own
 * files (inputs: the project file or a photo, also through a link), the
 * user's signing key store or the one shipped in programFolder, a place
 * in the work folder (which every start empties), or a folder that cannot
 * be written (tried for real). This is the one check every output of a
 * wallpaper goes through, before any work.
 */
QString checkTarget(const QString &target, const QStringList &inputs, const QString &programFolder);

/** Why the built archive is not a complete wallpaper: it must hold its manifest and its class file. */
QString checkBuiltPackage(const QString &apk);

/**
 * Copies builtApk over target as described above, once target has passed
 * checkTarget (with the same inputs and program folder) again: what stands at target now may
 * not be what stood there when the build began (a link to the key store or
 * to a photo put there meanwhile), and a link is followed only to a file
 * the check allows.
 */
QString placeBuiltPackage(
    const QString &builtApk, const QString &target, const QStringList &inputs, const QString &programFolder);

/**
 * Copies builtApk over target without the output check, for a target in a
 * private folder of the program's own (the APK kept while it is offered
 * over Wi-Fi); an empty text when it was written, else what went wrong.
 */
QString copyBuiltPackage(const QString &builtApk, const QString &target);

} // namespace ApkOutput
