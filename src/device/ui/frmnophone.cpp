#include "device/ui/frmnophone.h"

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

TPictureBox *makePicture(QWidget *parent, const char *name, DevicePicture picture, const QSize &size)
{
    auto *box = new TPictureBox(picture, parent);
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

TfrmNoPhone::TfrmNoPhone(QWidget *parent, TAdbTool *bridge) : QDialog(parent), m_bridge(bridge)
{
    setObjectName(QStringLiteral("frmNoPhone"));
    setProperty("languageFile", QStringLiteral("uCantFindPhone.lng"));
    setWindowTitle(QStringLiteral("No phone found"));

    // The heading on white, as far as the window is wide.
    pnlImage = new QFrame(this);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    pnlImage->setAutoFillBackground(true);
    QPalette white = pnlImage->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    pnlImage->setPalette(white);
    imgGetAnError = new TPictureBox(DevicePicture::ErrorSign, pnlImage);
    imgGetAnError->setObjectName(QStringLiteral("imgGetAnError"));
    imgGetAnError->setFixedSize(44, 44);
    lblCantFinePhone =
        makeLabel(pnlImage, "lblCantFinePhone", QStringLiteral("Quillora cannot find your Android phone."));
    lblCantFinePhone->setFont(scaledFont(font(), 1.6, true));
    auto *heading = new QHBoxLayout(pnlImage);
    heading->setContentsMargins(16, 10, 16, 10);
    heading->addWidget(imgGetAnError);
    heading->addWidget(lblCantFinePhone, 1);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    // What the bridge shows: no phone, one that has not allowed debugging, one this user may not open.
    lblSeen = makeLabel(this, "lblSeen", QString());
    lblSeen->setFont(scaledFont(font(), 1.1, true));
    QPalette blue = lblSeen->palette();
    blue.setColor(QPalette::WindowText, QColor(0x15, 0x65, 0xc0));
    lblSeen->setPalette(blue);
    lblSeen->hide();

    pnlConnectToDevice =
        makeLabel(this, "pnlConnectToDevice", QStringLiteral("Connecting to your phone, please wait..."));
    pnlConnectToDevice->setAlignment(Qt::AlignCenter);
    pnlConnectToDevice->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlConnectToDevice->setFont(scaledFont(font(), 1.2, true));
    pnlConnectToDevice->setMinimumHeight(40);
    pnlConnectToDevice->setPalette(blue);
    pnlConnectToDevice->hide();

    lblConfirm = makeLabel(
        this, "lblConfirm", QStringLiteral("To install wallpapers over USB, the phone needs these steps once:"));
    lblConfirm->setFont(scaledFont(font(), 1.0, true));

    lblDeveloperOptions = makeLabel(this, "lblDeveloperOptions",
        QStringLiteral("(1) Turn on Developer options: on the phone, open Settings > About phone and tap Build "
                       "number seven times."));
    lblUSBDebugging = makeLabel(this, "lblUSBDebugging",
        QStringLiteral("(2) Turn on USB debugging: Settings > System > Developer options > USB debugging."));
    lblLinkUsb = makeLabel(this, "lblLinkUsb",
        QStringLiteral("(3) Connect the phone to this computer with a USB cable and unlock it. When it asks \"Allow "
                       "USB debugging?\", tick \"Always allow from this computer\" and tap Allow."));
    lblPermissions = makeLabel(this, "lblPermissions",
        QStringLiteral("(4) If the phone is listed with \"no permissions\", let your user open it: install the udev "
                       "rules and join the plugdev group with these commands, then log out and in again and plug "
                       "the phone in again."));
    // The commands are copied as they stand, so they are not translated.
    lblPermissionCommands = makeLabel(this, "lblPermissionCommands", QString::fromLatin1(kPermissionCommands));
    lblPermissionCommands->setWordWrap(false);
    lblPermissionCommands->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    lblPermissionCommands->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPermissionCommands->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    lblPermissionCommands->setMargin(4);

    const QSize phone(54, 96);
    imgDeveloperOptions = makePicture(this, "imgDeveloperOptions", DevicePicture::DeveloperOptions, phone);
    imgUSBDebugging = makePicture(this, "imgUSBDebugging", DevicePicture::UsbDebugging, phone);
    imgAllowDebugging = makePicture(this, "imgAllowDebugging", DevicePicture::AllowDebugging, phone);
    imgPermissions = makePicture(this, "imgPermissions", DevicePicture::Permissions, QSize(128, 72));

    auto *steps = new QGridLayout;
    steps->setHorizontalSpacing(14);
    steps->setVerticalSpacing(10);
    steps->setColumnStretch(1, 1);
    const QList<QPair<QWidget *, QWidget *>> rows{ { imgDeveloperOptions, lblDeveloperOptions },
        { imgUSBDebugging, lblUSBDebugging }, { imgAllowDebugging, lblLinkUsb } };
    int row = 0;
    for (const auto &[picture, text] : rows) {
        steps->addWidget(picture, row, 0, Qt::AlignHCenter | Qt::AlignTop);
        steps->addWidget(text, row, 1, Qt::AlignTop);
        ++row;
    }
    // The text and its commands in rows of their own, so each wrapped line counts in the window's height.
    steps->addWidget(imgPermissions, row, 0, 2, 1, Qt::AlignHCenter | Qt::AlignTop);
    steps->addWidget(lblPermissions, row, 1, Qt::AlignTop);
    steps->addWidget(lblPermissionCommands, row + 1, 1, Qt::AlignLeft | Qt::AlignTop);

    // Where a failing device bridge, or advice for each phone listed, is
    // reported: in the window, replaced on every tick, so a lasting fault
    // shows once and never as a stream of message boxes. Advice for several
    // phones scrolls rather than push the buttons off the screen.
    scrAdbError = new QScrollArea(this);
    scrAdbError->setObjectName(QStringLiteral("scrAdbError"));
    scrAdbError->setFrameShape(QFrame::NoFrame);
    scrAdbError->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrAdbError->setWidgetResizable(true);
    scrAdbError->setMinimumHeight(fontMetrics().lineSpacing() * 4);
    scrAdbError->viewport()->setAutoFillBackground(false);
    lblAdbError = makeLabel(nullptr, "lblAdbError", QString());
    lblAdbError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette red = lblAdbError->palette();
    red.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    lblAdbError->setPalette(red);
    scrAdbError->setWidget(lblAdbError);
    scrAdbError->hide();

    btnSaveToFile = new QPushButton(QStringLiteral("Save the wallpaper as a file instead"), this);
    btnSaveToFile->setObjectName(QStringLiteral("btnSaveToFile"));
    // The way forward for phones that will never have USB debugging.
    connect(btnSaveToFile, &QPushButton::clicked, this, [this] {
        m_saveToFile = true;
        accept();
    });
    btnRetry = new QPushButton(QStringLiteral("Retry"), this);
    btnRetry->setObjectName(QStringLiteral("btnRetry"));
    connect(btnRetry, &QPushButton::clicked, this, [this] {
        m_closeOnPhone = true;
        listPhones();
    });
    btnOK = new QPushButton(QStringLiteral("Close"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSaveToFile);
    buttons->addStretch(1);
    buttons->addWidget(btnRetry);
    buttons->addWidget(btnOK);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 12);
    body->setSpacing(10);
    body->addWidget(pnlConnectToDevice);
    body->addWidget(lblSeen);
    body->addWidget(lblConfirm);
    body->addLayout(steps);
    body->addWidget(scrAdbError);
    body->addStretch(1);
    body->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(pnlImage);
    root->addWidget(rule);
    root->addLayout(body, 1);
    setMinimumWidth(fontMetrics().averageCharWidth() * 86);

    // The enlarged pictures lie over the steps' texts while the pointer
    // rests on a small one; they are made last so they lie over the rest.
    for (TPictureBox *small : { imgDeveloperOptions, imgUSBDebugging, imgAllowDebugging, imgPermissions }) {
        auto *large = new TPictureBox(small->picture(), this);
        large->setObjectName(small->objectName() + QLatin1Char('2'));
        large->setFramed(true);
        large->setAttribute(Qt::WA_TransparentForMouseEvents);
        large->hide();
        m_large << large;
        connect(small, &TPictureBox::entered, this, [this, large] { showLarge(large); });
        connect(small, &TPictureBox::left, large, &QWidget::hide);
    }

    tmrADB = new QTimer(this);
    tmrADB->setObjectName(QStringLiteral("tmrADB"));
    tmrADB->setInterval(kPollMs);
    connect(tmrADB, &QTimer::timeout, this, &TfrmNoPhone::tmrADBTimer);
}

void TfrmNoPhone::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A window restored by the system is the same showing, not a new one.
    if (!event->spontaneous())
        FormShow();
}

void TfrmNoPhone::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        FormClose();
}

void TfrmNoPhone::FormShow()
{
    TranslateForm(this);
    FdoPublish = false;
    m_saveToFile = false;
    m_closeOnPhone = false;
    Fconnect = 0;
    pnlConnectToDevice->hide();
    showBridgeError(QString());
    showSeen(Seen::Nothing);
    for (QWidget *large : qAsConst(m_large))
        large->hide();
    // Started here rather than at creation, so a second showing polls again.
    tmrADB->start();
}

void TfrmNoPhone::FormClose()
{
    tmrADB->stop();
}

void TfrmNoPhone::tmrADBTimer()
{
    if (!pnlConnectToDevice->isHidden()) {
        if (Fconnect == kConnectTicks) {
            tmrADB->stop();
            accept();
        }
        ++Fconnect;
        return;
    }
    listPhones();
}

void TfrmNoPhone::listPhones()
{
    // The bridge is asked on another thread; a tick that finds the last
    // question unanswered waits for the next, so a bridge that hangs never
    // freezes the window.
    TAdbTool *bridge = m_bridge;
    if (!bridge) {
        showBridgeError(Msg(MessageId::DevicesUnavailable));
        return;
    }
    if (bridge->isListing() || !pnlConnectToDevice->isHidden())
        return;
    const QPointer<TAdbTool> asked(bridge);
    bridge->listDevicesAsync(this, [this, asked](const QStringList &, const QString &error) {
        if (!error.isEmpty()) {
            showSeen(Seen::Nothing);
            showBridgeError(error);
            return;
        }
        if (!asked || !isVisible() || !pnlConnectToDevice->isHidden())
            return;
        // Only a phone ready to install on ends the waiting; each one that
        // cannot install yet gets its advice here.
        QStringList advice;
        Seen seen = asked->devices().isEmpty() ? Seen::NoPhone : Seen::Other;
        for (const TDevice &device : asked->devices()) {
            if (device.isReady()) {
                showBridgeError(QString());
                showSeen(Seen::Nothing);
                FdoPublish = true;
                if (m_closeOnPhone) {
                    accept();
                    return;
                }
                pnlConnectToDevice->show();
                return;
            }
            // A phone this user may not open says most; then one that has not allowed debugging.
            if (device.lacksPermission())
                seen = Seen::NoPermissions;
            else if (device.isUnauthorized() && seen != Seen::NoPermissions)
                seen = Seen::Unauthorized;
            const QString words = DeviceAdvice(device);
            if (!words.isEmpty() && !advice.contains(words))
                advice << words;
        }
        showSeen(seen);
        showBridgeError(advice.join(QLatin1Char('\n')));
    });
}

void TfrmNoPhone::showBridgeError(const QString &message)
{
    if (message.isEmpty()) {
        scrAdbError->hide();
        lblAdbError->clear();
        return;
    }
    if (lblAdbError->text() != message) {
        lblAdbError->setText(message);
        lblAdbError->setToolTip(message);
    }
    scrAdbError->show();
}

void TfrmNoPhone::showSeen(Seen seen)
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
        step = lblLinkUsb;
        break;
    case Seen::NoPermissions:
        message = MessageId::NoPhoneSeenNoPermissions;
        step = lblPermissions;
        break;
    case Seen::Nothing:
    case Seen::Other:
        break;
    }
    if (message >= 0)
        lblSeen->setText(Msg(message));
    lblSeen->setVisible(message >= 0);
    // The step that mends what is seen stands out.
    for (QLabel *label : { lblDeveloperOptions, lblUSBDebugging, lblLinkUsb, lblPermissions }) {
        QFont bold = label->font();
        bold.setBold(label == step);
        label->setFont(bold);
    }
}

void TfrmNoPhone::showLarge(TPictureBox *large)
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
