#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QHBoxLayout;
class QImage;
class QListWidget;
class QToolButton;

/**
 * What the preview area shows when it has no photo to show: the ways into
 * a wallpaper when none is open, the ways to add photos to an empty one, a
 * hint when nothing is selected, or why a selected photo cannot be shown.
 * Photos and folders can be dropped anywhere on the window meanwhile. Its
 * texts come from its language file.
 */
class WelcomePanel : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString titleNoWallpaper MEMBER m_titleNoWallpaper)
    Q_PROPERTY(QString textNoWallpaper MEMBER m_textNoWallpaper)
    Q_PROPERTY(QString textEmptyWallpaper MEMBER m_textEmptyWallpaper)
    Q_PROPERTY(QString textNothingSelected MEMBER m_textNothingSelected)
    Q_PROPERTY(QString dropHint MEMBER m_dropHint)
public:
    enum Mode { NoWallpaper, EmptyWallpaper, NothingSelected, PhotoMissing, PhotoUnreadable, PhotoOpening };

    explicit WelcomePanel(QWidget *parent = nullptr);

    /** The commands offered with no wallpaper open (new, load, import). */
    void setStartActions(const QList<QAction *> &actions);
    /** The commands offered in an empty wallpaper (add photos, add a folder). */
    void setAddActions(const QList<QAction *> &actions);
    /** The commands offered for a photo whose file is gone (remove). */
    void setMissingActions(const QList<QAction *> &actions);

    /**
     * The recent wallpapers' project files, newest first, listed while no
     * wallpaper is open; those whose file is gone are marked.
     */
    void setRecentWallpapers(const QStringList &paths);

    /** Shows mode; name is the wallpaper's name, detail the missing photo's path. */
    void showMode(Mode mode, const QString &name = QString(), const QString &detail = QString());
    /** The selected photo is still being read: its name and its thumbnail (may be null) stand in for it. */
    void showOpening(const QString &name, const QImage &thumbnail);
    Mode mode() const { return m_mode; }

Q_SIGNALS:
    /** A recent wallpaper was chosen from the list. */
    void recentChosen(const QString &path);
    /** A recent wallpaper (an empty path: every missing one) is to go off the list. */
    void forgetRecentRequested(const QString &path);

private:
    void showRecent();
    void setButtons(const QList<QAction *> &actions);

    Mode m_mode = NoWallpaper;
    QList<QAction *> m_startActions;
    QList<QAction *> m_addActions;
    QList<QAction *> m_missingActions;
    QList<QAction *> m_buttonActions;
    QString m_titleNoWallpaper;
    QString m_textNoWallpaper;
    QString m_textEmptyWallpaper;
    QString m_textNothingSelected;
    QString m_dropHint;

    QLabel *m_welcomeTitleLabel = nullptr;
    QLabel *m_welcomeTextLabel = nullptr;
    QWidget *m_welcomeButtonsPanel = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    QLabel *m_dropHintLabel = nullptr;
    QLabel *m_thumbnailLabel = nullptr;
    QWidget *m_recentPanel = nullptr;
    QListWidget *m_recentList = nullptr;
    QToolButton *m_forgetMissingButton = nullptr;
    QStringList m_recent;
    bool m_choosing = false;
};
