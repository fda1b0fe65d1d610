#pragma once

#include "util/progress.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QWidget;

/** The small window that shows what a long operation is doing; it has no close button. */
class ProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget *parent = nullptr);

    QLabel *objectLabel = nullptr;
    QWidget *progressPanel = nullptr;
    QProgressBar *pbOperate = nullptr;
    QLabel *percentLabel = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class ProgressWindow;
    bool m_closing = false;
};

/**
 * Progress in a small window: open, any number of show, close. show lets
 * the program handle pending events, so windows repaint while the
 * operation runs. One window at a time per reporter.
 */
class ProgressWindow : public ProgressReporter
{
public:
    ProgressWindow() = default;
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    /** Opens the window over owner's window (centred on the screen without one). */
    void open(QObject *owner) override;
    void show(const QString &operation, const QString &object, int position, int total) override;
    void close() override;
    bool isOpen() const override;
    /** The window while it is open, for tests. */
    ProgressDialog *window() const { return m_window; }

private:
    QPointer<ProgressDialog> m_window;
};
