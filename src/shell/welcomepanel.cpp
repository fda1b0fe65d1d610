/*
 * Shows, in place of a photo, a title, a text, a row of command buttons, a drop hint and, while no
 * wallpaper is open, the list of recent wallpapers. showMode picks the texts and the button
 * actions for a Mode and then refreshes the recent list. Each setter for an action list reruns
 * showMode, and the recent-paths setter reruns showRecent, so a change shows at once. The
 * Q_PROPERTY texts are read each time showMode runs, which is why translateForm runs before the
 * first showMode. Choosing from the recent list or its menu only emits signals.
 */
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

// The item data role holding a recent entry's full path, since the shown text is only its base
// name or the missing message.
constexpr int kPathRole = Qt::UserRole + 1;

} // namespace

WelcomePanel::WelcomePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlWelcome"));
    setProperty("languageFile", QStringLiteral("uWelcomePanel.lng"));
    // A white background, painted because autoFillBackground is on.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);

    m_welcomeTitleLabel = new QLabel(this);
    m_welcomeTitleLabel->setObjectName(QStringLiteral("lblWelcomeTitle"));
    m_welcomeTitleLabel->setAlignment(Qt::AlignCenter);
    m_welcomeTitleLabel->setWordWrap(true);
    QFont titleFont = m_welcomeTitleLabel->font();
    // The title is bold and 1.8 times the default point size.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.8);
    titleFont.setBold(true);
    m_welcomeTitleLabel->setFont(titleFont);

    m_welcomeTextLabel = new QLabel(this);
    m_welcomeTextLabel->setObjectName(QStringLiteral("lblWelcomeText"));
    m_welcomeTextLabel->setAlignment(Qt::AlignCenter);
    m_welcomeTextLabel->setWordWrap(true);
    m_welcomeTextLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A wrapped label given only an alignment is laid out too narrow: it gets its width.
    m_welcomeTextLabel->setFixedWidth(520);

    m_thumbnailLabel = new QLabel(this);
    m_thumbnailLabel->setObjectName(QStringLiteral("lblThumbnail"));
    m_thumbnailLabel->setAlignment(Qt::AlignCenter);
    // Hidden until showOpening is given a thumbnail that is not null.
    m_thumbnailLabel->hide();

    m_welcomeButtonsPanel = new QWidget(this);
    m_welcomeButtonsPanel->setObjectName(QStringLiteral("pnlWelcomeButtons"));
    m_buttonLayout = new QHBoxLayout(m_welcomeButtonsPanel);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    m_buttonLayout->setSpacing(16);

    m_dropHintLabel = new QLabel(this);
    m_dropHintLabel->setObjectName(QStringLiteral("lblDropHint"));
    m_dropHintLabel->setAlignment(Qt::AlignCenter);
    m_dropHintLabel->setWordWrap(true);
    m_dropHintLabel->setMinimumSize(360, 110);
    m_dropHintLabel->setStyleSheet(
        QStringLiteral("QLabel#lblDropHint { border: 2px dashed #8aa0c0; border-radius: 12px;"
                       " color: #50607a; padding: 16px; background: #f6f9fd; }"));

    // The recent wallpapers: a click opens one; a missing one is marked,
    // and can be taken off the list by its menu or all at once.
    m_recentPanel = new QWidget(this);
    m_recentPanel->setObjectName(QStringLiteral("pnlRecent"));
    auto *recentTitle = new QLabel(msg(MessageId::RecentWallpapersTitle), m_recentPanel);
    recentTitle->setObjectName(QStringLiteral("lblRecentTitle"));
    QFont recentFont = recentTitle->font();
    recentFont.setBold(true);
    recentTitle->setFont(recentFont);
    m_recentList = new QListWidget(m_recentPanel);
    m_recentList->setObjectName(QStringLiteral("lstRecent"));
    // The same width as the text label, so the two line up.
    m_recentList->setFixedWidth(520);
    m_recentList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_recentList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click or Enter chooses; handled once the list's own event is over
    // (opening refills the list), and once when a click also activates.
    auto choose = [this](QListWidgetItem *item) {
        // The path is read at once, since the item may have been deleted by the time the queued
        // call runs.
        const QString path = item->data(kPathRole).toString();
        // m_choosing is reset only inside the queued call, so any further call before that call
        // runs is dropped.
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
    connect(m_recentList, &QListWidget::itemActivated, this, choose);
    connect(m_recentList, &QListWidget::itemClicked, this, choose);
    connect(m_recentList, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QListWidgetItem *item = m_recentList->itemAt(pos);
        if (!item)
            return;
        // The menu lives on the stack; exec blocks until it closes, and the Forget connection goes
        // with the menu.
        QMenu menu(this);
        const QString path = item->data(kPathRole).toString();
        connect(menu.addAction(msg(MessageId::RecentForget)), &QAction::triggered, this,
            [this, path] { Q_EMIT forgetRecentRequested(path); });
        menu.exec(m_recentList->viewport()->mapToGlobal(pos));
    });
    m_forgetMissingButton = new QToolButton(m_recentPanel);
    m_forgetMissingButton->setObjectName(QStringLiteral("btnForgetMissing"));
    m_forgetMissingButton->setText(msg(MessageId::RecentForgetMissing));
    m_forgetMissingButton->setAutoRaise(true);
    connect(m_forgetMissingButton, &QToolButton::clicked, this, [this] { Q_EMIT forgetRecentRequested(QString()); });
    auto *recentLayout = new QVBoxLayout(m_recentPanel);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->addWidget(recentTitle);
    recentLayout->addWidget(m_recentList);
    recentLayout->addWidget(m_forgetMissingButton, 0, Qt::AlignRight);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(18);
    // Stretches of 2 above and 3 below set the content a little above the middle.
    layout->addStretch(2);
    layout->addWidget(m_thumbnailLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_welcomeTitleLabel);
    layout->addWidget(m_welcomeTextLabel, 0, Qt::AlignHCenter);
    layout->addWidget(m_welcomeButtonsPanel, 0, Qt::AlignHCenter);
    layout->addWidget(m_recentPanel, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(m_dropHintLabel, 0, Qt::AlignHCenter);
    layout->addStretch(3);

    translateForm(this);
    // Runs after translateForm, so the first texts shown are the translated ones.
    showMode(NoWallpaper);
}

void WelcomePanel::setStartActions(const QList<QAction *> &actions)
{
    m_startActions = actions;
    // Reshows the current mode so its buttons pick up the new actions.
    showMode(m_mode);
}

void WelcomePanel::setAddActions(const QList<QAction *> &actions)
{
    m_addActions = actions;
    showMode(m_mode);
}

void WelcomePanel::setMissingActions(const QList<QAction *> &actions)
{
    m_missingActions = actions;
    showMode(m_mode);
}

void WelcomePanel::setRecentWallpapers(const QStringList &paths)
{
    m_recent = paths;
    showRecent();
}

void WelcomePanel::showRecent()
{
    m_recentList->clear();
    bool missing = false;
    for (const QString &path : qAsConst(m_recent)) {
        // completeBaseName drops only the last suffix: "summer.v2.wpx" shows as "summer.v2".
        const QString name = QFileInfo(path).completeBaseName();
        // isFile is false both for a missing path and for a path that is now a folder.
        const bool gone = !QFileInfo(path).isFile();
        auto *item = new QListWidgetItem(gone ? msg(MessageId::RecentWallpaperMissing, { name }) : name, m_recentList);
        item->setData(kPathRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
        if (gone) {
            // Missing entries are shown in the disabled text colour and in italics.
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
            QFont font = item->font();
            font.setItalic(true);
            item->setFont(font);
            missing = true;
        }
    }
    // As many rows as there are entries, so the list never scrolls.
    const int rows = qMax(1, m_recentList->count());
    // Example: three rows of 20 pixels with a 1-pixel frame give 3 * 20 + 2 + 4 = 66. An empty
    // list still counts one row of at least 18 pixels.
    m_recentList->setFixedHeight(rows * qMax(m_recentList->sizeHintForRow(0), 18) + 2 * m_recentList->frameWidth() + 4);
    m_forgetMissingButton->setVisible(missing);
    // The recent panel shows only with no wallpaper open and at least one entry.
    m_recentPanel->setVisible(m_mode == NoWallpaper && !m_recent.isEmpty());
}

void WelcomePanel::setButtons(const QList<QAction *> &actions)
{
    // The buttons stay while they are the same: one of them may be the
    // button whose click is being handled right now.
    if (actions == m_buttonActions && m_buttonLayout->count() == actions.size())
        return;
    m_buttonActions = actions;
    // Each button is hidden so it vanishes now, and deleted later because it may still be inside
    // its own click.
    while (QLayoutItem *entry = m_buttonLayout->takeAt(0)) {
        if (QWidget *button = entry->widget()) {
            button->hide();
            button->deleteLater();
        }
        delete entry;
    }
    for (QAction *action : actions) {
        auto *button = new QToolButton(m_welcomeButtonsPanel);
        // Named after the action's object name without its first three characters: an action
        // "actNew" gives "btnWelcomeNew".
        button->setObjectName(QStringLiteral("btnWelcome") + action->objectName().mid(3));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(40, 40));
        button->setMinimumSize(150, 84);
        // The shortcut under the caption, so the keyboard way is learnt too.
        if (!action->shortcut().isEmpty()) {
            // Mnemonic ampersands are removed, and the shortcut goes on a second line in the
            // platform's own notation.
            button->setText(action->text().remove(QLatin1Char('&')) + QLatin1Char('\n')
                + action->shortcut().toString(QKeySequence::NativeText));
            // Relabels the button when the action's text or shortcut changes. The button is the
            // connection's context, so the connection ends when the button is deleted.
            connect(action, &QAction::changed, button, [button, action] {
                button->setText(action->text().remove(QLatin1Char('&')) + QLatin1Char('\n')
                    + action->shortcut().toString(QKeySequence::NativeText));
            });
        }
        m_buttonLayout->addWidget(button);
    }
    // The empty button row is hidden, so it takes no space.
    m_welcomeButtonsPanel->setVisible(!actions.isEmpty());
}

void WelcomePanel::showMode(Mode mode, const QString &name, const QString &detail)
{
    m_mode = mode;
    switch (mode) {
    case NoWallpaper:
        m_welcomeTitleLabel->setText(m_titleNoWallpaper);
        m_welcomeTextLabel->setText(m_textNoWallpaper);
        setButtons(m_startActions);
        break;
    case EmptyWallpaper:
        m_welcomeTitleLabel->setText(name);
        m_welcomeTextLabel->setText(m_textEmptyWallpaper);
        setButtons(m_addActions);
        break;
    case NothingSelected:
        m_welcomeTitleLabel->setText(name);
        m_welcomeTextLabel->setText(m_textNothingSelected);
        setButtons({});
        break;
    case PhotoMissing:
        m_welcomeTitleLabel->setText(name);
        m_welcomeTextLabel->setText(msg(MessageId::PhotoFileMissing, { detail }));
        setButtons(m_missingActions);
        break;
    case PhotoUnreadable:
        // detail: the reader's own words, naming the file.
        m_welcomeTitleLabel->setText(name);
        m_welcomeTextLabel->setText(detail);
        setButtons(m_missingActions);
        break;
    case PhotoOpening:
        m_welcomeTitleLabel->setText(name);
        m_welcomeTextLabel->setText(msg(MessageId::PhotoOpening));
        setButtons({});
        break;
    }
    // The thumbnail is cleared in every other mode; in PhotoOpening, showOpening sets it after
    // this call.
    if (mode != PhotoOpening) {
        m_thumbnailLabel->clear();
        m_thumbnailLabel->hide();
    }
    // Reserves the height the wrapped text needs at its fixed width, so the label is not cut
    // short.
    m_welcomeTextLabel->setMinimumHeight(m_welcomeTextLabel->heightForWidth(m_welcomeTextLabel->width()));
    m_dropHintLabel->setText(m_dropHint);
    // The drop hint is hidden while a photo's problem or its opening is shown.
    m_dropHintLabel->setVisible(mode != PhotoMissing && mode != PhotoUnreadable && mode != PhotoOpening);
    // The recent panel's visibility depends on m_mode, so it is refreshed after the mode is set.
    showRecent();
}

void WelcomePanel::showOpening(const QString &name, const QImage &thumbnail)
{
    // showMode comes first, for the texts and the buttons; a null thumbnail then leaves the label
    // hidden.
    showMode(PhotoOpening, name);
    m_thumbnailLabel->setPixmap(QPixmap::fromImage(thumbnail));
    m_thumbnailLabel->setVisible(!thumbnail.isNull());
}
