#include "shell/phonepreview.h"

#include "device/adbtool.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/wallpaper.h"
#include "project/wallpapergeometry.h"
#include "shell/listcommands.h"
#include "shell/thumbnaillist.h"
#include "util/paths.h"
#include "widgets/icons.h"
#include "widgets/imageview.h"
#include "widgets/phoneview.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QHelpEvent>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>

namespace {

// The badge's place in a thumbnail cell: the top-right corner of the picture.
QRect badgeRect(const QRect &cell)
{
    return QRect(cell.right() - 34, cell.top() + 12, 22, 22);
}

/**
 * Draws the list's own thumbnail and, over it, a warning badge when the
 * photo will look soft on the chosen phone screen.
 */
class SoftBadgeDelegate : public QStyledItemDelegate
{
public:
    SoftBadgeDelegate(QAbstractItemDelegate *inner, ThumbnailList *list, const PhonePreview *owner)
        : QStyledItemDelegate(list), m_inner(inner), m_list(list), m_owner(owner)
    { }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_inner->sizeHint(option, index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_inner->paint(painter, option, index);
        if (!m_owner->looksSoft(index.row()))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        const QRect badge = badgeRect(option.rect);
        painter->setPen(QPen(Qt::white, 1.5));
        painter->setBrush(QColor(232, 145, 20));
        painter->drawEllipse(badge);
        QFont font = option.font;
        font.setBold(true);
        font.setPixelSize(15);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(badge, Qt::AlignCenter, QStringLiteral("!"));
        painter->restore();
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
        const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip && badgeRect(option.rect).contains(event->pos())
            && m_owner->looksSoft(index.row())) {
            QToolTip::showText(event->globalPos(), PhoneView::softBadgeText(m_owner->geometryOf(index.row())), view);
            return true;
        }
        return m_inner->helpEvent(event, view, option, index);
    }

private:
    QAbstractItemDelegate *m_inner;
    ThumbnailList *m_list;
    const PhonePreview *m_owner;
};

} // namespace

PhonePreview::PhonePreview(
    QWidget *window, ImageView *preview, ThumbnailList *list, Wallpaper *wallpaper, ListCommands *commands)
    : QObject(window), m_preview(preview), m_list(list), m_wallpaper(wallpaper), m_commands(commands)
{
    setObjectName(QStringLiteral("phonePreview"));
    // A photo framed anew is shown framed anew.
    connect(m_wallpaper, &Wallpaper::photosChanged, this, &PhonePreview::followPreview);
    // A photo fitted whole anew may lose its mark, or gain it.
    connect(m_wallpaper, &Wallpaper::photosChanged, list->viewport(), qOverload<>(&QWidget::update));

    m_phoneViewAction = new QAction(tr("Phone view"), window);
    m_phoneViewAction->setObjectName(QStringLiteral("actPhoneView"));
    m_phoneViewAction->setToolTip(tr("Show the photo as the wallpaper will show it on a phone"));
    m_phoneViewAction->setStatusTip(m_phoneViewAction->toolTip());
    m_phoneViewAction->setIcon(quilloraIcon("phone-view"));
    m_phoneViewAction->setCheckable(true);
    m_phoneViewAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    window->addAction(m_phoneViewAction);
    connect(m_phoneViewAction, &QAction::toggled, this, &PhonePreview::setPhoneMode);

    // The phone view takes the preview's place in the preview area.
    m_view = new PhoneView(preview->parentWidget());
    if (QLayout *area = preview->parentWidget()->layout())
        area->addWidget(m_view);
    m_view->hide();
    // The view draws by the wallpaper's phone settings (panning, darkening).
    m_view->setPhoneSettings(m_wallpaper->identity().phone);
    connect(m_wallpaper, &Wallpaper::identityChanged, this,
        [this] { m_view->setPhoneSettings(m_wallpaper->identity().phone); });
    // What the preview loaded while the phone view was hidden is taken up
    // when it shows again.
    m_view->installEventFilter(this);
    connect(preview, &ImageView::imageChanged, this, &PhonePreview::followPreview);
    connect(m_view, &PhoneView::screenChanged, this, [this] { m_list->viewport()->update(); });
    connect(m_view, &PhoneView::framingChosen, this, [this](const PhotoFraming &framing) {
        const int row = shownPhoto();
        if (row >= 0)
            m_commands->setFraming(row, framing);
    });

    list->setItemDelegate(new SoftBadgeDelegate(list->itemDelegate(), list, this));
}

WallpaperGeometry PhonePreview::geometryOf(const QString &path, FramingFit fit) const
{
    if (path.isEmpty())
        return {};
    // The header is read once per version of the file (an edit changes its time).
    static QHash<QString, QSize> sizes;
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    const QString key = fileVersionKey(file);
    if (sizes.size() > 20000)
        sizes.clear();
    auto found = sizes.constFind(key);
    if (found == sizes.constEnd())
        found = sizes.insert(key, wallpaperSourceSize(path));
    return computeWallpaperGeometry(*found, m_view->screenSize(), QPointF(0.5, 0.5), fit);
}

WallpaperGeometry PhonePreview::geometryOf(int row) const
{
    // The list's rows are the wallpaper's entries; a photo fitted whole is
    // judged as the phone shows it.
    const QString path = m_list->pathAt(row);
    const ImageInfoList &photos = m_wallpaper->photos();
    const bool entry = row >= 0 && row < photos.imageCount() && photos.getImage(row).resourceImage() == path;
    return geometryOf(path, entry ? photos.getImage(row).framing().fit : FramingFit::Fill);
}

bool PhonePreview::looksSoft(const QString &path, FramingFit fit) const
{
    return geometryOf(path, fit).soft;
}

bool PhonePreview::looksSoft(int row) const
{
    return geometryOf(row).soft;
}

bool PhonePreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Show)
        followPreview();
    return QObject::eventFilter(watched, event);
}

void PhonePreview::setPhoneMode(bool on)
{
    m_preview->setVisible(!on);
    m_view->setVisible(on);
    if (on)
        followPreview();
    // A phone on the cable is looked for in the background; its screen
    // joins the list when the bridge has answered.
    if (on && m_bridge && !m_bridge->isListing())
        m_bridge->listDevicesAsync(this, {});
}

void PhonePreview::followBridge(AdbTool *bridge)
{
    m_bridge = bridge;
    if (!bridge)
        return;
    connect(bridge, &AdbTool::devicesListed, this, [this, bridge] {
        QList<PhoneScreen> screens;
        for (const Device &device : bridge->devices()) {
            if (!device.isReady() || !device.screen.isValid())
                continue;
            const QString name = device.model.isEmpty() ? device.label : device.model;
            const QString label = device.density > 0
                ? msg(MessageId::PhoneScreenOnCable,
                    { name, device.screen.width(), device.screen.height(), device.density })
                : msg(MessageId::PhoneScreenOnCableNoDensity, { name, device.screen.width(), device.screen.height() });
            screens << PhoneScreen{ device.screen, label, QString() };
        }
        m_view->setConnectedScreens(screens);
    });
}

void PhonePreview::followPreview()
{
    // Followed whenever the phone view is chosen, also while the welcome
    // panel stands in for it (a photo still being read).
    if (!m_phoneViewAction->isChecked())
        return;
    ImageView *preview = m_preview;
    if (!preview->hasImage()) {
        m_view->clearPhoto();
        m_shownPicture = 0;
        return;
    }
    // The size the build starts from is the file's (turned by its orientation);
    // the shown picture is the same photo.
    QSize source = wallpaperSourceSize(preview->fileName());
    if (!source.isValid())
        source = preview->image().size();
    // The photo's framing is its entry's in the wallpaper.
    const int row = shownPhoto();
    const PhotoFraming framing = row >= 0 ? m_wallpaper->photos().getImage(row).framing() : PhotoFraming();
    // Another photo framed (a proposal arriving for it): the view keeps
    // what it shows, and a drag under way goes on.
    const qint64 picture = preview->image().cacheKey();
    if (picture == m_shownPicture && source == m_shownSource && framing == m_shownFraming)
        return;
    m_shownPicture = picture;
    m_shownSource = source;
    m_shownFraming = framing;
    m_view->setPhoto(preview->image(), source, framing);
}

int PhonePreview::shownPhoto() const
{
    if (!m_preview->hasImage())
        return -1;
    const QString shown = m_preview->fileName();
    const ImageInfoList &photos = m_wallpaper->photos();
    // The selected entry, or the first of the same photo (a photo may be listed twice).
    const int selected = m_list->currentSelectedIndex();
    if (selected >= 0 && selected < photos.imageCount() && photos.getImage(selected).resourceImage() == shown)
        return selected;
    for (int i = 0; i < photos.imageCount(); ++i) {
        if (photos.getImage(i).resourceImage() == shown)
            return i;
    }
    return -1;
}

bool PhonePreview::canCentre() const
{
    const int row = shownPhoto();
    return row >= 0 && !m_wallpaper->photos().getImage(row).framing().isCentred();
}

void PhonePreview::centre()
{
    const int row = shownPhoto();
    if (row < 0)
        return;
    PhotoFraming framing = m_wallpaper->photos().getImage(row).framing();
    framing.focusX = 0.5;
    framing.focusY = 0.5;
    // The middle, chosen: no proposal replaces it.
    framing.focusSource = FocusSource::User;
    m_commands->setFraming(row, framing);
}
