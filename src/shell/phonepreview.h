#pragma once

#include "project/wallpapergeometry.h"

#include <QObject>

class QAction;
class AdbTool;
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
    /**
     * The geometry of the photo at path on the chosen screen, filling it or
     * fitted (its file's header is read once); invalid when it cannot be read.
     */
    WallpaperGeometry geometryOf(const QString &path, FramingFit fit = FramingFit::Fill) const;
    /** The geometry of the list's photo in row, framed as its entry in the wallpaper says. */
    WallpaperGeometry geometryOf(int row) const;
    /** True when the photo at path will look soft on the chosen screen (the rule of WallpaperGeometry::soft). */
    bool looksSoft(const QString &path, FramingFit fit = FramingFit::Fill) const;
    /** True when the list's photo in row will look soft, framed as its entry says: its thumbnail's mark. */
    bool looksSoft(int row) const;
    /** The row of the wallpaper's photo the view shows (the selected one), or -1. */
    int shownPhoto() const;
    /** True when the shown photo's focus is not at its centre. */
    bool canCentre() const;
    /** Puts the shown photo's focus back at its centre: one step of the history. */
    void centre();
    /**
     * Offers the screens of the phones bridge lists first in the view's
     * screen list, from every listing (the no-phone dialog's, a build's), and
     * asks for one listing, off the main thread, whenever the view is
     * turned on.
     */
    void followBridge(AdbTool *bridge);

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
    AdbTool *m_bridge = nullptr;
    /** What the view was last given: the picture's key, the photo's size and framing. */
    qint64 m_shownPicture = 0;
    QSize m_shownSource;
    PhotoFraming m_shownFraming;
};
