/*
 * Loads the program's SVG icons from the resource path :/icons/<name>.svg and caches each result
 * by name, empty icons for unknown names included, so each name is looked up once. themedIcon
 * swaps an empty result for the style's standard icon.
 */
#include "widgets/icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>

QIcon quilloraIcon(const char *name)
{
    static QHash<QString, QIcon> cache;
    const QString key = QString::fromLatin1(name);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    const QString path = QStringLiteral(":/icons/") + key + QStringLiteral(".svg");
    const QIcon icon = QFile::exists(path) ? QIcon(path) : QIcon();
    cache.insert(key, icon);
    return icon;
}

QIcon programIcon()
{
    return quilloraIcon("quillora");
}

QIcon themedIcon(const char *name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = quilloraIcon(name);
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}
