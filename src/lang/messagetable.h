#pragma once

#include "lang/messageids.h"

#include <QString>
#include <QVariant>

#include <array>
#include <initializer_list>

/** The program's numbered messages, read once at start-up from the language file. */
using MessageTable = std::array<QString, MessageId::MessageCount>;
extern MessageTable programMessages;

/** The highest message number the program uses. */
constexpr int kHighestMessage = MessageId::MessageCount - 1;

/**
 * Fills entries 0 to highestIndex of table from section of the INI-form file
 * fileName ("Language/..." names the program's language folder). "||"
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

/** Message number index. */
inline QString msg(int index)
{
    return index >= 0 && index < int(programMessages.size()) ? programMessages[size_t(index)] : QString();
}

/** Message number index with its %s and %d places filled. */
inline QString msg(int index, std::initializer_list<QVariant> args)
{
    return formatText(msg(index), args);
}
