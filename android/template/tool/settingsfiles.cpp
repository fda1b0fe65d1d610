#include "settingsfiles.h"

#include "util/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

namespace {

// The template's strings are the app's first string type: their ids start here.
constexpr quint32 kFirstStringId = 0x7f040000;

[[noreturn]] void fail(const QString &text)
{
    throw QuilloraError(text);
}

/** Writes text to path unless the file holds it already. */
void writeIfChanged(const QString &path, const QString &text)
{
    const QByteArray data = text.toUtf8();
    if (QFile existing(path); existing.open(QIODevice::ReadOnly) && existing.readAll() == data)
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() || !file.flush())
        fail(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

/** The names of the strings in the template's strings.xml, in its order. */
QStringList templateStringNames(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    QXmlStreamReader xml(&file);
    QStringList names;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("string"))
            names << xml.attributes().value(QLatin1String("name")).toString();
    }
    if (xml.hasError())
        fail(QStringLiteral("%1: %2 (line %3)").arg(path, xml.errorString()).arg(xml.lineNumber()));
    return names;
}

/** A text as a string resource's value: XML-escaped, and what aapt reads specially escaped with a backslash. */
QString resourceText(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '\\':
        case '\'':
        case '"':
            out += QLatin1Char('\\') + c;
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        default:
            out += c;
        }
    }
    if (out.startsWith(QLatin1Char('@')) || out.startsWith(QLatin1Char('?')))
        out.prepend(QLatin1Char('\\'));
    return out;
}

QString stringElement(const QString &name, const QString &text)
{
    // A percent sign is meant as it stands, not as a format.
    const QString formatted = text.contains(QLatin1Char('%')) ? QStringLiteral(" formatted=\"false\"") : QString();
    return QStringLiteral("    <string name=\"%1\"%2>%3</string>\n").arg(name, formatted, resourceText(text));
}

/** "interval" as INTERVAL, "photoTime" as PHOTO_TIME: the setting's position's name in the code. */
QString constantName(const QString &key)
{
    QString name;
    for (const QChar c : key) {
        if (c.isUpper())
            name += QLatin1Char('_');
        name += c.toUpper();
    }
    return name;
}

QString hex(qint64 value)
{
    return value < 0 ? QStringLiteral("-0x%1").arg(-value, 0, 16) : QStringLiteral("0x%1").arg(value, 0, 16);
}

void checkTable(const PhoneSettingTable &table, const QStringList &templateNames)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[a-z][A-Za-z0-9]*$"));
    static const QRegularExpression namePattern(QStringLiteral("^[a-z][a-z0-9_]*$"));
    QSet<QString> names(templateNames.cbegin(), templateNames.cend());
    QSet<QString> keys;
    QList<QPair<int, int>> viewIds;
    const auto takeName = [&](const QString &name) {
        if (!namePattern.match(name).hasMatch())
            fail(QStringLiteral("the string name \"%1\" is no resource name").arg(name));
        if (names.contains(name))
            fail(QStringLiteral("the string name \"%1\" is taken twice").arg(name));
        names.insert(name);
    };
    for (const PhoneSetting &setting : table) {
        if (!keyPattern.match(setting.key).hasMatch() || keys.contains(setting.key))
            fail(QStringLiteral("the setting key \"%1\" is no name or is taken twice").arg(setting.key));
        keys.insert(setting.key);
        if (!setting.allows(setting.defaultValue))
            fail(QStringLiteral("the setting \"%1\" does not offer its default %2")
                     .arg(setting.key)
                     .arg(setting.defaultValue));
        if (setting.type == PhoneSettingType::Flag && setting.allowedValues() != QList<int>{ 0, 1 })
            fail(QStringLiteral("the flag \"%1\" offers other values than 0 and 1").arg(setting.key));
        takeName(setting.phoneTitleName);
        for (const PhoneSettingChoice &choice : setting.choices)
            takeName(choice.phoneName);
        // The screen's views must not share an id.
        const int first = setting.phoneViewId;
        const int last = first + std::max(1, int(setting.choices.size())) - 1;
        if (first <= 0)
            fail(QStringLiteral("the setting \"%1\" has no view id").arg(setting.key));
        for (const auto &[from, to] : viewIds) {
            if (first <= to && from <= last)
                fail(QStringLiteral("the view ids of \"%1\" overlap another setting's").arg(setting.key));
        }
        viewIds << qMakePair(first, last);
    }
}

QString settingsXml(const PhoneSettingTable &table)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<!-- Written by glimset_templatetool from the phone settings table. Do not edit. "
                                  "-->\n<resources>\n");
    for (const PhoneSetting &setting : table) {
        text += stringElement(setting.phoneTitleName, setting.phoneTitleText);
        for (const PhoneSettingChoice &choice : setting.choices)
            text += stringElement(choice.phoneName, choice.phoneText);
    }
    return text + QStringLiteral("</resources>\n");
}

/** Every string's name in id order: the template's own, then each setting's heading and choices. */
QStringList stringNames(const PhoneSettingTable &table, const QStringList &templateNames)
{
    QStringList names = templateNames;
    for (const PhoneSetting &setting : table) {
        names << setting.phoneTitleName;
        for (const PhoneSettingChoice &choice : setting.choices)
            names << choice.phoneName;
    }
    return names;
}

QString publicXml(const QStringList &names)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                  "<!-- Written by glimset_templatetool: fixed ids for the strings that the code "
                                  "names by number, as R.java would. Do not edit. -->\n<resources>\n");
    for (int i = 0; i < names.size(); ++i) {
        text += QStringLiteral("    <public type=\"string\" name=\"%1\" id=\"%2\" />\n")
                    .arg(names.at(i), hex(kFirstStringId + quint32(i)));
    }
    return text + QStringLiteral("</resources>\n");
}

/** Code that fills an int array of values and stores it into the field, with v1 to v3. */
QString intArray(const QString &field, const QList<qint64> &values)
{
    QString code = QStringLiteral("    const/16 v1, %1\n    new-array v1, v1, [I\n").arg(hex(values.size()));
    for (int i = 0; i < values.size(); ++i) {
        code += QStringLiteral("    const/16 v2, %1\n    const v3, %2\n    aput v3, v1, v2\n")
                    .arg(hex(i), hex(values.at(i)));
    }
    return code + QStringLiteral("    sput-object v1, Lcom/lumra/glimset/SettingsTable;->%1:[I\n").arg(field);
}

QString smaliTable(const PhoneSettingTable &table, const QStringList &names)
{
    const auto id = [&](const QString &name) { return qint64(kFirstStringId) + names.indexOf(name); };
    QString text;
    text += QStringLiteral("# Written by glimset_templatetool from the phone settings table. Do not edit.\n");
    text += QStringLiteral("# The phone's settings in the order the settings screen lists them; the\n");
    text += QStringLiteral("# arrays hold one entry a setting, at the setting's position.\n");
    text += QStringLiteral(".class public final Lcom/lumra/glimset/SettingsTable;\n.super Ljava/lang/Object;\n\n");
    text += QStringLiteral("# each setting's position\n");
    for (int i = 0; i < table.size(); ++i) {
        text += QStringLiteral(".field public static final %1:I = %2\n").arg(constantName(table.at(i).key), hex(i));
    }
    text += QStringLiteral("\n# the preference's name, also the attribute of the photo list's document element\n"
                           ".field public static final KEYS:[Ljava/lang/String;\n"
                           "# true: stored as a boolean (0 or 1); false: as an int\n"
                           ".field public static final FLAGS:[Z\n"
                           "# the value before a choice, and instead of one the setting does not offer\n"
                           ".field public static final DEFAULTS:[I\n"
                           "# the string id of the heading (of a check box, its text)\n"
                           ".field public static final TITLES:[I\n"
                           "# the view id of the check box, or of the first choice (then one up a choice)\n"
                           ".field public static final VIEW_IDS:[I\n"
                           "# the values the screen lists, and their string ids; none for a check box\n"
                           ".field public static final VALUES:[[I\n"
                           ".field public static final LABELS:[[I\n\n");

    text += QStringLiteral(".method static constructor <clinit>()V\n    .locals 5\n");
    text += QStringLiteral("    const/16 v0, %1\n").arg(hex(table.size()));
    // Keys and types.
    text += QStringLiteral("    new-array v1, v0, [Ljava/lang/String;\n");
    for (int i = 0; i < table.size(); ++i) {
        text += QStringLiteral("    const/16 v2, %1\n    const-string v3, \"%2\"\n    aput-object v3, v1, v2\n")
                    .arg(hex(i), table.at(i).key);
    }
    text += QStringLiteral("    sput-object v1, Lcom/lumra/glimset/SettingsTable;->KEYS:[Ljava/lang/String;\n");
    text += QStringLiteral("    new-array v1, v0, [Z\n");
    for (int i = 0; i < table.size(); ++i) {
        text += QStringLiteral("    const/16 v2, %1\n    const/4 v3, %2\n    aput-boolean v3, v1, v2\n")
                    .arg(hex(i), hex(table.at(i).type == PhoneSettingType::Flag ? 1 : 0));
    }
    text += QStringLiteral("    sput-object v1, Lcom/lumra/glimset/SettingsTable;->FLAGS:[Z\n");
    QList<qint64> defaults;
    QList<qint64> titles;
    QList<qint64> viewIds;
    for (const PhoneSetting &setting : table) {
        defaults << setting.defaultValue;
        titles << id(setting.phoneTitleName);
        viewIds << setting.phoneViewId;
    }
    text += intArray(QStringLiteral("DEFAULTS"), defaults);
    text += intArray(QStringLiteral("TITLES"), titles);
    text += intArray(QStringLiteral("VIEW_IDS"), viewIds);
    // The choices: an array of arrays, each filled in v3 and put at the setting's position.
    for (const bool labels : { false, true }) {
        text += QStringLiteral("    new-array v1, v0, [[I\n");
        for (int i = 0; i < table.size(); ++i) {
            const QList<PhoneSettingChoice> &choices = table.at(i).choices;
            text += QStringLiteral("    const/16 v2, %1\n    new-array v3, v2, [I\n").arg(hex(choices.size()));
            for (int k = 0; k < choices.size(); ++k) {
                const qint64 value = labels ? id(choices.at(k).phoneName) : choices.at(k).value;
                text += QStringLiteral("    const/16 v2, %1\n    const v4, %2\n    aput v4, v3, v2\n")
                            .arg(hex(k), hex(value));
            }
            text += QStringLiteral("    const/16 v2, %1\n    aput-object v3, v1, v2\n").arg(hex(i));
        }
        text += QStringLiteral("    sput-object v1, Lcom/lumra/glimset/SettingsTable;->%1:[[I\n")
                    .arg(labels ? QStringLiteral("LABELS") : QStringLiteral("VALUES"));
    }
    text += QStringLiteral("    return-void\n.end method\n");
    return text;
}

} // namespace

void writeSettingsFiles(
    const PhoneSettingTable &table, const QString &stringsXml, const QString &resFolder, const QString &smaliFolder)
{
    const QStringList templateNames = templateStringNames(stringsXml);
    checkTable(table, templateNames);
    const QStringList names = stringNames(table, templateNames);
    // Nothing is written before the table has passed its checks.
    writeIfChanged(QDir(resFolder).filePath(QStringLiteral("values/settings.xml")), settingsXml(table));
    writeIfChanged(QDir(resFolder).filePath(QStringLiteral("values/public.xml")), publicXml(names));
    writeIfChanged(
        QDir(smaliFolder).filePath(QStringLiteral("com/lumra/glimset/SettingsTable.smali")), smaliTable(table, names));
}
