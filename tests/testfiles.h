#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QString>
#include <QTest>

#include <zip.h>

#include <map>

/*
 * File helpers shared by the tests: fixtures are written with their folders
 * made, and read back whole.
 */

/** Writes data to path, making its folder first; fails the test when it cannot. */
inline void writeFile(const QString &path, const QByteArray &data = QByteArray("x"))
{
    QVERIFY2(QDir().mkpath(QFileInfo(path).absolutePath()), qPrintable(path));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(data), data.size());
}

/** The whole content of path; empty when it cannot be read. */
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/** What libzip reads back for one archive entry. */
struct ZipEntryStat
{
    int method = -1;
    zip_uint8_t system = 0xff;
    zip_uint32_t attributes = 0xffffffff;
};

/** Every entry of an archive by name, as libzip reads it back; empty when it cannot be opened. */
inline std::map<QString, ZipEntryStat> zipEntryStats(const QString &path)
{
    std::map<QString, ZipEntryStat> result;
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        return result;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        ZipEntryStat &entry = result[QString::fromUtf8(stat.name)];
        entry.method = stat.comp_method;
        zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &entry.system, &entry.attributes);
    }
    zip_discard(archive);
    return result;
}

/** Every entry of an archive with its content, in archive order; empty when it cannot be opened. */
inline QList<QPair<QString, QByteArray>> readZipEntries(const QString &path)
{
    QList<QPair<QString, QByteArray>> entries;
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, zip_uint64_t(i), 0, &stat);
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        if (zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0)) {
            if (zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size))
                data.clear();
            zip_fclose(file);
        }
        entries.append({ QString::fromUtf8(stat.name), data });
    }
    zip_discard(archive);
    return entries;
}

/** One entry of an archive; empty when it cannot be read. */
inline QByteArray readZipEntry(const QString &path, const char *name)
{
    for (const auto &[entryName, data] : readZipEntries(path)) {
        if (entryName == QLatin1String(name))
            return data;
    }
    return QByteArray();
}
