#include "widgets/phoneview.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "widgets/phototimebox.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QColor kBackground(38, 42, 48);

const QColor kPanelText(230, 232, 235);
constexpr int kPages = 5;
// An arrow key moves the focus by this fraction of the photo's side; with Shift, ten times as far.
constexpr double kKeyStep = 0.01;

/**
 * The black the wallpaper draws over the whole screen to darken it by
 * percent: its opacity is percent * 255 / 100 in whole numbers, blended
 * over what is drawn, as the wallpaper's draw() does.
 */
QColor dimColour(int percent)
{
    return QColor(0, 0, 0, percent * 255 / 100);
}

QIcon swatch(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    return QIcon(pixmap);
}
} // namespace

PhoneView::PhoneView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnlPhoneView"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kBackground);
    colours.setColor(QPalette::WindowText, kPanelText);
    setPalette(colours);

    m_phoneInfoLabel = new QLabel(this);
    m_phoneInfoLabel->setObjectName(QStringLiteral("lblPhoneInfo"));
    m_phoneInfoLabel->setWordWrap(true);
    m_phoneInfoLabel->setTextFormat(Qt::PlainText);
    QFont infoFont = m_phoneInfoLabel->font();
    infoFont.setPointSizeF(infoFont.pointSizeF() * 1.1);
    m_phoneInfoLabel->setFont(infoFont);

    m_canvasSpace = new QWidget(this);
    m_canvasSpace->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 10);
    layout->addLayout(createScreenRow());
    layout->addLayout(createFramingRow());
    layout->addWidget(m_canvasSpace, 1);
    layout->addWidget(m_phoneInfoLabel);
    setFocusPolicy(Qt::StrongFocus);
    connectFramingControls();
    recompute();
}

QHBoxLayout *PhoneView::createScreenRow()
{
    // Which phone, and which home-screen page.
    auto *row = new QHBoxLayout;
    auto *screenLabel = new QLabel(tr("Phone screen:"), this);
    screenLabel->setObjectName(QStringLiteral("lblPhoneScreen"));
    m_phoneScreenCombo = new QComboBox(this);
    m_phoneScreenCombo->setObjectName(QStringLiteral("cmbPhoneScreen"));
    // The example phones make the entries long: the box shows what fits.
    m_phoneScreenCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_phoneScreenCombo->setMinimumContentsLength(24);
    fillScreenList();
    setScreenSize(commonPhoneScreens().first().size);
    auto *pageLabel = new QLabel(tr("Home-screen page:"), this);
    pageLabel->setObjectName(QStringLiteral("lblPhonePage"));
    m_pageSlider = new QSlider(Qt::Horizontal, this);
    m_pageSlider->setObjectName(QStringLiteral("sldPhonePage"));
    m_pageSlider->setRange(0, 100);
    m_pageSlider->setValue(50);
    m_pageSlider->setFixedWidth(180);
    row->addWidget(screenLabel);
    row->addWidget(m_phoneScreenCombo, 1);
    row->addSpacing(24);
    row->addWidget(pageLabel);
    row->addWidget(m_pageSlider);
    row->addStretch();

    connect(m_phoneScreenCombo, qOverload<int>(&QComboBox::activated), this, [this] {
        const QSize size = screenSize();
        recompute();
        Q_EMIT screenChanged(size);
    });
    connect(m_pageSlider, &QSlider::valueChanged, this, [this] { update(); });
    return row;
}

QHBoxLayout *PhoneView::createFramingRow()
{
    // How the photo meets the screen, its bars and its time.
    m_framingRow = new QHBoxLayout;
    m_fitCombo = new QComboBox(this);
    m_fitCombo->setObjectName(QStringLiteral("cmbFit"));
    m_fitCombo->addItem(tr("Fill the screen"), int(FramingFit::Fill));
    m_fitCombo->addItem(tr("Fit the whole photo"), int(FramingFit::Fit));
    m_fitCombo->setToolTip(tr("Fill: the photo covers the screen and is cut. Fit: the whole photo shows, with bars"));
    m_barsCombo = new QComboBox(this);
    m_barsCombo->setObjectName(QStringLiteral("cmbBars"));
    m_barsCombo->addItem(tr("Bars: blurred photo"));
    m_barsCombo->addItem(tr("Bars: colour"));
    m_barColourButton = new QToolButton(this);
    m_barColourButton->setObjectName(QStringLiteral("btnBarColour"));
    m_barColourButton->setText(tr("Colour..."));
    m_barColourButton->setToolTip(tr("Choose the bars' colour"));
    m_barColourButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *timeLabel = new QLabel(tr("Time:"), this);
    timeLabel->setObjectName(QStringLiteral("lblPhotoTime"));
    m_photoTimeBox = new PhotoTimeBox(this);
    m_photoTimeBox->setObjectName(QStringLiteral("spnPhotoTime"));
    m_photoTimeBox->setWallpaperInterval(m_intervalSeconds);
    // The panel's light text is for its labels: the box draws its arrows in
    // the text colour of the window around it, light on its light buttons.
    QPalette boxColours = m_photoTimeBox->palette();
    boxColours.setColor(QPalette::WindowText, boxColours.color(QPalette::ButtonText));
    m_photoTimeBox->setPalette(boxColours);
    timeLabel->setBuddy(m_photoTimeBox);
    m_framingRow->addWidget(m_fitCombo);
    m_framingRow->addWidget(m_barsCombo);
    m_framingRow->addWidget(m_barColourButton);
    m_framingRow->addSpacing(24);
    m_framingRow->addWidget(timeLabel);
    m_framingRow->addWidget(m_photoTimeBox);
    m_framingRow->addStretch();
    m_framingSourceLabel = new QLabel(this);
    m_framingSourceLabel->setObjectName(QStringLiteral("lblFramingSource"));
    m_framingRow->addWidget(m_framingSourceLabel);
    return m_framingRow;
}

void PhoneView::connectFramingControls()
{
    connect(m_fitCombo, qOverload<int>(&QComboBox::activated), this, [this] {
        m_framing.fit = FramingFit(m_fitCombo->currentData().toInt());
        recompute();
        finishChange();
    });
    connect(m_barsCombo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index == 0) {
            m_framing.barColour = QColor();
            recompute();
            finishChange();
        } else if (!m_framing.barColour.isValid()) {
            chooseBarColour();
        }
    });
    connect(m_barColourButton, &QToolButton::clicked, this, &PhoneView::chooseBarColour);
    connect(m_photoTimeBox, qOverload<int>(&QSpinBox::valueChanged), this, [this](int seconds) {
        if (seconds == m_framing.seconds)
            return;
        m_framing.seconds = seconds;
        finishChange();
    });
}

void PhoneView::fillScreenList()
{
    // The phones on the cable first, under their own names; then the
    // common screens with phones that have them. The choice stays on its
    // size.
    const QSize chosen = m_phoneScreenCombo->count() > 0 ? screenSize() : QSize();
    const QSignalBlocker blocker(m_phoneScreenCombo);
    m_phoneScreenCombo->clear();
    for (const PhoneScreen &screen : std::as_const(m_connectedScreens))
        m_phoneScreenCombo->addItem(screen.listText(), screen.size);
    for (const PhoneScreen &screen : commonPhoneScreens())
        m_phoneScreenCombo->addItem(screen.listText(), screen.size);
    for (int i = 0; i < m_phoneScreenCombo->count(); ++i)
        m_phoneScreenCombo->setItemData(i, m_phoneScreenCombo->itemText(i), Qt::ToolTipRole);
    const int index = chosen.isValid() ? m_phoneScreenCombo->findData(chosen) : -1;
    m_phoneScreenCombo->setCurrentIndex(std::max(index, 0));
}

void PhoneView::setConnectedScreens(const QList<PhoneScreen> &screens)
{
    QList<QSize> before;
    for (const PhoneScreen &screen : std::as_const(m_connectedScreens))
        before << screen.size;
    const QSize was = screenSize();
    m_connectedScreens = screens;
    fillScreenList();
    // A phone that has just come onto the cable is shown as its screen.
    for (const PhoneScreen &screen : screens) {
        if (!before.contains(screen.size)) {
            m_phoneScreenCombo->setCurrentIndex(m_phoneScreenCombo->findData(screen.size));
            break;
        }
    }
    if (screenSize() != was) {
        recompute();
        Q_EMIT screenChanged(screenSize());
    } else {
        recompute();
    }
}

void PhoneView::setPhoto(const QImage &picture, const QSize &sourceSize, const PhotoFraming &framing)
{
    // A drag or arrow keys under way end with the photo they moved.
    m_dragging = false;
    m_framing = framing;
    m_reported = framing;
    // Only drawn small: a copy of at most 2048 pixels a side keeps the page
    // slider smooth with large photos.
    constexpr int kDrawnSide = 2048;
    m_picture = picture.width() > kDrawnSide || picture.height() > kDrawnSide
        ? picture.scaled(kDrawnSide, kDrawnSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : picture;
    m_sourceSize = sourceSize.isValid() ? sourceSize : picture.size();
    m_blurred = QImage();
    recompute();
}

void PhoneView::addFramingAction(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("btn") + action->objectName().mid(3));
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_framingRow->insertWidget(0, button);
}

void PhoneView::chooseBarColour()
{
    // Not modal: the view goes on drawing, and the choice is taken when made.
    if (!m_colourDialog) {
        m_colourDialog = new QColorDialog(this);
        m_colourDialog->setObjectName(QStringLiteral("dlgBarColour"));
        m_colourDialog->setWindowTitle(tr("The bars' colour"));
        connect(m_colourDialog, &QColorDialog::colorSelected, this, [this](const QColor &colour) {
            if (!colour.isValid() || m_picture.isNull())
                return;
            m_framing.barColour = colour.toRgb();
            m_framing.barColour.setAlpha(255);
            recompute();
            finishChange();
        });
        // Cancelled, the bars stay as they were.
        connect(m_colourDialog, &QDialog::rejected, this, &PhoneView::showFramingControls);
    }
    m_colourDialog->setCurrentColor(m_framing.barColour.isValid() ? m_framing.barColour : QColor(Qt::black));
    m_colourDialog->open();
}

void PhoneView::moveFocusTo(const QPointF &focus)
{
    // A move the photo does not allow (along a side the screen shows whole)
    // changes nothing, not even whose the focus is.
    if (focus == QPointF(m_framing.focusX, m_framing.focusY))
        return;
    m_framing.focusX = focus.x();
    m_framing.focusY = focus.y();
    // Moved by the user: no proposal replaces it.
    m_framing.focusSource = FocusSource::User;
}

void PhoneView::finishChange()
{
    showFramingControls();
    if (m_framing == m_reported || m_picture.isNull())
        return;
    m_reported = m_framing;
    Q_EMIT framingChosen(m_framing);
}

void PhoneView::showFramingControls()
{
    const bool photo = !m_picture.isNull();
    const bool fits = m_framing.fit == FramingFit::Fit;
    const QSignalBlocker blockTime(m_photoTimeBox);
    m_fitCombo->setCurrentIndex(fits ? 1 : 0);
    m_barsCombo->setCurrentIndex(m_framing.barColour.isValid() ? 1 : 0);
    m_barColourButton->setIcon(swatch(m_framing.barColour));
    m_photoTimeBox->setValue(m_framing.seconds);
    m_fitCombo->setEnabled(photo);
    m_barsCombo->setEnabled(photo && fits);
    m_barColourButton->setEnabled(photo && fits);
    m_photoTimeBox->setEnabled(photo);
}

void PhoneView::clearPhoto()
{
    setPhoto(QImage(), QSize());
}

QSize PhoneView::screenSize() const
{
    return m_phoneScreenCombo->currentData().toSize();
}

void PhoneView::setScreenSize(const QSize &size)
{
    const int index = m_phoneScreenCombo->findData(size);
    if (index < 0)
        return;
    m_phoneScreenCombo->setCurrentIndex(index);
    if (m_phoneInfoLabel)
        recompute();
}

double PhoneView::pageOffset() const
{
    return m_pageSlider->value() / 100.0;
}

void PhoneView::setPageOffset(double offset)
{
    m_pageSlider->setValue(qRound(std::clamp(offset, 0.0, 1.0) * 100));
}

void PhoneView::setPhoneSettings(const PhoneSettingValues &settings)
{
    const bool pans = settings.value(QStringLiteral("pan")) != 0;
    const int dim = settings.value(QStringLiteral("dim"));
    // A photo's own time steps up from the wallpaper's interval.
    m_intervalSeconds = settings.value(QStringLiteral("interval"));
    m_photoTimeBox->setWallpaperInterval(m_intervalSeconds);
    if (pans == m_pans && dim == m_dimPercent)
        return;
    m_pans = pans;
    m_dimPercent = dim;
    recompute();
}

double PhoneView::drawnOffset() const
{
    return m_pans ? pageOffset() : 0.5;
}

void PhoneView::recompute()
{
    m_geometry = m_picture.isNull() ? WallpaperGeometry()
                                    : computeWallpaperGeometry(m_sourceSize, screenSize(),
                                        QPointF(m_framing.focusX, m_framing.focusY), m_framing.fit);
    m_phoneInfoLabel->setText(infoText());
    if (m_framingSourceLabel)
        m_framingSourceLabel->setText(framingSourceText());
    if (m_fitCombo)
        showFramingControls();
    // The bars' blur: the photo made as small as the phone makes it, and
    // drawn large again (through a copy of a few hundred pixels, which
    // scales smoothly).
    const QSize blurred = m_geometry.blurred;
    if (blurred.isEmpty()) {
        m_blurred = QImage();
    } else if (m_blurred.isNull() || m_blurredSize != blurred) {
        m_blurredSize = blurred;
        m_blurred = m_picture.scaled(blurred, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .scaled(m_picture.size().scaled(240, 240, Qt::KeepAspectRatio), Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    }
    update();
}

QString PhoneView::framingSourceText() const
{
    if (m_picture.isNull())
        return QString();
    switch (m_framing.focusSource) {
    case FocusSource::Unset:
        break;
    case FocusSource::Proposed:
        return msg(MessageId::FramedAutomatically);
    case FocusSource::User:
        return msg(MessageId::FramedByYou);
    }
    return QString();
}

QString PhoneView::infoText() const
{
    if (!m_geometry.isValid())
        return msg(MessageId::PhoneViewNoPhoto);
    const WallpaperGeometry &g = m_geometry;
    QStringList lines;
    lines << msg(
        MessageId::PhoneViewSizes, { g.photo.width(), g.photo.height(), g.converted.width(), g.converted.height() });
    if (g.soft) {
        lines << msg(
            MessageId::PhoneViewSoft, { g.screen.width(), g.screen.height(), QString::number(g.enlargement, 'f', 1) });
        lines << msg(g.softness == WallpaperSoftness::PixelCap ? MessageId::PhoneViewSoftByCap
                                                               : MessageId::PhoneViewSoftBySmallPhoto);
    } else {
        lines << msg(MessageId::PhoneViewSharp, { g.screen.width(), g.screen.height() });
    }
    if (g.fit == FramingFit::Fit)
        lines << msg(MessageId::PhoneViewFitted);
    else if (m_pans && g.panPixels >= 1)
        // In screen widths: pixels of a screen mean nothing to the user.
        lines << msg(
            MessageId::PhoneViewPans, { QString::number(qMax(0.1, g.panPixels / qMax(1, g.screen.width())), 'f', 1) });
    else
        lines << msg(MessageId::PhoneViewNoPan);
    return lines.join(QLatin1Char('\n'));
}

QString PhoneView::softBadgeText(const WallpaperGeometry &geometry)
{
    switch (geometry.softness) {
    case WallpaperSoftness::Sharp:
        break;
    case WallpaperSoftness::SmallPhoto:
        return msg(MessageId::PhoneViewSoftBadge, { geometry.screen.width(), geometry.screen.height() });
    case WallpaperSoftness::PixelCap:
        return msg(MessageId::PhoneViewSoftBadgeByCap, { geometry.screen.width(), geometry.screen.height() });
    }
    return QString();
}

QRect PhoneView::canvasRect() const
{
    return m_canvasSpace->geometry();
}

PhoneView::Layout PhoneView::layOut() const
{
    Layout places;
    const QRect canvas = canvasRect().adjusted(0, 8, 0, -8);
    if (canvas.width() < 80 || canvas.height() < 80)
        return places;
    const QSize screen = screenSize();
    // The phone takes the right part: its height is the canvas height.
    const double bezel = 10;
    const double phoneHeight = canvas.height();
    const double screenHeight = phoneHeight - 2 * bezel - 26;
    const double screenWidth = screenHeight * screen.width() / screen.height();
    const double phoneWidth = screenWidth + 2 * bezel;
    const double phoneLeft = canvas.right() - phoneWidth;
    places.display = QRectF(phoneLeft + bezel, canvas.top() + bezel + 8, screenWidth, screenHeight);
    // The photo in the wallpaper, left of the phone.
    const QRectF left(canvas.left(), canvas.top(), phoneLeft - canvas.left() - 24, canvas.height());
    if (m_geometry.isValid() && left.width() >= 60) {
        const QSizeF fitted = QSizeF(m_geometry.converted).scaled(left.size(), Qt::KeepAspectRatio);
        places.photo = QRectF(left.left() + (left.width() - fitted.width()) / 2,
            left.top() + (left.height() - fitted.height()) / 2, fitted.width(), fitted.height());
    }
    return places;
}

QRectF PhoneView::photoArea() const
{
    return layOut().photo;
}

QRectF PhoneView::screenArea() const
{
    return layOut().display;
}

void PhoneView::mousePressEvent(QMouseEvent *event)
{
    const Layout places = layOut();
    const QPointF at = event->position();
    const bool onPhoto = places.photo.contains(at);
    if (event->button() != Qt::LeftButton || !m_geometry.isValid() || m_geometry.fit == FramingFit::Fit
        || (!onPhoto && !places.display.contains(at))) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_dragging = true;
    m_dragOnPhoto = onPhoto;
    m_dragStart = at;
    m_dragGeometry = m_geometry;
    setCursor(Qt::ClosedHandCursor);
}

void PhoneView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const Layout places = layOut();
    const QPointF moved = event->position() - m_dragStart;
    QPointF delta;
    if (m_dragOnPhoto) {
        // The frame follows the mouse across the photo.
        if (places.photo.isEmpty())
            return;
        delta = QPointF(moved.x() / places.photo.width(), moved.y() / places.photo.height());
    } else {
        // The photo follows the mouse under the screen: the frame moves the other way.
        const QSizeF drawn = m_dragGeometry.drawn;
        const double k = places.display.width() / screenSize().width();
        if (drawn.isEmpty() || k <= 0)
            return;
        delta = QPointF(-moved.x() / k / drawn.width(), -moved.y() / k / drawn.height());
    }
    moveFocusTo(movedFocus(m_dragGeometry, delta));
    recompute();
}

void PhoneView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    unsetCursor();
    finishChange();
}

void PhoneView::keyPressEvent(QKeyEvent *event)
{
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = QPointF(-1, 0);
        break;
    case Qt::Key_Right:
        step = QPointF(1, 0);
        break;
    case Qt::Key_Up:
        step = QPointF(0, -1);
        break;
    case Qt::Key_Down:
        step = QPointF(0, 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (!m_geometry.isValid() || m_geometry.fit == FramingFit::Fit || m_dragging) {
        event->ignore();
        return;
    }
    const double size = event->modifiers() & Qt::ShiftModifier ? 10 * kKeyStep : kKeyStep;
    moveFocusTo(movedFocus(m_geometry, step * size));
    recompute();
    event->accept();
}

void PhoneView::keyReleaseEvent(QKeyEvent *event)
{
    // A key held down repeats; the change is one when the key comes up.
    if (!event->isAutoRepeat() && !m_dragging
        && (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Up
            || event->key() == Qt::Key_Down)) {
        finishChange();
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void PhoneView::focusOutEvent(QFocusEvent *event)
{
    // A key released elsewhere still ends its change here.
    if (!m_dragging)
        finishChange();
    QWidget::focusOutEvent(event);
}

void PhoneView::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const Layout places = layOut();
    if (places.display.isEmpty())
        return;
    const QRect canvas = canvasRect().adjusted(0, 8, 0, -8);
    const QSize screen = screenSize();
    const double bezel = 10;
    const QRectF display = places.display;
    const QRectF phone(display.left() - bezel, canvas.top(), display.width() + 2 * bezel, canvas.height());

    painter.setPen(QPen(QColor(120, 126, 134), 2));
    painter.setBrush(QColor(12, 14, 17));
    painter.drawRoundedRect(phone, 18, 18);
    // The wallpaper's own background colour where no photo is.
    painter.fillRect(display, QColor(0x15, 0x17, 0x1c));

    const WallpaperGeometry &g = m_geometry;
    const double offset = drawnOffset();
    const double k = display.width() / screen.width();
    const auto onScreen = [&](const QRectF &drawn) {
        return QRectF(
            display.left() + drawn.left() * k, display.top() + drawn.top() * k, drawn.width() * k, drawn.height() * k);
    };
    if (g.isValid() && !m_picture.isNull()) {
        painter.save();
        painter.setClipRect(display);
        if (g.fit == FramingFit::Fit) {
            // The bars: a colour, or the photo blurred and filling the screen.
            if (m_framing.barColour.isValid()) {
                painter.fillRect(display, m_framing.barColour);
            } else {
                const WallpaperGeometry filled = computeWallpaperGeometry(g.photo, g.screen);
                painter.drawImage(onScreen(filled.drawnRect(0.5)), m_blurred);
            }
        }
        // The photo as the phone draws it: screen pixels scaled to the mock screen.
        painter.drawImage(onScreen(g.drawnRect(offset)), m_picture);
        // The phone darkens the whole screen, bars and background too, once a photo is drawn.
        if (m_dimPercent > 0)
            painter.fillRect(display, dimColour(m_dimPercent));
        painter.restore();
    }
    // Page dots under the screen: where on the home screen this is.
    const int current = qRound(pageOffset() * (kPages - 1));
    for (int i = 0; i < kPages; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(i == current ? QColor(235, 235, 235) : QColor(110, 110, 110));
        painter.drawEllipse(QPointF(display.center().x() + (i - (kPages - 1) / 2.0) * 12, display.bottom() + 12), 3, 3);
    }

    // The photo in the wallpaper, left of the phone.
    if (!g.isValid() || m_picture.isNull() || places.photo.isEmpty())
        return;
    const QRectF photo = places.photo;
    painter.drawImage(photo, m_picture);
    const double kx = photo.width() / g.converted.width();
    const double ky = photo.height() / g.converted.height();
    const auto onPhoto = [&](const QRectF &r) {
        return QRectF(photo.left() + r.left() * kx, photo.top() + r.top() * ky, r.width() * kx, r.height() * ky);
    };
    const QRectF visible = onPhoto(g.visibleRect(offset));
    const QRectF range = m_pans ? onPhoto(g.visibleRect(0).united(g.visibleRect(1))) : visible;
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
    if (m_pans && g.panPixels >= 1) {
        painter.setPen(QPen(QColor(255, 255, 255, 200), 1.5, Qt::DashLine));
        painter.drawRect(range);
    }
    painter.setPen(QPen(QColor(255, 204, 0), m_dragging ? 3.5 : 2.5));
    painter.drawRect(visible);
    // Where the focus is: a small cross in the frame, in a ring where the
    // program proposed it and on a disc where the user placed it.
    if (g.fit == FramingFit::Fill) {
        const QPointF focus = g.shownFocus();
        const QPointF mark(photo.left() + focus.x() * photo.width(), photo.top() + focus.y() * photo.height());
        const QColor markColour(255, 204, 0);
        if (m_framing.focusSource != FocusSource::Unset) {
            painter.setPen(QPen(markColour, 1.5));
            painter.setBrush(m_framing.focusSource == FocusSource::User ? QBrush(markColour) : QBrush(Qt::NoBrush));
            painter.drawEllipse(mark, 7, 7);
            painter.setBrush(Qt::NoBrush);
        }
        painter.setPen(QPen(m_framing.focusSource == FocusSource::User ? QColor(40, 40, 40) : markColour, 1.5));
        painter.drawLine(mark - QPointF(6, 0), mark + QPointF(6, 0));
        painter.drawLine(mark - QPointF(0, 6), mark + QPointF(0, 6));
    }
}
