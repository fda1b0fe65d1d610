#pragma once

// What every fuzz target shares: a Qt application object made once (the
// readers use Qt's file and XML classes), and a private folder for the
// input as a file, for the readers that take a path.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace FuzzSupport {

inline QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = { name, nullptr };
    static QCoreApplication app(argc, argv);
    return app;
}

inline const QTemporaryDir &folder()
{
    static const QTemporaryDir dir;
    return dir;
}

/** The input written as a file of that name in the private folder; its path. */
inline QString writeInput(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = folder().filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace FuzzSupport
