#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

/**
 * Reads a language file's lines. Language files are UTF-16 little-endian
 * with a byte-order mark; files marked as UTF-16 big-endian or UTF-8, and
 * unmarked UTF-8, are read as well. Lines end with CR LF, CR or LF.
 */
QStringList readLanguageFileLines(const QString &path, bool *ok = nullptr);

/**
 * Cuts text into pieces at delimiter. The escape character takes the next
 * character into the piece whatever it is; a quote character switches
 * quoting on and off and is dropped; delimiters inside quotes are kept.
 * k delimiters outside quotes give k + 1 pieces, so "" gives one empty piece.
 */
QStringList splitEscaped(const QString &text, const QString &delimiter, QChar escape, const QString &quotes);

/**
 * An INI file in the usual form: "[Section]" lines, "key=value" lines, ";"
 * remarks. Section and key names are compared without regard to letter
 * case; blanks around keys and values are dropped, and so is one pair of
 * quotation marks around a whole value. Values hold at most 2047 characters.
 */
class IniFile
{
public:
    explicit IniFile(const QString &path);

    bool isLoaded() const { return m_loaded; }
    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;

private:
    bool m_loaded = false;
    QHash<QString, QHash<QString, QString>> m_sections;
};
