/*
 * Applies a window's language file to its widgets and actions through Qt's property system.
 * translateForm finds the file in the installed table's language folder and reads it as key=value
 * lines. It resolves an "object.property" key to a named child, or to the form itself, and passes
 * the value to setPropertyText. setPropertyText maps the file's names Caption, Hint, Lines and
 * Items onto Qt properties by object kind, and otherwise writes a declared property of the same
 * name. Missing files, objects and properties are skipped silently; only a false result from
 * setPropertyText is reported.
 */
#include "lang/ui/formtranslator.h"

#include "lang/languagefile.h"
#include "lang/messagetable.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

QMetaProperty findProperty(const QObject *target, const QString &name)
{
    const QMetaObject *meta = target->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // The match ignores case, so "Enabled" in a file finds Qt's "enabled", and the first match
        // in declaration order wins.
        if (QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) == 0)
            return property;
    }
    return {};
}

// The Qt property a "Caption" line means for this kind of object.
const char *captionProperty(const QObject *target)
{
    // A shown menu is a window too, so it is excluded here and gets "title" below.
    if (auto widget = qobject_cast<const QWidget *>(target);
        widget && widget->isWindow() && !qobject_cast<const QMenu *>(target)) {
        return "windowTitle";
    }
    if (qobject_cast<const QGroupBox *>(target) || qobject_cast<const QMenu *>(target))
        return "title";
    if (qobject_cast<const QAction *>(target) || qobject_cast<const QAbstractButton *>(target)
        || qobject_cast<const QLabel *>(target)) {
        return "text";
    }
    // Other objects fall back to whichever of text and title they declare, with text tried first.
    if (target->metaObject()->indexOfProperty("text") >= 0)
        return "text";
    if (target->metaObject()->indexOfProperty("title") >= 0)
        return "title";
    return "windowTitle";
}

bool setLines(QObject *target, const QStringList &lines)
{
    if (auto edit = qobject_cast<QPlainTextEdit *>(target)) {
        edit->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (auto textEdit = qobject_cast<QTextEdit *>(target)) {
        textEdit->setPlainText(lines.join(QLatin1Char('\n')));
    } else if (auto list = qobject_cast<QListWidget *>(target)) {
        list->clear();
        list->addItems(lines);
    } else if (auto combo = qobject_cast<QComboBox *>(target)) {
        const int current = combo->currentIndex();
        combo->clear();
        combo->addItems(lines);
        // The selection is kept where it can be. With index 3 and two new items, index 1 is
        // selected; an empty list gives -1, which means no selection.
        combo->setCurrentIndex(qMin(current, combo->count() - 1));
    } else {
        // Other kinds of object have nothing to hold lines, so the caller reports the line.
        return false;
    }
    return true;
}

QString lineBreaks(QString value)
{
    return value.replace(QLatin1String("||"), QLatin1String("\n"));
}

} // namespace

bool setPropertyText(QObject *target, const QString &propertyName, const QString &value)
{
    // A null target counts as success, so no warning is printed for it.
    if (!target)
        return true;
    const QString name = propertyName.toLower();
    if (name == QLatin1String("lines") || name == QLatin1String("items"))
        return setLines(target, splitEscaped(value, QStringLiteral("||"), QLatin1Char('\\'), QStringLiteral("\"")));
    if (name == QLatin1String("caption"))
        return target->setProperty(captionProperty(target), lineBreaks(value));
    if (name == QLatin1String("hint")) {
        const QString text = lineBreaks(value);
        // The tooltip is set without any check, and the status tip only where it is declared, so
        // Hint always succeeds.
        target->setProperty("toolTip", text);
        if (target->metaObject()->indexOfProperty("statusTip") >= 0)
            target->setProperty("statusTip", text);
        return true;
    }

    const QMetaProperty property = findProperty(target, propertyName);
    // Unknown or read-only properties are ignored rather than reported.
    if (!property.isValid() || !property.isWritable())
        return true;
    switch (property.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong: {
        bool ok = false;
        // For example, " 12 " is accepted as 12, while "1.5" fails and is reported.
        const qlonglong number = value.trimmed().toLongLong(&ok);
        return ok && property.write(target, number);
    }
    case QMetaType::QString:
        return property.write(target, lineBreaks(value));
    case QMetaType::QStringList:
        return property.write(
            target, splitEscaped(value, QStringLiteral("||"), QLatin1Char('\\'), QStringLiteral("\"")));
    // Properties of other types, such as bool, are left unchanged and count as success.
    default:
        return true;
    }
}

bool translateForm(QWidget *form, const QString &fileName)
{
    if (!form)
        return false;
    // An empty argument falls back to the form's own "languageFile" property; when that is empty
    // too, there is nothing to translate.
    const QString file = fileName.isEmpty() ? form->property("languageFile").toString() : fileName;
    if (file.isEmpty())
        return true;
    const MessageTable *language = installedMessages();
    // Without an installed table or a folder there is nowhere to read from, and this is not
    // treated as an error.
    if (!language || language->languageFolder().isEmpty())
        return true;
    const QString path = language->languageFolder() + file;
    if (!QFileInfo::exists(path))
        return true;

    const QStringList lines = readLanguageFileLines(path);
    for (int lineNo = 0; lineNo < lines.size(); ++lineNo) {
        const QStringList pieces = splitEscaped(lines.at(lineNo), QStringLiteral("="), QLatin1Char('\\'), QString());
        if (pieces.size() < 2)
            continue;
        const QString key = pieces.first().trimmed();
        // Joining the remaining pieces keeps any further '=' in the value, so "a.text=x=y" sets
        // "x=y".
        const QString value = pieces.mid(1).join(QLatin1Char('='));

        QObject *target = form;
        QString property = key;
        const QStringList keyParts = splitEscaped(key, QStringLiteral("."), QLatin1Char('\\'), QStringLiteral("\""));
        // Only a key with exactly one dot names an object; any other key is used whole as a
        // property of the form.
        if (keyParts.size() == 2) {
            const QString name = keyParts.at(0).trimmed();
            property = keyParts.at(1).trimmed();
            // An empty name or the form's own name targets the form. Any other name takes the
            // first child of that name at any depth, and the line is skipped when there is none.
            if (!name.isEmpty() && name.compare(form->objectName(), Qt::CaseInsensitive) != 0)
                target = form->findChild<QObject *>(name);
            if (!target || property.isEmpty())
                continue;
        }
        // A value that does not fit its property (a number that is not
        // whole) skips that line only: one slip in a translation must not
        // leave the rest of the window untranslated.
        if (!setPropertyText(target, property, value))
            qWarning("%s:%d: the value does not fit the property \"%s\"", qPrintable(path), lineNo + 1,
                qPrintable(property));
    }
    // The result is true even when some lines failed, because those were only warned about.
    return true;
}
