#include "device/ui/nophonedialog.h"

#include "device/adbtool.h"
#include "device/ui/devicepictures.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/ui/formtranslator.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>

namespace {

constexpr int kPollMs = 500;
// Ticks counted after a device was found before the dialog closes itself:
// it closes on the eleventh, about 5.5 seconds later.
constexpr int kConnectTicks = 10;
// The commands that let the user open the phone's USB device on Debian and
// its kin: the udev rules of Android phones, and the group they grant.
const char *const kPermissionCommands = "sudo apt install android-sdk-platform-tools-common\n"
                                        "sudo usermod -aG plugdev $USER";

QLabel *makeLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

PictureBox *makePicture(QWidget *parent, const char *name, DevicePicture picture, const QSize &size)
{
    auto *box = new PictureBox(picture, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setFixedSize(size);
    box->setFramed(true);
    return box;
}

QFont scaledFont(const QFont &base, qreal factor, bool bold)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

} // namespace

NoPhoneDialog::NoPhoneDialog(QWidget *parent, AdbTool *bridge) : QDialog(parent), m_bridge(bridge)
{
    setObjectName(QStringLiteral("frmNoPhone"));
    setProperty("languageFile", QStringLiteral("uCantFindPhone.lng"));
    setWindowTitle(QStringLiteral("No phone found"));

    makeHeading();
    makeStatusLines();
    makeStepTexts();
    makeStepPictures();
    QLayout *steps = layOutSteps();
    makeBridgeErrorArea();
    QLayout *buttons = makeButtons();
    layOut(steps, buttons);
    makeLargePictures();
    makePollTimer();
}

void NoPhoneDialog::makeHeading()
{
    // The heading on white, as far as the window is wide.
    m_imagePanel = new QFrame(this);
    m_imagePanel->setObjectName(QStringLiteral("pnlImage"));
    m_imagePanel->setAutoFillBackground(true);
    QPalette white = m_imagePanel->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    m_imagePanel->setPalette(white);
    m_getAnErrorPicture = new PictureBox(DevicePicture::ErrorSign, m_imagePanel);
    m_getAnErrorPicture->setObjectName(QStringLiteral("imgGetAnError"));
    m_getAnErrorPicture->setFixedSize(44, 44);
    m_cantFindPhoneLabel =
        makeLabel(m_imagePanel, "lblCantFinePhone", QStringLiteral("Quillora cannot find your Android phone."));
    m_cantFindPhoneLabel->setFont(scaledFont(font(), 1.6, true));
    auto *heading = new QHBoxLayout(m_imagePanel);
    heading->setContentsMargins(16, 10, 16, 10);
    heading->addWidget(m_getAnErrorPicture);
    heading->addWidget(m_cantFindPhoneLabel, 1);
    m_headingRule = new QFrame(this);
    m_headingRule->setFrameShape(QFrame::HLine);
    m_headingRule->setFrameShadow(QFrame::Sunken);
}

void NoPhoneDialog::makeStatusLines()
{
    // What the bridge shows: no phone, one that has not allowed debugging, one this user may not open.
    m_seenLabel = makeLabel(this, "lblSeen", QString());
    m_seenLabel->setFont(scaledFont(font(), 1.1, true));
    QPalette blue = m_seenLabel->palette();
    blue.setColor(QPalette::WindowText, QColor(0x15, 0x65, 0xc0));
    m_seenLabel->setPalette(blue);
    m_seenLabel->hide();

    m_connectToDevicePanel =
        makeLabel(this, "pnlConnectToDevice", QStringLiteral("Connecting to your phone, please wait..."));
    m_connectToDevicePanel->setAlignment(Qt::AlignCenter);
    m_connectToDevicePanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_connectToDevicePanel->setFont(scaledFont(font(), 1.2, true));
    m_connectToDevicePanel->setMinimumHeight(40);
    m_connectToDevicePanel->setPalette(blue);
    m_connectToDevicePanel->hide();
}

void NoPhoneDialog::makeStepTexts()
{
    m_confirmLabel = makeLabel(
        this, "lblConfirm", QStringLiteral("To install wallpapers over USB, the phone needs these steps once:"));
    m_confirmLabel->setFont(scaledFont(font(), 1.0, true));

    m_developerOptionsLabel = makeLabel(this, "lblDeveloperOptions",
        QStringLiteral("(1) Turn on Developer options: on the phone, open Settings > About phone and tap Build "
                       "number seven times."));
    m_usbDebuggingLabel = makeLabel(this, "lblUSBDebugging",
        QStringLiteral("(2) Turn on USB debugging: Settings > System > Developer options > USB debugging."));
    m_linkUsbLabel = makeLabel(this, "lblLinkUsb",
        QStringLiteral("(3) Connect the phone to this computer with a USB cable and unlock it. When it asks \"Allow "
                       "USB debugging?\", tick \"Always allow from this computer\" and tap Allow."));
    m_permissionsLabel = makeLabel(this, "lblPermissions",
        QStringLiteral("(4) If the phone is listed with \"no permissions\", let your user open it: install the udev "
                       "rules and join the plugdev group with these commands, then log out and in again and plug "
                       "the phone in again."));
    // The commands are copied as they stand, so they are not translated.
    m_permissionCommandsLabel = makeLabel(this, "lblPermissionCommands", QString::fromLatin1(kPermissionCommands));
    m_permissionCommandsLabel->setWordWrap(false);
    m_permissionCommandsLabel->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_permissionCommandsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_permissionCommandsLabel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_permissionCommandsLabel->setMargin(4);
}

void NoPhoneDialog::makeStepPictures()
{
    const QSize phone(54, 96);
    m_developerOptionsPicture = makePicture(this, "imgDeveloperOptions", DevicePicture::DeveloperOptions, phone);
    m_usbDebuggingPicture = makePicture(this, "imgUSBDebugging", DevicePicture::UsbDebugging, phone);
    m_allowDebuggingPicture = makePicture(this, "imgAllowDebugging", DevicePicture::AllowDebugging, phone);
    m_permissionsPicture = makePicture(this, "imgPermissions", DevicePicture::Permissions, QSize(128, 72));
}

QLayout *NoPhoneDialog::layOutSteps()
{
    auto *steps = new QGridLayout;
    steps->setHorizontalSpacing(14);
    steps->setVerticalSpacing(10);
    steps->setColumnStretch(1, 1);
    const QList<QPair<QWidget *, QWidget *>> rows{ { m_developerOptionsPicture, m_developerOptionsLabel },
        { m_usbDebuggingPicture, m_usbDebuggingLabel }, { m_allowDebuggingPicture, m_linkUsbLabel } };
    int row = 0;
    for (const auto &[picture, text] : rows) {
        steps->addWidget(picture, row, 0, Qt::AlignHCenter | Qt::AlignTop);
        steps->addWidget(text, row, 1, Qt::AlignTop);
        ++row;
    }
    // The text and its commands in rows of their own, so each wrapped line counts in the window's height.
    steps->addWidget(m_permissionsPicture, row, 0, 2, 1, Qt::AlignHCenter | Qt::AlignTop);
    steps->addWidget(m_permissionsLabel, row, 1, Qt::AlignTop);
    steps->addWidget(m_permissionCommandsLabel, row + 1, 1, Qt::AlignLeft | Qt::AlignTop);
    return steps;
}

void NoPhoneDialog::makeBridgeErrorArea()
{
    // Where a failing device bridge, or advice for each phone listed, is
    // reported: in the window, replaced on every tick, so a lasting fault
    // shows once and never as a stream of message boxes. Advice for several
    // phones scrolls rather than push the buttons off the screen.
    m_adbErrorScroll = new QScrollArea(this);
    m_adbErrorScroll->setObjectName(QStringLiteral("scrAdbError"));
    m_adbErrorScroll->setFrameShape(QFrame::NoFrame);
    m_adbErrorScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_adbErrorScroll->setWidgetResizable(true);
    m_adbErrorScroll->setMinimumHeight(fontMetrics().lineSpacing() * 4);
    m_adbErrorScroll->viewport()->setAutoFillBackground(false);
    m_adbErrorLabel = makeLabel(nullptr, "lblAdbError", QString());
    m_adbErrorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = m_adbErrorLabel->palette();
    red.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    m_adbErrorLabel->setPalette(red);
    m_adbErrorScroll->setWidget(m_adbErrorLabel);
    m_adbErrorScroll->hide();
}

QLayout *NoPhoneDialog::makeButtons()
{
    m_saveToFileButton = new QPushButton(QStringLiteral("Save the wallpaper as a file instead"), this);
    m_saveToFileButton->setObjectName(QStringLiteral("btnSaveToFile"));
    // The way forward for phones that will never have USB debugging.
    connect(m_saveToFileButton, &QPushButton::clicked, this, [this] {
        m_saveToFile = true;
        accept();
    });
    m_retryButton = new QPushButton(QStringLiteral("Retry"), this);
    m_retryButton->setObjectName(QStringLiteral("btnRetry"));
    connect(m_retryButton, &QPushButton::clicked, this, [this] {
        m_closeOnPhone = true;
        listPhones();
    });
    m_okButton = new QPushButton(QStringLiteral("Close"), this);
    m_okButton->setObjectName(QStringLiteral("btnOK"));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_saveToFileButton);
    buttons->addStretch(1);
    buttons->addWidget(m_retryButton);
    buttons->addWidget(m_okButton);
    return buttons;
}

void NoPhoneDialog::layOut(QLayout *steps, QLayout *buttons)
{
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    body->addWidget(m_connectToDevicePanel);
    body->addWidget(m_seenLabel);
    body->addWidget(m_confirmLabel);
    body->addLayout(steps);
    body->addWidget(m_adbErrorScroll);
    body->addStretch(1);
    body->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(m_imagePanel);
    root->addWidget(m_headingRule);
    root->addLayout(body, 1);
    setMinimumWidth(fontMetrics().averageCharWidth() * 86);
}

void NoPhoneDialog::makeLargePictures()
{
    // The enlarged pictures lie over the steps' texts while the pointer
    // rests on a small one; they are made last so they lie over the rest.
    for (PictureBox *small :
        { m_developerOptionsPicture, m_usbDebuggingPicture, m_allowDebuggingPicture, m_permissionsPicture }) {
        auto *large = new PictureBox(small->picture(), this);
        large->setObjectName(small->objectName() + QLatin1Char('2'));
        large->setFramed(true);
        large->setAttribute(Qt::WA_TransparentForMouseEvents);
        large->hide();
        m_large << large;
        connect(small, &PictureBox::entered, this, [this, large] { showLarge(large); });
        connect(small, &PictureBox::left, large, &QWidget::hide);
    }
}

void NoPhoneDialog::makePollTimer()
{
    m_bridgeTimer = new QTimer(this);
    m_bridgeTimer->setObjectName(QStringLiteral("tmrADB"));
    m_bridgeTimer->setInterval(kPollMs);
    connect(m_bridgeTimer, &QTimer::timeout, this, &NoPhoneDialog::checkBridge);
}

void NoPhoneDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored by the system is the same showing, not a new one.
    if (!event->spontaneous())
        formShow();
}

void NoPhoneDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        formClose();
}

void NoPhoneDialog::formShow()
{
    translateForm(this);
    m_doPublish = false;
    m_saveToFile = false;
    m_closeOnPhone = false;
    m_connect = 0;
    m_connectToDevicePanel->hide();
    showBridgeError(QString());
    showSeen(Seen::Nothing);
    for (QWidget *large : qAsConst(m_large))
        large->hide();
    // Started here rather than at creation, so a second showing polls again.
    m_bridgeTimer->start();
}

void NoPhoneDialog::formClose()
{
    m_bridgeTimer->stop();
}

void NoPhoneDialog::checkBridge()
{
    if (!m_connectToDevicePanel->isHidden()) {
        if (m_connect == kConnectTicks) {
            m_bridgeTimer->stop();
            accept();
        }
        ++m_connect;
        return;
    }
    listPhones();
}

void NoPhoneDialog::listPhones()
{
    // The bridge is asked on another thread; a tick that finds the last
    // question unanswered waits for the next, so a bridge that hangs never
    // freezes the window.
    AdbTool *bridge = m_bridge;
    if (!bridge) {
        showBridgeError(msg(MessageId::DevicesUnavailable));
        return;
    }
    if (bridge->isListing() || !m_connectToDevicePanel->isHidden())
        return;
    const QPointer<AdbTool> asked(bridge);
    bridge->listDevicesAsync(this, [this, asked](const QStringList &, const QString &error) {
        if (!error.isEmpty()) {
            showSeen(Seen::Nothing);
            showBridgeError(error);
            return;
        }
        if (!asked || !isVisible() || !m_connectToDevicePanel->isHidden())
            return;
        // Only a phone ready to install on ends the waiting; each one that
        // cannot install yet gets its advice here.
        QStringList advice;
        Seen seen = asked->devices().isEmpty() ? Seen::NoPhone : Seen::Other;
        for (const Device &device : asked->devices()) {
            if (device.isReady()) {
                showBridgeError(QString());
                showSeen(Seen::Nothing);
                m_doPublish = true;
                if (m_closeOnPhone) {
                    accept();
                    return;
                }
                m_connectToDevicePanel->show();
                return;
            }
            // A phone this user may not open says most; then one that has not allowed debugging.
            if (device.lacksPermission())
                seen = Seen::NoPermissions;
            else if (device.isUnauthorized() && seen != Seen::NoPermissions)
                seen = Seen::Unauthorized;
            const QString words = deviceAdvice(device);
            if (!words.isEmpty() && !advice.contains(words))
                advice << words;
        }
        showSeen(seen);
        showBridgeError(advice.join(QLatin1Char('\n')));
    });
}

void NoPhoneDialog::showBridgeError(const QString &message)
{
    if (message.isEmpty()) {
        m_adbErrorScroll->hide();
        m_adbErrorLabel->clear();
        return;
    }
    if (m_adbErrorLabel->text() != message) {
        m_adbErrorLabel->setText(message);
        m_adbErrorLabel->setToolTip(message);
    }
    m_adbErrorScroll->show();
}

void NoPhoneDialog::showSeen(Seen seen)
{
    m_seen = seen;
    int message = -1;
    QLabel *step = nullptr;
    switch (seen) {
    case Seen::NoPhone:
        message = MessageId::NoPhoneSeenNone;
        break;
    case Seen::Unauthorized:
        message = MessageId::NoPhoneSeenUnauthorized;
        step = m_linkUsbLabel;
        break;
    case Seen::NoPermissions:
        message = MessageId::NoPhoneSeenNoPermissions;
        step = m_permissionsLabel;
        break;
    case Seen::Nothing:
    case Seen::Other:
        break;
    }
    if (message >= 0)
        m_seenLabel->setText(msg(message));
    m_seenLabel->setVisible(message >= 0);
    // The step that mends what is seen stands out.
    for (QLabel *label : { m_developerOptionsLabel, m_usbDebuggingLabel, m_linkUsbLabel, m_permissionsLabel }) {
        QFont bold = label->font();
        bold.setBold(label == step);
        label->setFont(bold);
    }
}

void NoPhoneDialog::showLarge(PictureBox *large)
{
    // Twice the small picture's size where the window allows, on the right,
    // where the steps' texts are and no small picture is.
    const QSize design = devicePictureSize(large->picture());
    const QRect room = rect().adjusted(width() / 3, 8, -8, -8);
    const QSize size = design.scaled(room.size().boundedTo(design * 2), Qt::KeepAspectRatio);
    large->setGeometry(
        QRect(QPoint(room.right() - size.width(), room.top() + (room.height() - size.height()) / 2), size));
    large->show();
    large->raise();
}
