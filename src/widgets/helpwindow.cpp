/*
 * Runs the program's single help window. showHelp creates it on first use and loads the document,
 * dropping the window again if the document loads empty; it then scrolls to the anchor and brings
 * the window forward. The window deletes itself on close, and the static QPointer then reads null,
 * so the next showHelp builds a fresh one. The constructor builds a tool-button bar over a
 * QTextBrowser, wires back, home, close and Escape, translates the form and places it on parent's
 * screen.
 */
#include "widgets/helpwindow.h"

#include "lang/ui/formtranslator.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

QPointer<HelpWindow> HelpWindow::s_instance;

HelpWindow *HelpWindow::instance()
{
    return s_instance.data();
}

bool HelpWindow::showHelp(QWidget *parent, const QString &document, const QString &anchor)
{
    // The file is checked before any window exists, so a missing document creates nothing.
    if (!QFileInfo(document).isFile())
        return false;
    // An open window is reused as it is: its document is not loaded again, only the anchor moves.
    if (!s_instance) {
        s_instance = new HelpWindow(parent);
        if (!s_instance->openDocument(document)) {
            // Deleting resets the QPointer to null, so a later call tries again from scratch.
            delete s_instance;
            return false;
        }
    }
    s_instance->goTo(anchor);
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return true;
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setProperty("languageFile", QStringLiteral("uHelp.lng"));
    // Closing deletes the window, which also clears s_instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QApplication::windowIcon());

    m_helpBackButton = new QToolButton(this);
    m_helpBackButton->setObjectName(QStringLiteral("btnHelpBack"));
    m_helpBackButton->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    m_helpBackButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_helpBackButton->setAutoRaise(true);
    // Back stays disabled until the browser reports history, through the backwardAvailable
    // connection below.
    m_helpBackButton->setEnabled(false);
    m_helpHomeButton = new QToolButton(this);
    m_helpHomeButton->setObjectName(QStringLiteral("btnHelpHome"));
    m_helpHomeButton->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    m_helpHomeButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_helpHomeButton->setAutoRaise(true);
    m_helpCloseButton = new QToolButton(this);
    m_helpCloseButton->setObjectName(QStringLiteral("btnHelpClose"));
    m_helpCloseButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_helpCloseButton->setAutoRaise(true);

    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("brwHelp"));
    m_browser->setOpenExternalLinks(true);
    m_browser->setOpenLinks(true);
    m_browser->setFrameShape(QFrame::NoFrame);
    // Keyboard selection is added to the browser interaction so link addresses can be selected
    // from the keyboard too.
    m_browser->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    bar->addWidget(m_helpBackButton);
    bar->addWidget(m_helpHomeButton);
    bar->addStretch();
    bar->addWidget(m_helpCloseButton);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_browser, 1);

    connect(m_helpBackButton, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    // Home passes an empty anchor, which goTo treats as the top of the document.
    connect(m_helpHomeButton, &QToolButton::clicked, this, [this] { goTo(QString()); });
    connect(m_helpCloseButton, &QToolButton::clicked, this, &QWidget::close);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_helpBackButton, &QWidget::setEnabled);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    translateForm(this);
    placeOnScreen(parent);
}

void HelpWindow::placeOnScreen(QWidget *parent)
{
    // As large as reads well, but never beyond the screen's free area, with
    // room for the title bar the window manager adds (a 1024 x 700 screen
    // shows all of it); centred over the main window, inside that area.
    const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Without a screen the fallback area is exactly 760 x 640, so the window keeps its preferred
    // size.
    const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 760, 640);
    constexpr int kFrameWidth = 8;
    constexpr int kTitleBarHeight = 40;
    // Example: a free area of 800 x 600 leaves 784 x 552 after the frame, so the window becomes
    // 760 x 552.
    const QSize size = QSize(760, 640).boundedTo(free.size() - QSize(2 * kFrameWidth, kTitleBarHeight + kFrameWidth));
    resize(size);
    // The placed rectangle includes the frame and title bar, so those are kept inside the free
    // area as well.
    QRect placed(QPoint(0, 0), size + QSize(2 * kFrameWidth, kTitleBarHeight + kFrameWidth));
    placed.moveCenter(parent && parent->window() ? parent->window()->frameGeometry().center() : free.center());
    // Clamping after centring pulls the window back inside the free area when the main window sits
    // near an edge.
    placed.moveLeft(qBound(free.left(), placed.left(), free.right() + 1 - placed.width()));
    placed.moveTop(qBound(free.top(), placed.top(), free.bottom() + 1 - placed.height()));
    move(placed.topLeft());
}

bool HelpWindow::openDocument(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    m_browser->setSource(QUrl::fromLocalFile(path));
    // A document that loads empty counts as unreadable, and showHelp then discards the window.
    return !m_browser->document()->isEmpty();
}

void HelpWindow::goTo(const QString &anchor)
{
    // An empty anchor scrolls to the top, because scrollToAnchor is given only real names.
    if (anchor.isEmpty())
        m_browser->verticalScrollBar()->setValue(0);
    else
        m_browser->scrollToAnchor(anchor);
}
