#pragma once

#include <QObject>

class QAction;
class TImageView;
class TThumbnailList;
class TPhoneView;
class TWallpaper;

/**
 * The main window's phone view: the toggle actPhoneView (the window places
 * it in its zoom bar and View menu), the TPhoneView that then takes the
 * preview's place in the preview's layout and follows the photo the preview
 * shows, framed as the wallpaper's entry for it frames it, and a warning badge on every thumbnail of list whose photo
 * will look soft on the chosen phone screen. It belongs to window.
 */
class TPhonePreview : public QObject
{
    Q_OBJECT
public:
    TPhonePreview(QWidget *window, TImageView *preview, TThumbnailList *list, TWallpaper *wallpaper);

    QAction *toggleAction() const { return actPhoneView; }
    TPhoneView *phoneView() const { return m_view; }
    /** True when the photo at path will look soft on the chosen screen (its file's header is read once). */
    bool looksSoft(const QString &path) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPhoneMode(bool on);
    void followPreview();

    TImageView *m_preview;
    TThumbnailList *m_list;
    TWallpaper *m_wallpaper;
    QAction *actPhoneView = nullptr;
    TPhoneView *m_view = nullptr;
};
