#include "widgets/icons.h"

#include <QApplication>
#include <QFile>
#include <QHash>

QIcon QuilloraIcon(const char *name)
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

QIcon ProgramIcon()
{
    return QuilloraIcon("quillora");
}

QIcon ThemedIcon(const char *name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = QuilloraIcon(name);
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}
