/*
 * Builds the language folder from the override setLanguageProgramFolder keeps in a function-local
 * static, or else the executable's folder, adding a slash if missing: "/opt/app" gives
 * "/opt/app/Language/".
 */
#include "lang/languagefolder.h"

#include <QCoreApplication>

namespace {

QString &programFolderOverride()
{
    static QString folder;
    return folder;
}

} // namespace

QString languageFolder()
{
    QString folder = programFolderOverride();
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Language/");
}

void setLanguageProgramFolder(const QString &programFolder)
{
    programFolderOverride() = programFolder;
}
