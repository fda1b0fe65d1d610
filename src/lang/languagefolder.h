#pragma once

#include <QString>

/**
 * The folder the language files are found in: "Language/" in the program
 * folder. The language code reads no other folder, so it needs nothing of
 * the utilities: they tell it where the program folder is when they move it
 * (tests do).
 */
QString languageFolder();

/** Language files are looked for in programFolder + "Language/" from now on; empty goes back to the default. */
void setLanguageProgramFolder(const QString &programFolder);
