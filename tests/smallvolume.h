#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

/*
 * A real small file system for the tests of full disks and read-only
 * folders: a 64 KiB memory file system mounted on a fresh folder, filled to
 * the last byte or mounted read-only. Mounting needs the right to do so (the
 * test machines run the tests as root); tests skip where it is missing.
 */
class SmallVolume
{
public:
    enum Kind { Empty, Full, ReadOnly };

    explicit SmallVolume(Kind kind)
    {
        if (!m_dir.isValid())
            return;
        const QString options = kind == ReadOnly ? QStringLiteral("size=64k,ro") : QStringLiteral("size=64k");
        if (QProcess::execute(QStringLiteral("mount"),
                { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                    QStringLiteral("quillora-test"), m_dir.path() })
            != 0) {
            return;
        }
        m_mounted = true;
        if (kind == Full)
            fill();
    }

    /** Fills the file system to its last byte. */
    void fill()
    {
        QFile filler(path(QStringLiteral("filler")));
        if (filler.open(QIODevice::Append)) {
            const QByteArray block(256, 'x');
            while (filler.write(block) == block.size() && filler.flush()) { }
        }
    }
    ~SmallVolume()
    {
        if (m_mounted)
            QProcess::execute(QStringLiteral("umount"), { QStringLiteral("-l"), m_dir.path() });
    }
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path(const QString &relative = QString()) const
    {
        return relative.isEmpty() ? m_dir.path() + QLatin1Char('/') : QDir(m_dir.path()).filePath(relative);
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

#define QUILLORA_NEED_VOLUME(volume)                                                                                   \
    if (!(volume).isMounted())                                                                                         \
    QSKIP("a small file system cannot be mounted here (mounting needs root)")
