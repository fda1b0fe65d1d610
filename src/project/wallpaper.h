#pragma once

#include "project/imageinfo.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

/**
 * What a wallpaper is called and how the build names its app: the label the
 * phone shows, the Android package (prefix and name), the version, and the
 * further fields its project file carries. An empty label means no
 * wallpaper is open.
 */
struct TWallpaperIdentity
{
    QString label;
    QString packagePrefix = QStringLiteral("com.lumra.wallpaper");
    QString packageName;
    int versionCode = 1;
    QString versionName = QStringLiteral("1.0");
    QString icon;
    int type = 0;
    // Stored in the project file and carried through it unchanged.
    QString keyStorePath;
    QString newKeyStorePath;
    QString apkPath;
    QString admobPublishId;
    // How the wallpaper behaves on the phone until its settings screen
    // changes it: seconds between photos (0 only on double tap, -1 each
    // time the screen is turned on), shuffled order, cross-fade, panning
    // with the home screen's pages (each 0 or 1), and the percent the photo
    // is darkened (0, 20, 40 or 60).
    int phoneInterval = 10;
    int phoneShuffle = 0;
    int phoneFade = 1;
    int phonePan = 1;
    int phoneDim = 0;

    /** The Android package as the build names it: the prefix without blanks, a dot, the name. */
    QString fullPackageName() const;

    /** The intervals the phone offers, in seconds, in the order its settings screen lists them. */
    static const QList<int> &phoneIntervals();
    /** The phone's settings as the wallpaper's photo list carries them: name and value. */
    QList<QPair<QString, QString>> phoneSettings() const;

    bool operator==(const TWallpaperIdentity &other) const;
    bool operator!=(const TWallpaperIdentity &other) const { return !(*this == other); }
};

/**
 * The last part of a new wallpaper's package, from its label: letters
 * folded to plain ASCII ("Été" gives "ete"), lower case, digits kept, the
 * rest left out, at most 40 characters, starting with a letter
 * ("wallpaper" when nothing is left), then "_" and unique (a few letters or
 * digits that set this wallpaper apart from others of the same name).
 */
QString PackageNameFromLabel(const QString &label, const QString &unique);

/**
 * The open wallpaper: its identity, its photos in wallpaper order, the
 * project file it came from and whether it has changes that are not saved.
 * The main window owns one and hands it to whatever reads or changes the
 * wallpaper (the photo list, saving and loading, packages, the build, the
 * phone view); each change is announced by a signal.
 */
class TWallpaper : public QObject
{
    Q_OBJECT
public:
    explicit TWallpaper(QObject *parent = nullptr);

    bool isOpen() const { return !m_identity.label.isEmpty(); }
    const TWallpaperIdentity &identity() const { return m_identity; }
    const TImageInfoList &photos() const { return m_photos; }
    int photoCount() const { return m_photos.imageCount(); }
    /** The project file the wallpaper was loaded from or last saved to; empty for a new one. */
    const QString &filePath() const { return m_filePath; }
    bool isModified() const { return m_modified; }

    /** Sets the identity; a change marks the wallpaper modified. */
    void setIdentity(const TWallpaperIdentity &identity);
    void setLabel(const QString &label);
    /** Sets the photos; a change marks the wallpaper modified. */
    void setPhotos(const TImageInfoList &photos);
    void setFilePath(const QString &path);
    void setModified(bool modified);

    /**
     * Makes this the wallpaper given, as saved: a new one (empty file path)
     * or one just read from filePath.
     */
    void reset(const TWallpaperIdentity &identity, const TImageInfoList &photos, const QString &filePath);
    /** No wallpaper open. */
    void close() { reset({}, {}, {}); }

Q_SIGNALS:
    void identityChanged();
    void photosChanged();
    void filePathChanged();
    void modifiedChanged(bool modified);

private:
    TWallpaperIdentity m_identity;
    TImageInfoList m_photos;
    QString m_filePath;
    bool m_modified = false;
};
