#include "shell/welcomepanel.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/ui/formtranslator.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kPathRole = Qt::UserRole + 1;

} // namespace

TWelcomePanel::TWelcomePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlWelcome"));
    setProperty("languageFile", QStringLiteral("uWelcomePanel.lng"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    lblWelcomeTitle = new QLabel(this);
    lblWelcomeTitle->setObjectName(QStringLiteral("lblWelcomeTitle"));
    lblWelcomeTitle->setAlignment(Qt::AlignCenter);
    lblWelcomeTitle->setWordWrap(true);
    QFont titleFont = lblWelcomeTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    lblWelcomeTitle->setFont(titleFont);

    lblWelcomeText = new QLabel(this);
    lblWelcomeText->setObjectName(QStringLiteral("lblWelcomeText"));
    lblWelcomeText->setAlignment(Qt::AlignCenter);
    lblWelcomeText->setWordWrap(true);
    lblWelcomeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A wrapped label given only an alignment is laid out too narrow: it gets its width.
    lblWelcomeText->setFixedWidth(520);

    lblThumbnail = new QLabel(this);
    lblThumbnail->setObjectName(QStringLiteral("lblThumbnail"));
    lblThumbnail->setAlignment(Qt::AlignCenter);
    lblThumbnail->hide();

    pnlWelcomeButtons = new QWidget(this);
    pnlWelcomeButtons->setObjectName(QStringLiteral("pnlWelcomeButtons"));
    m_buttonLayout = new QHBoxLayout(pnlWelcomeButtons);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonLayout->setSpacing(16);

    lblDropHint = new QLabel(this);
    lblDropHint->setObjectName(QStringLiteral("lblDropHint"));
    lblDropHint->setAlignment(Qt::AlignCenter);
    lblDropHint->setWordWrap(true);
    lblDropHint->setMinimumSize(360, 110);
    lblDropHint->setStyleSheet(QStringLiteral("QLabel#lblDropHint { border: 2px dashed #8aa0c0; border-radius: 12px;"
                                              " color: #50607a; padding: 16px; background: #f6f9fd; }"));

    // The recent wallpapers: a click opens one; a missing one is marked,
    // and can be taken off the list by its menu or all at once.
    pnlRecent = new QWidget(this);
    pnlRecent->setObjectName(QStringLiteral("pnlRecent"));
    auto *recentTitle = new QLabel(Msg(MessageId::RecentWallpapersTitle), pnlRecent);
    recentTitle->setObjectName(QStringLiteral("lblRecentTitle"));
    QFont recentFont = recentTitle->font();
    recentFont.setBold(true);
    recentTitle->setFont(recentFont);
    lstRecent = new QListWidget(pnlRecent);
    lstRecent->setObjectName(QStringLiteral("lstRecent"));
    lstRecent->setFixedWidth(520);
    lstRecent->setSelectionMode(QAbstractItemView::SingleSelection);
    lstRecent->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click or Enter chooses; handled once the list's own event is over
    // (opening refills the list), and once when a click also activates.
    auto choose = [this](QListWidgetItem *item) {
        const QString path = item->data(kPathRole).toString();
        if (m_choosing)
            return;
        m_choosing = true;
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                m_choosing = false;
                Q_EMIT recentChosen(path);
            },
            Qt::QueuedConnection);
    };
    connect(lstRecent, &QListWidget::itemActivated, this, choose);
    connect(lstRecent, &QListWidget::itemClicked, this, choose);
    connect(lstRecent, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QListWidgetItem *item = lstRecent->itemAt(pos);
        if (!item)
            return;
        QMenu menu(this);
        const QString path = item->data(kPathRole).toString();
        connect(menu.addAction(Msg(MessageId::RecentForget)), &QAction::triggered, this,
            [this, path] { Q_EMIT forgetRecentRequested(path); });
        menu.exec(lstRecent->viewport()->mapToGlobal(pos));
    });
    btnForgetMissing = new QToolButton(pnlRecent);
    btnForgetMissing->setObjectName(QStringLiteral("btnForgetMissing"));
    btnForgetMissing->setText(Msg(MessageId::RecentForgetMissing));
    btnForgetMissing->setAutoRaise(true);
    connect(btnForgetMissing, &QToolButton::clicked, this, [this] { Q_EMIT forgetRecentRequested(QString()); });
    auto *recentLayout = new QVBoxLayout(pnlRecent);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->addWidget(recentTitle);
    recentLayout->addWidget(lstRecent);
    recentLayout->addWidget(btnForgetMissing, 0, Qt::AlignRight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    layout->addStretch(2);
    layout->addWidget(lblThumbnail, 0, Qt::AlignHCenter);
    layout->addWidget(lblWelcomeTitle);
    layout->addWidget(lblWelcomeText, 0, Qt::AlignHCenter);
    layout->addWidget(pnlWelcomeButtons, 0, Qt::AlignHCenter);
    layout->addWidget(pnlRecent, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(lblDropHint, 0, Qt::AlignHCenter);
    layout->addStretch(3);

    TranslateForm(this);
    showMode(NoWallpaper);
}

void TWelcomePanel::setStartActions(const QList<QAction *> &actions)
{
    m_startActions = actions;
    showMode(m_mode);
}

void TWelcomePanel::setAddActions(const QList<QAction *> &actions)
{
    m_addActions = actions;
    showMode(m_mode);
}

void TWelcomePanel::setMissingActions(const QList<QAction *> &actions)
{
    m_missingActions = actions;
    showMode(m_mode);
}

void TWelcomePanel::setRecentWallpapers(const QStringList &paths)
{
    m_recent = paths;
    showRecent();
}

void TWelcomePanel::showRecent()
{
    lstRecent->clear();
    bool missing = false;
    for (const QString &path : qAsConst(m_recent)) {
        const QString name = QFileInfo(path).completeBaseName();
        const bool gone = !QFileInfo(path).isFile();
        auto *item = new QListWidgetItem(gone ? Msg(MessageId::RecentWallpaperMissing, { name }) : name, lstRecent);
        item->setData(kPathRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
        if (gone) {
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            missing = true;
        }
    }
    // As many rows as there are entries, so the list never scrolls.
    const int rows = qMax(1, lstRecent->count());
    lstRecent->setFixedHeight(rows * qMax(lstRecent->sizeHintForRow(0), 18) + 2 * lstRecent->frameWidth() + 4);
    btnForgetMissing->setVisible(missing);
    pnlRecent->setVisible(m_mode == NoWallpaper && !m_recent.isEmpty());
}

void TWelcomePanel::setButtons(const QList<QAction *> &actions)
{
    // The buttons stay while they are the same: one of them may be the
    // button whose click is being handled right now.
    if (actions == m_buttonActions && m_buttonLayout->count() == actions.size())
        return;
    m_buttonActions = actions;
    while (QLayoutItem *entry = m_buttonLayout->takeAt(0)) {
        if (QWidget *button = entry->widget()) {
            button->hide();
            button->deleteLater();
        }
        delete entry;
    }
    for (QAction *action : actions) {
        auto *button = new QToolButton(pnlWelcomeButtons);
        button->setObjectName(QStringLiteral("btnWelcome") + action->objectName().mid(3));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(40, 40));
        button->setMinimumSize(150, 84);
        // The shortcut under the caption, so the keyboard way is learnt too.
        if (!action->shortcut().isEmpty()) {
            button->setText(action->text().remove(QLatin1Char('&')) + QLatin1Char('\n')
                + action->shortcut().toString(QKeySequence::NativeText));
            connect(action, &QAction::changed, button, [button, action] {
                button->setText(action->text().remove(QLatin1Char('&')) + QLatin1Char('\n')
                    + action->shortcut().toString(QKeySequence::NativeText));
            });
        }
        m_buttonLayout->addWidget(button);
    }
    pnlWelcomeButtons->setVisible(!actions.isEmpty());
}

void TWelcomePanel::showMode(Mode mode, const QString &name, const QString &detail)
{
    m_mode = mode;
    switch (mode) {
    case NoWallpaper:
        lblWelcomeTitle->setText(m_titleNoWallpaper);
        lblWelcomeText->setText(m_textNoWallpaper);
        setButtons(m_startActions);
        break;
    case EmptyWallpaper:
        lblWelcomeTitle->setText(name);
        lblWelcomeText->setText(m_textEmptyWallpaper);
        setButtons(m_addActions);
        break;
    case NothingSelected:
        lblWelcomeTitle->setText(name);
        lblWelcomeText->setText(m_textNothingSelected);
        setButtons({});
        break;
    case PhotoMissing:
        lblWelcomeTitle->setText(name);
        lblWelcomeText->setText(Msg(MessageId::PhotoFileMissing, { detail }));
        setButtons(m_missingActions);
        break;
    case PhotoUnreadable:
        // detail: the reader's own words, naming the file.
        lblWelcomeTitle->setText(name);
        lblWelcomeText->setText(detail);
        setButtons(m_missingActions);
        break;
    case PhotoOpening:
        lblWelcomeTitle->setText(name);
        lblWelcomeText->setText(Msg(MessageId::PhotoOpening));
        setButtons({});
        break;
    }
    if (mode != PhotoOpening) {
        lblThumbnail->clear();
        lblThumbnail->hide();
    }
    lblWelcomeText->setMinimumHeight(lblWelcomeText->heightForWidth(lblWelcomeText->width()));
    lblDropHint->setText(m_dropHint);
    lblDropHint->setVisible(mode != PhotoMissing && mode != PhotoUnreadable && mode != PhotoOpening);
    showRecent();
}

void TWelcomePanel::showOpening(const QString &name, const QImage &thumbnail)
{
    showMode(PhotoOpening, name);
    lblThumbnail->setPixmap(QPixmap::fromImage(thumbnail));
    lblThumbnail->setVisible(!thumbnail.isNull());
}
