#pragma once

#include "project/phonesettings.h"

#include <QString>

/**
 * Writes what the wallpaper template takes from the phone settings table:
 *
 * - RES/values/settings.xml: the settings screen's strings (each setting's
 *   heading, then its choices), in table order;
 * - RES/values/public.xml: the fixed ids of all strings, those of the
 *   template's own strings.xml first, in its order, then the settings';
 * - SMALI/com/lumra/glimset/SettingsTable.smali: the table the wallpaper's
 *   code reads (each setting's position, preference name, type, default,
 *   heading, view id, values and their strings).
 *
 * The template's strings.xml names only the strings that are not a
 * setting's. A file whose text is unchanged keeps its time stamp, so
 * nothing after it is made again. Raises QuilloraError on a table the phone
 * could not use (a key that is no name, a default it does not offer, a
 * string name taken twice).
 */
void writeSettingsFiles(
    const PhoneSettingTable &table, const QString &stringsXml, const QString &resFolder, const QString &smaliFolder);
