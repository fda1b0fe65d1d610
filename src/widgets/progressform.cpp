/*
 * Creates the progress dialog and gives ProgressWindow its open, show and close steps around it.
 * The QPointer to the dialog becomes null once the dialog deletes itself on close, which ends
 * every later call early. Each step lets pending events run so the window repaints while the
 * operation holds the thread. closeEvent only accepts after close has set m_closing.
 */
#include "widgets/progressform.h"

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

TfrmProgress::TfrmProgress(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProgress"));
    // Only the title hint is kept, so the title bar has no close, minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::NonModal);

    auto *hourGlass = new QLabel(this);
    hourGlass->setObjectName(QStringLiteral("imgHourGlass"));
    hourGlass->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(40, 40));
    hourGlass->setFixedSize(40, 40);

    lblOpeObject = new QLabel(this);
    lblOpeObject->setObjectName(QStringLiteral("lblOpeObject"));
    QFont bold = lblOpeObject->font();
    bold.setBold(true);
    lblOpeObject->setFont(bold);
    lblOpeObject->setMinimumWidth(485);
    lblOpeObject->setTextFormat(Qt::PlainText);

    pnlProgress = new QWidget(this);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    pbOperate = new QProgressBar(pnlProgress);
    pbOperate->setObjectName(QStringLiteral("pbOperate"));
    pbOperate->setRange(0, 100);
    pbOperate->setTextVisible(false);
    lblProgress = new QLabel(QStringLiteral("0%"), pnlProgress);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setFont(bold);
    lblProgress->setMinimumWidth(40);
    auto *strip = new QHBoxLayout(pnlProgress);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(pbOperate, 1);
    strip->addWidget(lblProgress);

    auto *top = new QHBoxLayout;
    top->addWidget(hourGlass);
    top->addWidget(lblOpeObject, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pnlProgress);
    resize(574, 68);
}

void TfrmProgress::closeEvent(QCloseEvent *event)
{
    // Only the operation itself closes the window.
    if (!m_closing)
        event->ignore();
}

void TfrmProgress::keyPressEvent(QKeyEvent *event)
{
    // Escape must not close it either.
    event->ignore();
}

ProgressWindow::~ProgressWindow()
{
    // A dialog already deleted leaves a null QPointer, and deleting null does nothing.
    delete m_window.data();
}

void ProgressWindow::open(QObject *owner)
{
    // While a window exists, another open keeps it rather than making a second one.
    if (m_window)
        return;
    auto *over = qobject_cast<QWidget *>(owner);
    auto *window = new TfrmProgress(over);
    window->setAttribute(Qt::WA_DeleteOnClose);
    m_window = window;
    window->show();
    // Moved after show, to the centre of the owner's window frame, or of the screen's available
    // area when owner is no widget.
    const QRect area = over ? over->window()->frameGeometry() : window->screen()->availableGeometry();
    window->move(area.center() - window->rect().center());
    window->repaint();
    // Excluding user input keeps clicks queued until the operation is under way.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ProgressWindow::show(const QString &operation, const QString &object, int position, int total)
{
    TfrmProgress *window = m_window;
    if (!window)
        return;
    window->setWindowTitle(operation);
    window->lblOpeObject->setText(object);
    // Positions 0 and 0 hide the bar panel and make the window 20 pixels lower; dropping the
    // minimum height first lets the resize shrink it.
    if (position == 0 && total == 0) {
        const int height = window->height();
        window->pnlProgress->hide();
        window->layout()->activate();
        window->setMinimumHeight(0);
        window->resize(window->width(), height - 20);
    } else {
        window->pnlProgress->show();
        // Percent in whole numbers: 3 of 8 gives 300 / 8 = 37.
        const int percent = total != 0 ? position * 100 / total : 0;
        window->pbOperate->setValue(percent);
        window->lblProgress->setText(QString::number(percent) + QLatin1Char('%'));
    }
    QApplication::processEvents();
    QThread::msleep(1);
}

void ProgressWindow::close()
{
    TfrmProgress *window = m_window;
    if (!window)
        return;
    window->lblProgress->setText(QStringLiteral("100%"));
    window->pbOperate->setValue(100);
    window->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The 100% bar stays visible for 100 ms before the window closes.
    QThread::msleep(100);
    window->m_closing = true;
    window->close();
    m_window = nullptr;
    // The deletion from close is deferred, so the parent can still be read; its window then
    // repaints the area the dialog covered.
    if (QWidget *main = window->parentWidget())
        main->window()->update();
}

bool ProgressWindow::isOpen() const
{
    return m_window && m_window->isVisible();
}
