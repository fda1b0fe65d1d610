/*
 * A fixed-layout dialog that explains three device setup steps, each with a thumbnail picture.
 * While the pointer is over a thumbnail or its magnifier sign, the matching enlargement is shown.
 * Each non-spontaneous show runs FormShow, which translates the texts, resets all state and starts
 * a half-second timer; hiding stops it. Each tick asks the device bridge for its devices without
 * waiting for the answer. A ready device brings up the connecting panel, after which the ticks
 * only count down to accept(). Bridge errors and advice for each device appear in a scrolling red
 * label, replaced on every answer.
 */
#include "device/frmnophone.h"

#include "device/adbtool.h"
#include "device/devicepictures.h"
#include "lang/formtranslator.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>

namespace {

// The poll interval for the device bridge; together with kConnectTicks it sets how long the
// connecting message stays up.
constexpr int kPollMs = 500;
// Ticks counted after a device was found before the dialog closes itself:
// it closes on the eleventh, about 5.5 seconds later.
constexpr int kConnectTicks = 10;

// The first installed family in the list is used, and the style hint covers the case where neither
// is present.
QFont dialogFont(int pixelSize, bool bold = false)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans") });
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Labels use plain text, so translated strings are never read as markup. adjustSize then sizes
// each label to its text at the given position.
QLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    label->adjustSize();
    return label;
}

// Places a picture box at geometry, in its parent's coordinates. framed draws a white background
// and border behind the picture, and handCursor shows a pointing hand over it.
TPictureBox *makePicture(
    QWidget *parent, const char *name, DevicePicture picture, const QRect &geometry, bool framed, bool handCursor)
{
    auto *box = new TPictureBox(picture, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(geometry);
    box->setFramed(framed);
    if (handCursor)
        box->setCursor(Qt::PointingHandCursor);
    return box;
}

} // namespace

TfrmNoPhone::TfrmNoPhone(QWidget *parent, TAdbTool *bridge) : QDialog(parent), m_bridge(bridge)
{
    setObjectName(QStringLiteral("frmNoPhone"));
    setProperty("languageFile", QStringLiteral("uCantFindPhone.lng"));
    setWindowTitle(QStringLiteral("Can't find device"));
    setFont(dialogFont(11));
    // Every child below is placed at fixed pixel positions within this 696×490 size.
    setFixedSize(696, 490);

    pnlImage = new QFrame(this);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    // A white header band 70 high; the sunken rule at y 69 lies over its bottom edge.
    pnlImage->setGeometry(0, 0, width(), 70);
    pnlImage->setAutoFillBackground(true);
    QPalette white = pnlImage->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlImage->setPalette(white);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(0, 69, width(), 2);

    // At 50×50, the error sign's own design size, it draws at scale 1.
    imgGetAnError =
        makePicture(pnlImage, "imgGetAnError", DevicePicture::ErrorSign, QRect(36, 8, 50, 50), false, false);
    lblCantFinePhone =
        makeLabel(pnlImage, "lblCantFinePhone", QStringLiteral("We can't find your android device."), 92, 18);
    lblCantFinePhone->setFont(dialogFont(24, true));
    lblCantFinePhone->adjustSize();

    lblConfirm = makeLabel(this, "lblConfirm", QStringLiteral("You need to confirm the following things:"), 20, 87);
    lblConfirm->setFont(dialogFont(13, true));
    QPalette black = lblConfirm->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lblConfirm->setPalette(black);
    lblConfirm->adjustSize();

    lblLinkUsb = makeLabel(this, "lblLinkUsb",
        QStringLiteral("(1) Make sure that you have connected your android device to your "
                       "computer using the USB cable."),
        38, 114);
    // The 150×85 thumbnail holds the 415×225 cable picture, at a scale of about 0.347 inside its
    // 3-pixel frame. Its magnifier's geometry subtracts the thumbnail's origin from a dialog
    // position, giving (58, 33) within the thumbnail.
    imgUSBComputer = makePicture(this, "imgUSBComputer", DevicePicture::UsbCable, QRect(64, 136, 150, 85), true, true);
    // The magnifier signs lie inside their pictures and are their children,
    // so the pointer moving onto one does not leave the picture.
    imgZoomin1 = makePicture(
        imgUSBComputer, "imgZoomin1", DevicePicture::Magnifier, QRect(122 - 64, 169 - 136, 24, 24), false, true);

    lblUSBDebugging = makeLabel(
        this, "lblUSBDebugging", QStringLiteral("(2) Make sure that you have opened the USB debugging mode."), 38, 231);
    lblSettingPosition =
        makeLabel(this, "lblSettingPosition", QStringLiteral("(Settings-> Applications-> Development)"), 347, 231);
    imgUSBDebugging =
        makePicture(this, "imgUSBDebugging", DevicePicture::UsbDebugging, QRect(64, 250, 105, 87), true, true);
    // The dialog point (102, 286), less the thumbnail's origin (64, 250), puts the 24-square
    // magnifier at (38, 36), inside the 105×87 thumbnail.
    imgZoomin2 = makePicture(
        imgUSBDebugging, "imgZoomin2", DevicePicture::Magnifier, QRect(102 - 64, 286 - 250, 24, 24), false, true);

    lblADBDriver = makeLabel(this, "lblADBDriver",
        QStringLiteral("(3) Make sure that you have installed the adb driver for your phone, such as:"), 38, 345);
    imgADBDriver = makePicture(this, "imgADBDriver", DevicePicture::DebugDriver, QRect(64, 368, 153, 105), true, true);
    // As above, (125, 410) less (64, 368) is (61, 42), inside the 153×105 thumbnail.
    imgZoomin3 = makePicture(
        imgADBDriver, "imgZoomin3", DevicePicture::Magnifier, QRect(125 - 64, 410 - 368, 24, 24), false, true);

    btnOK = new QPushButton(QStringLiteral("Close"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(592, 452, 90, 30);
    btnOK->setDefault(true);
    // Close also accepts; only the save button below also sets m_saveToFile.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // The way forward for phones that will never have USB debugging.
    btnSaveToFile = new QPushButton(QStringLiteral("Save the wallpaper as a file instead"), this);
    btnSaveToFile->setObjectName(QStringLiteral("btnSaveToFile"));
    btnSaveToFile->setGeometry(292, 452, 290, 30);
    connect(btnSaveToFile, &QPushButton::clicked, this, [this] {
        m_saveToFile = true;
        accept();
    });

    // Shown when a ready device is found. While it is visible, the timer only counts down to
    // closing.
    pnlConnectToDevice = new QLabel(QStringLiteral("Connecting to your device, please wait..."), this);
    pnlConnectToDevice->setObjectName(QStringLiteral("pnlConnectToDevice"));
    pnlConnectToDevice->setGeometry(175, 252, 339, 41);
    pnlConnectToDevice->setAlignment(Qt::AlignCenter);
    pnlConnectToDevice->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlConnectToDevice->setLineWidth(1);
    pnlConnectToDevice->setFont(dialogFont(13, true));
    pnlConnectToDevice->setAutoFillBackground(true);
    QPalette blue = pnlConnectToDevice->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 0xff));
    pnlConnectToDevice->setPalette(blue);
    pnlConnectToDevice->hide();

    // Where a failing device bridge is reported: in the window, replaced on
    // every tick, so a lasting fault shows once and never as a stream of
    // message boxes.
    // Beside the third picture, above the buttons; advice for several
    // phones scrolls rather than run under the buttons.
    scrAdbError = new QScrollArea(this);
    scrAdbError->setObjectName(QStringLiteral("scrAdbError"));
    scrAdbError->setGeometry(230, 364, 452, 84);
    scrAdbError->setFrameShape(QFrame::NoFrame);
    scrAdbError->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrAdbError->setWidgetResizable(true);
    // The viewport and the label do not fill their backgrounds, so the dialog shows through behind
    // the red text.
    scrAdbError->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget below gives the scroll area ownership of it.
    lblAdbError = new QLabel;
    lblAdbError->setObjectName(QStringLiteral("lblAdbError"));
    lblAdbError->setTextFormat(Qt::PlainText);
    lblAdbError->setWordWrap(true);
    lblAdbError->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblAdbError->setAutoFillBackground(false);
    QPalette red = lblAdbError->palette();
    red.setColor(QPalette::WindowText, QColor(0xc6, 0x28, 0x28));
    lblAdbError->setPalette(red);
    scrAdbError->setWidget(lblAdbError);
    scrAdbError->hide();

    // The full-size pictures come last so they lie over everything else.
    imgUSBComputer2 =
        makePicture(this, "imgUSBComputer2", DevicePicture::UsbCable, QRect(223, 133, 415, 286), true, false);
    imgUSBDebugging2 =
        makePicture(this, "imgUSBDebugging2", DevicePicture::UsbDebugging, QRect(223, 133, 385, 300), true, false);
    imgADBDriver2 =
        makePicture(this, "imgADBDriver2", DevicePicture::DebugDriver, QRect(223, 133, 459, 330), true, false);
    for (TPictureBox *big : { imgUSBComputer2, imgUSBDebugging2, imgADBDriver2 }) {
        // Mouse events pass through an enlargement, so showing one takes no enter or leave events
        // and blocks no clicks on the widgets beneath it.
        big->setAttribute(Qt::WA_TransparentForMouseEvents);
        big->hide();
    }

    // Entering the thumbnail or its magnifier shows the enlargement and raises it above the
    // others; only leaving the thumbnail hides it.
    const auto zoom = [this](TPictureBox *thumbnail, TPictureBox *magnifier, TPictureBox *big) {
        const auto showBig = [big] {
            big->show();
            big->raise();
        };
        connect(thumbnail, &TPictureBox::entered, this, showBig);
        connect(magnifier, &TPictureBox::entered, this, showBig);
        connect(thumbnail, &TPictureBox::left, big, &QWidget::hide);
    };
    zoom(imgUSBComputer, imgZoomin1, imgUSBComputer2);
    zoom(imgUSBDebugging, imgZoomin2, imgUSBDebugging2);
    zoom(imgADBDriver, imgZoomin3, imgADBDriver2);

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
    // Only a hide made by the program stops polling; a spontaneous hide leaves the timer running.
    if (!event->spontaneous())
        FormClose();
}

void TfrmNoPhone::FormShow()
{
    // Texts are translated first and relayout follows, since translation changes label widths. The
    // flags, the connecting panel, the error area and the enlargements are all reset, so a second
    // showing starts like the first.
    TranslateForm(this);
    relayout();
    FdoPublish = false;
    m_saveToFile = false;
    Fconnect = 0;
    pnlConnectToDevice->hide();
    showBridgeError(QString());
    for (QWidget *big : { imgUSBComputer2, imgUSBDebugging2, imgADBDriver2 })
        big->hide();
    // Started here rather than at creation, so a second showing polls again.
    tmrADB->start();
}

void TfrmNoPhone::FormClose()
{
    tmrADB->stop();
}

void TfrmNoPhone::tmrADBTimer()
{
    // Once the connecting panel is up, the bridge is no longer asked, and each tick only advances
    // Fconnect until accept.
    if (!pnlConnectToDevice->isHidden()) {
        if (Fconnect == kConnectTicks) {
            tmrADB->stop();
            accept();
        }
        ++Fconnect;
        return;
    }

    // The bridge is asked on another thread; a tick that finds the last
    // question unanswered waits for the next, so a bridge that hangs never
    // freezes the window.
    TAdbTool *bridge = m_bridge ? m_bridge : AdbTool;
    if (!bridge) {
        showBridgeError(Msg(MessageId::DevicesUnavailable));
        return;
    }
    if (bridge->isListing())
        return;
    // The guarded pointer lets the answer tell whether the bridge was destroyed before it arrived.
    const QPointer<TAdbTool> asked(bridge);
    bridge->listDevicesAsync(this, [this, asked](const QStringList &, const QString &error) {
        if (!error.isEmpty()) {
            showBridgeError(error);
            return;
        }
        // A late answer is dropped if the bridge is gone, the dialog is hidden or a device was
        // already found.
        if (!asked || !isVisible() || !pnlConnectToDevice->isHidden())
            return;
        // Only a phone ready to install on ends the waiting; each one that
        // cannot install yet gets its advice here.
        QStringList advice;
        // The first ready device ends the search. Advice is collected from the other devices
        // without duplicates, one per line. With no devices, or none needing advice, the joined
        // text is empty and the error area hides.
        for (const TDevice &device : asked->devices()) {
            if (device.isReady()) {
                showBridgeError(QString());
                FdoPublish = true;
                pnlConnectToDevice->show();
                pnlConnectToDevice->raise();
                return;
            }
            const QString words = DeviceAdvice(device);
            if (!words.isEmpty() && !advice.contains(words))
                advice << words;
        }
        showBridgeError(advice.join(QLatin1Char('\n')));
    });
}

void TfrmNoPhone::showBridgeError(const QString &message)
{
    // An empty message hides the area and clears the text, so an old error never reappears
    // alongside the next one.
    if (message.isEmpty()) {
        scrAdbError->hide();
        lblAdbError->clear();
        return;
    }
    // The text and tooltip are set only when the message changes, so a message repeated on each
    // tick leaves the label as it is.
    if (lblAdbError->text() != message) {
        lblAdbError->setText(message);
        lblAdbError->setToolTip(message);
    }
    scrAdbError->show();
}

void TfrmNoPhone::relayout()
{
    for (QLabel *label :
        { lblCantFinePhone, lblConfirm, lblLinkUsb, lblUSBDebugging, lblSettingPosition, lblADBDriver })
        label->adjustSize();
    // The menu path follows its sentence, never over it, whatever the
    // sentence's length in the language shown.
    const int after = lblUSBDebugging->geometry().right() + 8;
    lblSettingPosition->move(qMax(347, after), lblSettingPosition->y());
}
