#pragma once

#include "lang/messageids.h"

#include <QString>
#include <QVariant>

#include <array>
#include <initializer_list>

/**
 * The program's numbered messages in one language, and the folder that
 * language's files are read from (the program folder's "Language/"): the
 * windows' language files too come from there. main() makes one, fills it
 * and installs it (installMessages) for msg() and the windows to read; a
 * test or a tool does the same with its own.
 */
class MessageTable
{
public:
    MessageTable() = default;
    /** An empty table of the language files in languageFolder (a trailing separator is added). */
    explicit MessageTable(const QString &languageFolder);

    /** The folder of the language files, with a trailing separator; empty when the table has none. */
    const QString &languageFolder() const { return m_languageFolder; }
    /** The same messages, with the language files of another folder (a trailing separator is added). */
    void setLanguageFolder(const QString &folder);

    QString &operator[](size_t index) { return m_texts[index]; }
    const QString &operator[](size_t index) const { return m_texts[index]; }
    static constexpr size_t size() { return MessageId::MessageCount; }
    auto begin() const { return m_texts.begin(); }
    auto end() const { return m_texts.end(); }

private:
    std::array<QString, MessageId::MessageCount> m_texts;
    QString m_languageFolder;
};

/** The language folder of the program folder programFolder: its "Language/". */
QString languageFolderOf(const QString &programFolder);

/**
 * Makes table the one msg() and the windows' language files read, as Qt
 * installs a translator; null installs none (msg() then gives empty
 * texts). The table must outlive its installation. Returns the table
 * installed before, for a caller that puts it back.
 */
const MessageTable *installMessages(const MessageTable *table);
/** The installed table; null when none is. */
const MessageTable *installedMessages();

/** Installs a table for as long as it lives, then puts back the one installed before. */
class MessagesInstalled
{
public:
    explicit MessagesInstalled(const MessageTable *table) : m_previous(installMessages(table)) { }
    ~MessagesInstalled() { installMessages(m_previous); }
    MessagesInstalled(const MessagesInstalled &) = delete;
    MessagesInstalled &operator=(const MessagesInstalled &) = delete;

private:
    const MessageTable *m_previous;
};

/** The highest message number the program uses. */
constexpr int kHighestMessage = MessageId::MessageCount - 1;

/**
 * Fills entries 0 to highestIndex of table from section of the INI-form file
 * fileName ("Language/..." names the table's language folder, and reads
 * nothing when it has none). "||"
 * in a text stands for a line break. Entries whose key is missing or empty
 * keep their value. False only for an empty file name.
 */
bool loadMessageTable(MessageTable &table, int highestIndex, const QString &fileName, const QString &section);

/**
 * Fills table with the program's own English messages (built into the
 * program), then with those of the language file fileName over them (as
 * loadMessageTable does): a file that lacks the newer messages, or is
 * missing, leaves them in English. True when the file holds the newest
 * message.
 */
bool loadProgramMessages(MessageTable &table, const QString &fileName);

/**
 * The text a program shows when its language file is missing or older than
 * the program: every numbered message would be blank. Empty when the table
 * holds the newest message.
 */
QString missingLanguageFileText(const MessageTable &table);

/** Fills the %s and %d places of format with args, in order; "%%" is a percent sign. */
QString formatText(const QString &format, std::initializer_list<QVariant> args);

/** Message number index of the installed table. */
inline QString msg(int index)
{
    const MessageTable *table = installedMessages();
    return table && index >= 0 && index < int(MessageTable::size()) ? (*table)[size_t(index)] : QString();
}

/** Message number index with its %s and %d places filled. */
inline QString msg(int index, std::initializer_list<QVariant> args)
{
    return formatText(msg(index), args);
}
