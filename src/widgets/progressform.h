#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QWidget;

/** The small window that shows what a long operation is doing; it has no close button. */
class TfrmProgress : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmProgress(QWidget *parent = nullptr);

    QLabel *lblOpeObject = nullptr;
    QWidget *pnlProgress = nullptr;
    QProgressBar *pbOperate = nullptr;
    QLabel *lblProgress = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class TProgress;
    bool m_closing = false;
};

/**
 * Drives the one progress window: OpenProgress, any number of ShowProgress,
 * CloseProgress. ShowProgress lets the program handle pending events, so
 * windows repaint while the operation runs.
 */
class TProgress
{
public:
    static void OpenProgress(QWidget *over = nullptr);
    /** Both positions 0: no bar (the window gets lower). Otherwise totalPos must not be 0. */
    static void ShowProgress(const QString &operate, const QString &opeObject, int curPos, int totalPos);
    static void CloseProgress();
    static bool IsShow();
    /** The window while it is open, for tests. */
    static TfrmProgress *window();
};
