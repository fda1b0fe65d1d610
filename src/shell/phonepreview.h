#pragma once

#include <QObject>

class QAction;
class TfrmMain;
class TPhoneView;

/**
 * The main window's phone view: the toggle actPhoneView in the preview's
 * zoom bar and the View menu, the TPhoneView that then takes the preview's
 * place and follows the photo the preview shows, and a warning badge on
 * every thumbnail whose photo will look soft on the chosen phone screen.
 * Installed once the window's controls exist; it belongs to the window.
 */
class TPhonePreview : public QObject
{
    Q_OBJECT
public:
    explicit TPhonePreview(TfrmMain *window);

    QAction *toggleAction() const { return actPhoneView; }
    TPhoneView *phoneView() const { return m_view; }
    /** True when the photo at path will look soft on the chosen screen (its file's header is read once). */
    bool looksSoft(const QString &path) const;

private:
    void setPhoneMode(bool on);
    void followPreview();

    TfrmMain *m_window;
    QAction *actPhoneView = nullptr;
    TPhoneView *m_view = nullptr;
};
