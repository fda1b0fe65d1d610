#include "widgets/helpwindow.h"

#include "lang/ui/formtranslator.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

QPointer<TfrmHelp> TfrmHelp::s_instance;

TfrmHelp *TfrmHelp::instance()
{
    return s_instance.data();
}

bool TfrmHelp::showHelp(QWidget *parent, const QString &document, const QString &anchor)
{
    if (!QFileInfo(document).isFile())
        return false;
    if (!s_instance) {
        s_instance = new TfrmHelp(parent);
        if (!s_instance->openDocument(document)) {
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

TfrmHelp::TfrmHelp(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmHelp"));
    setProperty("languageFile", QStringLiteral("uHelp.lng"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(QApplication::windowIcon());

    btnHelpBack = new QToolButton(this);
    btnHelpBack->setObjectName(QStringLiteral("btnHelpBack"));
    btnHelpBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    btnHelpBack->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnHelpBack->setAutoRaise(true);
    btnHelpBack->setEnabled(false);
    btnHelpHome = new QToolButton(this);
    btnHelpHome->setObjectName(QStringLiteral("btnHelpHome"));
    btnHelpHome->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    btnHelpHome->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnHelpHome->setAutoRaise(true);
    btnHelpClose = new QToolButton(this);
    btnHelpClose->setObjectName(QStringLiteral("btnHelpClose"));
    btnHelpClose->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnHelpClose->setAutoRaise(true);

    brwHelp = new QTextBrowser(this);
    brwHelp->setObjectName(QStringLiteral("brwHelp"));
    brwHelp->setOpenExternalLinks(true);
    brwHelp->setOpenLinks(true);
    brwHelp->setFrameShape(QFrame::NoFrame);
    brwHelp->setTextInteractionFlags(Qt::TextBrowserInteraction | Qt::TextSelectableByKeyboard);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    bar->addWidget(btnHelpBack);
    bar->addWidget(btnHelpHome);
    bar->addStretch();
    bar->addWidget(btnHelpClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(brwHelp, 1);

    connect(btnHelpBack, &QToolButton::clicked, brwHelp, &QTextBrowser::backward);
    connect(btnHelpHome, &QToolButton::clicked, this, [this] { goTo(QString()); });
    connect(btnHelpClose, &QToolButton::clicked, this, &QWidget::close);
    connect(brwHelp, &QTextBrowser::backwardAvailable, btnHelpBack, &QWidget::setEnabled);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    TranslateForm(this);
    resize(760, 640);
    if (parent && parent->window()) {
        const QRect area = parent->window()->frameGeometry();
        move(area.center() - rect().center());
    }
}

bool TfrmHelp::openDocument(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return false;
    brwHelp->setSource(QUrl::fromLocalFile(path));
    return !brwHelp->document()->isEmpty();
}

void TfrmHelp::goTo(const QString &anchor)
{
    if (anchor.isEmpty())
        brwHelp->verticalScrollBar()->setValue(0);
    else
        brwHelp->scrollToAnchor(anchor);
}
