#pragma once

#include <QString>

/**
 * Packs the finished build work folder into an unsigned APK and returns the
 * archive's path: the work folder + the file name of destApkPath. Entry
 * names are relative to the work folder. Top-level files and everything
 * under "assets" (exactly so spelt) are deflated at level 9; every other
 * folder is stored, as are files whose extension is on the writer's store
 * list, wherever they lie, and the top-level resource table
 * "resources.arsc", which phones read in place. Empty folders become folder entries; the archive
 * never packs itself, and an archive left by an earlier run is deleted
 * first. The folder of destApkPath is created when missing. Returns an
 * empty string when no archive exists afterwards (a missing work folder, a
 * failed write): the caller reports that, with reason (why the archive
 * could not be written) when given; this function does not raise.
 */
QString zipApplication(const QString &workFolder, const QString &destApkPath, QString *reason = nullptr);
