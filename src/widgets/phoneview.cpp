#include "widgets/phoneview.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kBackground(38, 42, 48);

const QColor kPanelText(230, 232, 235);
constexpr int kPages = 5;
} // namespace

TPhoneView::TPhoneView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlPhoneView"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    colours.setColor(QPalette::WindowText, kPanelText);
    setPalette(colours);

    auto *top = new QHBoxLayout;
    auto *screenLabel = new QLabel(tr("Phone screen:"), this);
    screenLabel->setObjectName(QStringLiteral("lblPhoneScreen"));
    cmbPhoneScreen = new QComboBox(this);
    cmbPhoneScreen->setObjectName(QStringLiteral("cmbPhoneScreen"));
    for (const PhoneScreen &screen : CommonPhoneScreens())
        cmbPhoneScreen->addItem(screen.label, screen.size);
    setScreenSize(PreferredPhoneScreen());
    auto *pageLabel = new QLabel(tr("Home-screen page:"), this);
    pageLabel->setObjectName(QStringLiteral("lblPhonePage"));
    sldPhonePage = new QSlider(Qt::Horizontal, this);
    sldPhonePage->setObjectName(QStringLiteral("sldPhonePage"));
    sldPhonePage->setRange(0, 100);
    sldPhonePage->setValue(50);
    sldPhonePage->setFixedWidth(180);
    top->addWidget(screenLabel);
    top->addWidget(cmbPhoneScreen);
    top->addSpacing(24);
    top->addWidget(pageLabel);
    top->addWidget(sldPhonePage);
    top->addStretch();

    lblPhoneInfo = new QLabel(this);
    lblPhoneInfo->setObjectName(QStringLiteral("lblPhoneInfo"));
    lblPhoneInfo->setWordWrap(true);
    lblPhoneInfo->setTextFormat(Qt::PlainText);
    QFont infoFont = lblPhoneInfo->font();
    infoFont.setPointSizeF(infoFont.pointSizeF() * 1.1);
    lblPhoneInfo->setFont(infoFont);

    m_canvasSpace = new QWidget(this);
    m_canvasSpace->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->addLayout(top);
    layout->addWidget(m_canvasSpace, 1);
    layout->addWidget(lblPhoneInfo);

    connect(cmbPhoneScreen, qOverload<int>(&QComboBox::activated), this, [this] {
        const QSize size = screenSize();
        SetPreferredPhoneScreen(size);
        recompute();
        Q_EMIT screenChanged(size);
    });
    connect(sldPhonePage, &QSlider::valueChanged, this, [this] { update(); });
    recompute();
}

void TPhoneView::setPhoto(const QImage &picture, const QSize &sourceSize, const QPointF &focus)
{
    m_focus = focus;
    // Only drawn small: a copy of at most 2048 pixels a side keeps the page
    // slider smooth with large photos.
    constexpr int kDrawnSide = 2048;
    m_picture = picture.width() > kDrawnSide || picture.height() > kDrawnSide
        ? picture.scaled(kDrawnSide, kDrawnSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : picture;
    m_sourceSize = sourceSize.isValid() ? sourceSize : picture.size();
    recompute();
}

void TPhoneView::clearPhoto()
{
    setPhoto(QImage(), QSize());
}

QSize TPhoneView::screenSize() const
{
    return cmbPhoneScreen->currentData().toSize();
}

void TPhoneView::setScreenSize(const QSize &size)
{
    const int index = cmbPhoneScreen->findData(size);
    if (index < 0)
        return;
    cmbPhoneScreen->setCurrentIndex(index);
    if (lblPhoneInfo)
        recompute();
}

double TPhoneView::pageOffset() const
{
    return sldPhonePage->value() / 100.0;
}

void TPhoneView::setPageOffset(double offset)
{
    sldPhonePage->setValue(qRound(std::clamp(offset, 0.0, 1.0) * 100));
}

void TPhoneView::recompute()
{
    m_geometry =
        m_picture.isNull() ? WallpaperGeometry() : ComputeWallpaperGeometry(m_sourceSize, screenSize(), m_focus);
    lblPhoneInfo->setText(infoText());
    update();
}

QString TPhoneView::infoText() const
{
    if (!m_geometry.isValid())
        return Msg(MessageId::PhoneViewNoPhoto);
    const WallpaperGeometry &g = m_geometry;
    QStringList lines;
    lines << Msg(
        MessageId::PhoneViewSizes, { g.photo.width(), g.photo.height(), g.converted.width(), g.converted.height() });
    if (g.soft) {
        // Just over 1 is said as it is, not rounded to "1.0 times".
        const int decimals = g.enlargement < 1.1 ? 2 : 1;
        lines << Msg(MessageId::PhoneViewSoft,
            { g.screen.width(), g.screen.height(), QString::number(g.enlargement, 'f', decimals) });
        lines << Msg(g.softness == WallpaperSoftness::PixelCap ? MessageId::PhoneViewSoftByCap
                                                               : MessageId::PhoneViewSoftBySmallPhoto);
    } else {
        lines << Msg(MessageId::PhoneViewSharp, { g.screen.width(), g.screen.height() });
    }
    if (g.panPixels >= 1)
        lines << Msg(MessageId::PhoneViewPans, { qRound(g.panPixels) });
    else
        lines << Msg(MessageId::PhoneViewNoPan);
    return lines.join(QLatin1Char('\n'));
}

QString TPhoneView::softBadgeText(const WallpaperGeometry &geometry)
{
    switch (geometry.softness) {
    case WallpaperSoftness::Sharp:
        break;
    case WallpaperSoftness::SmallPhoto:
        return Msg(MessageId::PhoneViewSoftBadge, { geometry.screen.width(), geometry.screen.height() });
    case WallpaperSoftness::PixelCap:
        return Msg(MessageId::PhoneViewSoftBadgeByCap, { geometry.screen.width(), geometry.screen.height() });
    }
    return QString();
}

QRect TPhoneView::canvasRect() const
{
    return m_canvasSpace->geometry();
}

void TPhoneView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QRect canvas = canvasRect().adjusted(0, 8, 0, -8);
    if (canvas.width() < 80 || canvas.height() < 80)
        return;

    const QSize screen = screenSize();
    // The phone takes the right part: its height is the canvas height.
    const double bezel = 10;
    const double phoneHeight = canvas.height();
    const double screenHeight = phoneHeight - 2 * bezel - 26;
    const double screenWidth = screenHeight * screen.width() / screen.height();
    const double phoneWidth = screenWidth + 2 * bezel;
    const QRectF phone(canvas.right() - phoneWidth, canvas.top(), phoneWidth, phoneHeight);
    const QRectF display(phone.left() + bezel, phone.top() + bezel + 8, screenWidth, screenHeight);

    painter.setPen(QPen(QColor(120, 126, 134), 2));
    painter.setBrush(QColor(12, 14, 17));
    painter.drawRoundedRect(phone, 18, 18);
    // The wallpaper's own background colour where no photo is.
    painter.fillRect(display, QColor(0x15, 0x17, 0x1c));

    const WallpaperGeometry &g = m_geometry;
    const double offset = pageOffset();
    if (g.isValid() && !m_picture.isNull()) {
        // The photo as the phone draws it: screen pixels scaled to the mock screen.
        const double k = display.width() / screen.width();
        const QRectF drawn = g.drawnRect(offset);
        const QRectF target(
            display.left() + drawn.left() * k, display.top() + drawn.top() * k, drawn.width() * k, drawn.height() * k);
        painter.save();
        painter.setClipRect(display);
        painter.drawImage(target, m_picture);
        painter.restore();
    }
    // Page dots under the screen: where on the home screen this is.
    const int current = qRound(offset * (kPages - 1));
    for (int i = 0; i < kPages; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(i == current ? QColor(235, 235, 235) : QColor(110, 110, 110));
        painter.drawEllipse(QPointF(display.center().x() + (i - (kPages - 1) / 2.0) * 12, display.bottom() + 12), 3, 3);
    }

    // The photo in the wallpaper, left of the phone.
    const QRectF left(canvas.left(), canvas.top(), phone.left() - canvas.left() - 24, canvas.height());
    if (!g.isValid() || m_picture.isNull() || left.width() < 60)
        return;
    const QSizeF fitted = QSizeF(g.converted).scaled(left.size(), Qt::KeepAspectRatio);
    const QRectF photo(left.left() + (left.width() - fitted.width()) / 2,
        left.top() + (left.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    painter.drawImage(photo, m_picture);
    const double kx = photo.width() / g.converted.width();
    const double ky = photo.height() / g.converted.height();
    const auto onPhoto = [&](const QRectF &r) {
        return QRectF(photo.left() + r.left() * kx, photo.top() + r.top() * ky, r.width() * kx, r.height() * ky);
    };
    const QRectF visible = onPhoto(g.visibleRect(offset));
    const QRectF range = onPhoto(g.visibleRect(0).united(g.visibleRect(1)));
    // What the phone never shows is dimmed.
    QPainterPath outside;
    outside.addRect(photo);
    QPainterPath inside;
    inside.addRect(range);
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 150));
    // The rest of the sliding range, lighter.
    QPainterPath shown;
    shown.addRect(visible);
    painter.fillPath(inside.subtracted(shown), QColor(0, 0, 0, 70));
    painter.setBrush(Qt::NoBrush);
    if (g.panPixels >= 1) {
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5, Qt::DashLine));
        painter.drawRect(range);
    }
    painter.setPen(QPen(QColor(255, 204, 0), 2.5));
    painter.drawRect(visible);
}
