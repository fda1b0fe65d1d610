#pragma once

#include "project/imageinfo.h"
#include "project/phonesettings.h"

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
struct WallpaperIdentity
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
    /**
     * Whether the program proposes a focal point for each photo the user
     * has not framed (from its faces, else its most salient part): 1; 0,
     * the default for now, keeps such photos centred.
     */
    int proposeFraming = 0;
    // How the wallpaper behaves on the phone until its settings screen
    // changes it (the settings of builtInPhoneSettings()).
    PhoneSettingValues phone;

    /** The Android package as the build names it: the prefix without blanks, a dot, the name. */
    QString fullPackageName() const;

    /** The phone's settings as the wallpaper's photo list carries them: name and value, in table order. */
    QList<QPair<QString, QString>> phoneSettings(const PhoneSettingTable &table = builtInPhoneSettings()) const
    {
        return phone.attributes(table);
    }

    bool operator==(const WallpaperIdentity &other) const;
    bool operator!=(const WallpaperIdentity &other) const { return !(*this == other); }
};

/**
 * The last part of a new wallpaper's package, from its label: letters
 * folded to plain ASCII ("Été" gives "ete"), lower case, digits kept, the
 * rest left out, at most 40 characters, starting with a letter
 * ("wallpaper" when nothing is left), then "_" and unique (a few letters or
 * digits that set this wallpaper apart from others of the same name).
 */
QString packageNameFromLabel(const QString &label, const QString &unique);

/**
 * The open wallpaper: its identity, its photos in wallpaper order, the
 * project file it came from and whether it has changes that are not saved.
 * The main window owns one and hands it to whatever reads or changes the
 * wallpaper (the photo list, saving and loading, packages, the build, the
 * phone view); each change is announced by a signal.
 */
class Wallpaper : public QObject
{
    Q_OBJECT
public:
    explicit Wallpaper(QObject *parent = nullptr);

    bool isOpen() const { return !m_identity.label.isEmpty(); }
    const WallpaperIdentity &identity() const { return m_identity; }
    const ImageInfoList &photos() const { return m_photos; }
    int photoCount() const { return m_photos.imageCount(); }
    /** The project file the wallpaper was loaded from or last saved to; empty for a new one. */
    const QString &filePath() const { return m_filePath; }
    bool isModified() const { return m_modified; }

    /** Sets the identity; a change marks the wallpaper modified. */
    void setIdentity(const WallpaperIdentity &identity);
    void setLabel(const QString &label);
    /** Sets the photos; a change marks the wallpaper modified. */
    void setPhotos(const ImageInfoList &photos);
    void setFilePath(const QString &path);
    void setModified(bool modified);

    /**
     * Makes this the wallpaper given, as saved: a new one (empty file path)
     * or one just read from filePath.
     */
    void reset(const WallpaperIdentity &identity, const ImageInfoList &photos, const QString &filePath);
    /** No wallpaper open. */
    void close() { reset({}, {}, {}); }

Q_SIGNALS:
    void identityChanged();
    void photosChanged();
    void filePathChanged();
    void modifiedChanged(bool modified);
    /** Another wallpaper took this one's place (new, loaded, imported): emitted after the other signals of reset. */
    void replaced();

private:
    WallpaperIdentity m_identity;
    ImageInfoList m_photos;
    QString m_filePath;
    bool m_modified = false;
};
