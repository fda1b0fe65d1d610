#pragma once

#include <QObject>

class QAction;
class TImageView;
class TListCommands;
class TThumbnailList;
class TPhoneView;
class TWallpaper;

/**
 * The main window's phone view: the toggle actPhoneView (the window places
 * it in its zoom bar and View menu), the TPhoneView that then takes the
 * preview's place in the preview's layout and follows the photo the preview
 * shows, framed as the wallpaper's entry for it frames it and drawn by the
 * wallpaper's phone settings, and a warning badge on every thumbnail of list whose photo
 * will look soft on the chosen phone screen. It belongs to window.
 *
 * What the user frames in the view becomes the photo's framing in the
 * wallpaper, one step of the list's history per change.
 */
class TPhonePreview : public QObject
{
    Q_OBJECT
public:
    TPhonePreview(
        QWidget *window, TImageView *preview, TThumbnailList *list, TWallpaper *wallpaper, TListCommands *commands);

    QAction *toggleAction() const { return actPhoneView; }
    TPhoneView *phoneView() const { return m_view; }
    /** True when the photo at path will look soft on the chosen screen (its file's header is read once). */
    bool looksSoft(const QString &path) const;
    /** The row of the wallpaper's photo the view shows (the selected one), or -1. */
    int shownPhoto() const;
    /** True when the shown photo's focus is not at its centre. */
    bool canCentre() const;
    /** Puts the shown photo's focus back at its centre: one step of the history. */
    void centre();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPhoneMode(bool on);
    void followPreview();

    TImageView *m_preview;
    TThumbnailList *m_list;
    TWallpaper *m_wallpaper;
    TListCommands *m_commands;
    QAction *actPhoneView = nullptr;
    TPhoneView *m_view = nullptr;
};
