#pragma once

#include <QObject>

class QAction;
class ImageView;
class ListCommands;
class ThumbnailList;
class PhoneView;
class Wallpaper;

/**
 * The main window's phone view: the toggle m_phoneViewAction (the window places
 * it in its zoom bar and View menu), the PhoneView that then takes the
 * preview's place in the preview's layout and follows the photo the preview
 * shows, framed as the wallpaper's entry for it frames it and drawn by the
 * wallpaper's phone settings, and a warning badge on every thumbnail of list whose photo
 * will look soft on the chosen phone screen. It belongs to window.
 *
 * What the user frames in the view becomes the photo's framing in the
 * wallpaper, one step of the list's history per change.
 */
class PhonePreview : public QObject
{
    Q_OBJECT
public:
    PhonePreview(
        QWidget *window, ImageView *preview, ThumbnailList *list, Wallpaper *wallpaper, ListCommands *commands);

    QAction *toggleAction() const { return m_phoneViewAction; }
    PhoneView *phoneView() const { return m_view; }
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

    ImageView *m_preview;
    ThumbnailList *m_list;
    Wallpaper *m_wallpaper;
    ListCommands *m_commands;
    QAction *m_phoneViewAction = nullptr;
    PhoneView *m_view = nullptr;
};
