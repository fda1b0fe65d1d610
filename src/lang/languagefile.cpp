/*
 * Reads language files as text lines and parses them: readLanguageFileLines decodes and splits a
 * file, IniFile builds lowercase section and key tables from those lines, and splitEscaped cuts
 * text at a delimiter.
 */
#include "lang/languagefile.h"

#include "lang/textcodec.h"

#include <QFile>

QStringList readLanguageFileLines(const QString &path, bool *ok)
{
    QFile file(path);
    // ok is false until the file opens; once it is open, ok is true even if the file is empty.
    if (ok)
        *ok = false;
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = decodeText(file.readAll());
    if (ok)
        *ok = true;

    // CR LF is replaced first; the other way round, it would become two line ends and an extra
    // empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves one empty piece, which is dropped: "a\n" gives ["a"], and an empty
    // file gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// For "a,'b,c',d" with delimiter "," and quote "'", the pieces are a, b,c and d.
QStringList splitEscaped(const QString &text, const QString &delimiter, QChar escape, const QString &quotes)
{
    QStringList pieces;
    QString piece;
    bool inQuotes = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == escape) {
            // An escape as the last character is dropped.
            if (i + 1 < text.size())
                piece += text.at(++i);
        } else if (c.unicode() <= 255 && quotes.contains(c)) {
            inQuotes = !inQuotes;
        } else if (!inQuotes && !delimiter.isEmpty() && QStringView(text).mid(i).startsWith(delimiter)) {
            pieces.append(piece);
            piece.clear();
            i += delimiter.size() - 1;
        } else {
            piece += c;
        }
    }
    pieces.append(piece);
    return pieces;
}

IniFile::IniFile(const QString &path)
{
    bool ok = false;
    const QStringList lines = readLanguageFileLines(path, &ok);
    m_loaded = ok;
    QHash<QString, QString> *section = nullptr;
    for (const QString &rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // operator[] makes the section or finds an earlier one, so a repeated header adds to
            // it. Lines before the first header have no section and are skipped.
            section = &m_sections[line.mid(1, line.size() - 2).trimmed().toLower()];
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (!section || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed().toLower();
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2
            && ((value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                || (value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\''))))) {
            value = value.mid(1, value.size() - 2);
        }
        // The first entry of a key wins, as with the system's INI reader.
        if (!section->contains(key))
            section->insert(key, value.left(2047));
    }
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const auto s = m_sections.constFind(section.toLower());
    if (s == m_sections.constEnd())
        return defaultValue;
    const auto v = s->constFind(key.toLower());
    return v == s->constEnd() ? defaultValue : *v;
}
