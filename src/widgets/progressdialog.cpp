/*
 * Builds a progress window with no close button and runs it through the open, show and close
 * sequence of ProgressWindow. The dialog is held in a QPointer and deletes itself when closed, so
 * the pointer then reads null and every later call returns early. open, show and close let the
 * event loop run, so the window paints while the caller's operation keeps the thread busy. close
 * sets m_closing, the only state in which closeEvent accepts.
 */
#include "widgets/progressdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

ProgressDialog::ProgressDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProgress"));
    // Customizing with only a title hint leaves the title bar without close, minimize or maximize
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::NonModal);

    auto *hourGlass = new QLabel(this);
    hourGlass->setObjectName(QStringLiteral("imgHourGlass"));
    hourGlass->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(40, 40));
    hourGlass->setFixedSize(40, 40);

    objectLabel = new QLabel(this);
    objectLabel->setObjectName(QStringLiteral("lblOpeObject"));
    QFont bold = objectLabel->font();
    bold.setBold(true);
    objectLabel->setFont(bold);
    objectLabel->setMinimumWidth(485);
    objectLabel->setTextFormat(Qt::PlainText);

    progressPanel = new QWidget(this);
    progressPanel->setObjectName(QStringLiteral("pnlProgress"));
    pbOperate = new QProgressBar(progressPanel);
    pbOperate->setObjectName(QStringLiteral("pbOperate"));
    pbOperate->setRange(0, 100);
    pbOperate->setTextVisible(false);
    percentLabel = new QLabel(QStringLiteral("0%"), progressPanel);
    percentLabel->setObjectName(QStringLiteral("lblProgress"));
    percentLabel->setFont(bold);
    percentLabel->setMinimumWidth(40);
    auto *strip = new QHBoxLayout(progressPanel);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(pbOperate, 1);
    strip->addWidget(percentLabel);

    auto *top = new QHBoxLayout;
    top->addWidget(hourGlass);
    top->addWidget(objectLabel, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(progressPanel);
    resize(574, 68);
}

void ProgressDialog::closeEvent(QCloseEvent *event)
{
    // Only the operation itself closes the window.
    if (!m_closing)
        event->ignore();
}

void ProgressDialog::keyPressEvent(QKeyEvent *event)
{
    // Escape must not close it either.
    event->ignore();
}

ProgressWindow::~ProgressWindow()
{
    // If the dialog is already gone the QPointer gives null and this delete does nothing.
    delete m_window.data();
}

void ProgressWindow::open(QObject *owner)
{
    // A second open while a window lives keeps the first one.
    if (m_window)
        return;
    auto *over = qobject_cast<QWidget *>(owner);
    auto *window = new ProgressDialog(over);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    window->show();
    // Centred after show, over the owner's whole window frame, or over the screen's free area when
    // owner is no widget.
    const QRect area = over ? over->window()->frameGeometry() : window->screen()->availableGeometry();
    window->move(area.center() - window->rect().center());
    window->repaint();
    // User input stays queued, so clicks cannot reach the program before the operation starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::show(const QString &operation, const QString &object, int position, int total)
{
    ProgressDialog *window = m_window;
    if (!window)
        return;
    window->setWindowTitle(operation);
    window->objectLabel->setText(object);
    // Both 0 means no bar: the panel hides and the window becomes 20 pixels lower, with the
    // minimum height dropped first so the resize can go below it.
    if (position == 0 && total == 0) {
        const int height = window->height();
        window->progressPanel->hide();
        window->layout()->activate();
        window->setMinimumHeight(0);
        window->resize(window->width(), height - 20);
    } else {
        window->progressPanel->show();
        // Integer percent: position 3 of total 8 gives 300 / 8 = 37.
        const int percent = total != 0 ? position * 100 / total : 0;
        window->pbOperate->setValue(percent);
        window->percentLabel->setText(QString::number(percent) + QLatin1Char('%'));
    }
    QApplication::processEvents();
    QThread::msleep(1);
}

void ProgressWindow::close()
{
    ProgressDialog *window = m_window;
    if (!window)
        return;
    window->percentLabel->setText(QStringLiteral("100%"));
    window->pbOperate->setValue(100);
    window->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The full bar stays in sight for a tenth of a second before the window goes.
    QThread::msleep(100);
    window->m_closing = true;
    window->close();
    m_window = nullptr;
    // Close with WA_DeleteOnClose defers the deletion, so parentWidget is still readable here; the
    // owner's window repaints where the dialog stood.
    if (QWidget *main = window->parentWidget())
        main->window()->update();
}

bool ProgressWindow::isOpen() const
{
    return m_window && m_window->isVisible();
}
