/*
 * Keeps the installed message table in one process-wide atomic pointer and fills tables from
 * INI-form language files. loadProgramMessages reads the built-in English file into the table
 * first. It then reads the chosen file into a second table with the same folder and copies only
 * that file's non-empty entries over. msg() reads whatever installMessages last stored, so a table
 * should be filled before it is installed. formatText does not touch any table; it only
 * substitutes arguments into a text.
 */
#include "lang/messagetable.h"

#include "lang/languagefile.h"
#include "lang/messageids.h"

#include <QDir>

#include <atomic>

namespace {

// Threads of a build read it while a test may put another in place.
std::atomic<const MessageTable *> installedTable{ nullptr };

} // namespace

MessageTable::MessageTable(const QString &languageFolder)
{
    setLanguageFolder(languageFolder);
}

void MessageTable::setLanguageFolder(const QString &folder)
{
    // An empty folder stays empty so that languageFolder() can report that there is no folder. For
    // example, "app/Language" becomes "app/Language/".
    m_languageFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString languageFolderOf(const QString &programFolder)
{
    // An empty program folder gives an empty language folder rather than a relative "Language/",
    // which callers treat as no folder.
    if (programFolder.isEmpty())
        return QString();
    QString folder = programFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Language/");
}

const MessageTable *installMessages(const MessageTable *table)
{
    // exchange swaps atomically, so the returned table is exactly the one this call replaced,
    // which MessagesInstalled restores later.
    return installedTable.exchange(table);
}

const MessageTable *installedMessages()
{
    return installedTable;
}

bool loadMessageTable(MessageTable &table, int highestIndex, const QString &fileName, const QString &section)
{
    if (fileName.isEmpty())
        return false;
    QString path = fileName;
    // A name relative to the program folder, such as "Language/English.lng",
    // is looked for there only, never in the folder the program runs in.
    const QString language = QStringLiteral("Language/");
    if (fileName.startsWith(language)) {
        // With no folder, nothing is read but the call still succeeds, so the table keeps its
        // current texts.
        if (table.languageFolder().isEmpty())
            return true;
        // For example, the folder "app/Language/" and the name "Language/German.lng" give
        // "app/Language/German.lng".
        path = table.languageFolder() + fileName.mid(language.size());
    }
    const IniFile ini(path);
    // Clamping to the table's last index keeps a large highestIndex from writing past the array; a
    // negative one reads nothing.
    const int last = qMin(highestIndex, int(MessageTable::size()) - 1);
    for (int i = 0; i <= last; ++i) {
        // Keys are decimal message numbers, so the key "12" fills entry 12.
        QString text = ini.readString(section, QString::number(i));
        if (!text.isEmpty())
            table[size_t(i)] = text.replace(QLatin1String("||"), QLatin1String("\n"));
    }
    return true;
}

bool loadProgramMessages(MessageTable &table, const QString &fileName)
{
    const QString section = QStringLiteral("Strings");
    // The built-in file is read first so that each entry it holds has a default; its result is
    // ignored.
    loadMessageTable(table, kHighestMessage, QStringLiteral(":/lang/English.lng"), section);
    // A separate table lets the loop tell which entries the chosen file itself supplied.
    MessageTable fromFile(table.languageFolder());
    loadMessageTable(fromFile, kHighestMessage, fileName, section);
    for (size_t i = 0; i < table.size(); ++i) {
        if (!fromFile[i].isEmpty())
            table[i] = fromFile[i];
    }
    // The newest message works as a version check: an older file lacks it and gives false, even if
    // it filled other entries.
    return !fromFile[size_t(MessageId::NewestMessage)].isEmpty();
}

QString missingLanguageFileText(const MessageTable &table)
{
    if (!table[size_t(MessageId::NewestMessage)].isEmpty())
        return QString();
    return QStringLiteral("The language file \"%1\" is missing or older than this program, so its messages cannot "
                          "be shown. Please reinstall Quillora.")
        .arg(QDir::toNativeSeparators(table.languageFolder() + QStringLiteral("English.lng")));
}

QString formatText(const QString &format, std::initializer_list<QVariant> args)
{
    QString result;
    result.reserve(format.size());
    auto next = args.begin();
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A '%' at the very end of the format is copied as it is.
        if (c != QLatin1Char('%') || i + 1 >= format.size()) {
            result += c;
            continue;
        }
        const QChar kind = format.at(i + 1);
        if (kind == QLatin1Char('%')) {
            result += c;
            ++i;
        } else if ((kind == QLatin1Char('s') || kind == QLatin1Char('d')) && next != args.end()) {
            result += kind == QLatin1Char('d') ? QString::number(next->toLongLong()) : next->toString();
            ++next;
            ++i;
        } else {
            // After any other letter the '%' is kept, and the letter is copied on the next pass.
            result += c;
        }
    }
    return result;
}
