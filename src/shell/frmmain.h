#pragma once

#include <QMainWindow>

class QAction;
class QLabel;

/**
 * The main window: the wallpaper composer. It owns the open wallpaper's
 * photo list; the wallpaper's name and package identity live in UserConfig.
 * Unsaved changes are the enabled state of actSaveProject.
 */
class TfrmMain : public QMainWindow
{
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);

    /** The project file the wallpaper was loaded from; empty for a new one. */
    const QString &projectPath() const { return fProjectPath; }
    /** The preview zoom the user chose, in percent of the photo's physical size. */
    double oldZoom() const { return fOldZoom; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    /** True when the window may close: nothing unsaved, or the user chose. */
    bool FormCloseQuery();
    void createActions();
    void createLayout();

    QString fProjectPath;
    double fOldZoom = 100;
    bool m_shownOnce = false;

    QWidget *pnlMain = nullptr;
    QLabel *stbPanel = nullptr;
    QAction *actSaveProject = nullptr;
};
