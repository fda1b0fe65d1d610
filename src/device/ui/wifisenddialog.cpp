/*
 * Builds the Wi-Fi send window and follows one WifiSend offer through its life. The constructor
 * lays out the widgets, sends Stop straight to the server and routes the server's stopped signal
 * to offerEnded. start() opens the offer on the first address, and showOffer draws the QR code of
 * its page URL. Choosing another address restarts the same server there and redraws the code. When
 * the server stops, the stacked code area flips to the end page and Close replaces Stop; done()
 * stops any offer still serving, however the dialog closes.
 */
#include "device/ui/wifisenddialog.h"

#include "device/qrcode.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "lang/ui/formtranslator.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The code is drawn at least this wide, in whole pixels per module, so a
// phone's camera reads it from across a desk.
constexpr int kCodePixels = 360;

} // namespace

// m_page is built from m_fileName, which the header declares before m_page, so it is already set
// here; the file name is wifiFileName of the wallpaper name, e.g. "My photo" becomes
// "My_photo.apk".
WifiSendDialog::WifiSendDialog(QWidget *parent, const AddressSource &addresses, const QString &apkPath,
    const QString &wallpaperName, const QString &keyStorePath)
    : QDialog(parent)
    , m_addresses(wifiSendAddresses(addresses))
    , m_apkPath(apkPath)
    , m_wallpaperName(wallpaperName)
    , m_fileName(wifiFileName(wallpaperName))
    , m_page(wifiLandingPage(wallpaperName, m_fileName))
{
    setObjectName(QStringLiteral("frmWifiSend"));
    setProperty("languageFile", QStringLiteral("uWifiSend.lng"));
    setWindowTitle(QStringLiteral("Send to phone over Wi-Fi"));
    // The server gets the unfiltered address source, so each of its starts can check the chosen
    // address with mayListenOn again; as a child of the dialog it is deleted with it.
    m_server = new WifiSend(addresses, this);
    connect(m_server, &WifiSend::stopped, this, &WifiSendDialog::offerEnded);

    m_howToLabel = new QLabel(msg(MessageId::WifiHowTo), this);
    m_howToLabel->setObjectName(QStringLiteral("lblHowTo"));
    m_howToLabel->setWordWrap(true);
    m_howToLabel->setTextFormat(Qt::PlainText);

    m_addressCombo = new QComboBox(this);
    m_addressCombo->setObjectName(QStringLiteral("cbAddress"));
    // Items are added in the order of m_addresses, so a combo index is also an index into that
    // list, which addressChosen relies on.
    for (const WifiAddress &address : qAsConst(m_addresses))
        m_addressCombo->addItem(
            msg(MessageId::WifiAddressChoice, { address.address.toString(), address.interfaceName }));
    // One network needs no choice.
    m_addressCombo->setVisible(m_addresses.size() > 1);

    // The code on white with room around it, whatever the style's colours.
    m_qrCodeLabel = new QLabel(this);
    // Page 0 of the stacked code area; the white Window colour only shows because
    // autoFillBackground is on.
    m_qrCodeLabel->setObjectName(QStringLiteral("lblQrCode"));
    m_qrCodeLabel->setAlignment(Qt::AlignCenter);
    m_qrCodeLabel->setAutoFillBackground(true);
    QPalette white = m_qrCodeLabel->palette();
    white.setColor(QPalette::Window, Qt::white);
    m_qrCodeLabel->setPalette(white);

    // Once the offer is over, its place says how it ended and what to do
    // next, in the dialog's own colours: an empty white square reads as a
    // code that failed to show.
    auto *endPage = new QWidget(this);
    m_endStateLabel = new QLabel(endPage);
    m_endStateLabel->setObjectName(QStringLiteral("lblEndState"));
    m_endStateLabel->setAlignment(Qt::AlignCenter);
    m_endStateLabel->setTextFormat(Qt::PlainText);
    QFont large = m_endStateLabel->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 2);
    m_endStateLabel->setFont(large);
    m_nextStepLabel = new QLabel(endPage);
    m_nextStepLabel->setObjectName(QStringLiteral("lblNextStep"));
    m_nextStepLabel->setAlignment(Qt::AlignCenter);
    m_nextStepLabel->setWordWrap(true);
    m_nextStepLabel->setTextFormat(Qt::PlainText);
    m_nextStepLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *endLayout = new QVBoxLayout(endPage);
    endLayout->setContentsMargins(20, 20, 20, 20);
    endLayout->addStretch();
    endLayout->addWidget(m_endStateLabel);
    endLayout->addSpacing(12);
    endLayout->addWidget(m_nextStepLabel);
    endLayout->addStretch();

    // The QR label is added first and the end page second; showEndState switches by index 1 and so
    // depends on this order.
    m_codeArea = new QStackedWidget(this);
    m_codeArea->setObjectName(QStringLiteral("codeArea"));
    m_codeArea->addWidget(m_qrCodeLabel);
    m_codeArea->addWidget(endPage);
    // At least 400 by 400 pixels, so the area keeps its size when it flips between the code and
    // the end texts.
    m_codeArea->setMinimumSize(kCodePixels + 40, kCodePixels + 40);

    m_addressLabel = new QLabel(this);
    m_addressLabel->setObjectName(QStringLiteral("lblAddress"));
    m_addressLabel->setAlignment(Qt::AlignCenter);
    m_addressLabel->setTextFormat(Qt::PlainText);
    m_addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The style hint gives a monospace fallback where the named family is missing.
    QFont addressFont = m_addressLabel->font();
    addressFont.setFamily(QStringLiteral("DejaVu Sans Mono"));
    addressFont.setStyleHint(QFont::Monospace);
    addressFont.setPointSizeF(addressFont.pointSizeF() * 1.2);
    m_addressLabel->setFont(addressFont);

    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("lblStatus"));
    m_statusLabel->setWordWrap(true);
    m_statusLabel->setTextFormat(Qt::PlainText);
    QFont bold = m_statusLabel->font();
    bold.setBold(true);
    m_statusLabel->setFont(bold);

    // The key store path is shown with the platform's own separators.
    m_keyFileLabel = new QLabel(msg(MessageId::WifiKeyFile, { QDir::toNativeSeparators(keyStorePath) }), this);
    m_keyFileLabel->setObjectName(QStringLiteral("lblKeyFile"));
    m_keyFileLabel->setWordWrap(true);
    m_keyFileLabel->setTextFormat(Qt::PlainText);
    m_keyFileLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_stopButton = new QPushButton(QStringLiteral("Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("btnStop"));
    m_closeButton = new QPushButton(QStringLiteral("Close"), this);
    m_closeButton->setObjectName(QStringLiteral("btnClose"));
    // Close stays hidden until offerEnded puts it in the place of Stop.
    m_closeButton->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_stopButton);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_howToLabel);
    layout->addWidget(m_addressCombo);
    layout->addWidget(m_codeArea, 0, Qt::AlignHCenter);
    layout->addWidget(m_addressLabel);
    layout->addWidget(m_statusLabel);
    layout->addWidget(m_keyFileLabel);
    layout->addLayout(buttons);
    // 560 pixels, leaving 160 beside the code area's 400-pixel minimum width.
    setMinimumWidth(kCodePixels + 200);

    // The dialog learns how Stop ended the offer only through the stopped signal connected above.
    connect(m_stopButton, &QPushButton::clicked, m_server, &WifiSend::stop);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);
    // activated fires on the user's choice only, not when the index is set from code.
    connect(m_addressCombo, qOverload<int>(&QComboBox::activated), this, &WifiSendDialog::addressChosen);
}

WifiSendDialog::~WifiSendDialog() = default;

// With no usable address nothing starts and error gets the no-network text; otherwise the server
// listens on the first address, which wifiSendAddresses put first when it has the default route.
bool WifiSendDialog::start(QString *error)
{
    if (m_addresses.isEmpty()) {
        if (error)
            *error = msg(MessageId::WifiNoNetwork);
        return false;
    }
    if (!m_server->start(m_apkPath, m_fileName, m_page, m_addresses.first(), error))
        return false;
    showOffer();
    return true;
}

void WifiSendDialog::addressChosen(int index)
{
    // A choice after the offer has ended, or an index outside the list, is ignored.
    if (index < 0 || index >= m_addresses.size() || !m_server->isServing())
        return;
    QString error;
    // Starting again keeps the file, page and token of the first start; the server closes the old
    // listener before it listens on the new address.
    if (!m_server->start(m_apkPath, m_fileName, m_page, m_addresses.at(index), &error)) {
        // The code's place says why; another network may still be chosen.
        m_qrCodeLabel->clear();
        m_addressLabel->clear();
        m_shownUrl.clear();
        m_statusLabel->clear();
        showEndState(msg(MessageId::WifiEndStateNotOffered), error);
        return;
    }
    showOffer();
}

void WifiSendDialog::showOffer()
{
    // The URL carries the new address and port, so the code and the text below it are both redrawn
    // from it.
    m_shownUrl = m_server->pageUrl();
    m_codeArea->setCurrentWidget(m_qrCodeLabel);
    const QImage code = qrCodeImage(m_shownUrl.toUtf8());
    // A null image from qrCodeImage leaves the label's previous pixmap as it was.
    if (!code.isNull()) {
        // Each module gets the fewest whole pixels that make the image at least 360 wide, but
        // never fewer than 4: an image 29 wide gives (360 + 28) / 29 = 13, so 377 pixels; one 120
        // wide gives 3, raised to 4, so 480 pixels. Fast transformation keeps the module edges
        // sharp.
        const int scale = qMax(4, (kCodePixels + code.width() - 1) / code.width());
        m_qrCodeLabel->setPixmap(QPixmap::fromImage(
            code.scaled(code.width() * scale, code.height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }
    m_addressLabel->setText(m_shownUrl);
    // The stop time is the server's deadline, set on its first start only, so a change of address
    // shows the same time.
    m_statusLabel->setText(
        msg(MessageId::WifiStopsAt, { QLocale().toString(m_server->stopsAt().time(), QLocale::ShortFormat) }));
}

void WifiSendDialog::showEndState(const QString &state, const QString &next)
{
    m_endStateLabel->setText(state);
    m_nextStepLabel->setText(next);
    // Index 1 is the end page added second in the constructor.
    m_codeArea->setCurrentIndex(1);
}

// The combo is disabled because addressChosen no longer acts once the server has stopped serving.
void WifiSendDialog::offerEnded(WifiSend::StopReason reason)
{
    // Nothing answers any more: the code and the address go.
    m_shownUrl.clear();
    m_qrCodeLabel->clear();
    m_addressLabel->clear();
    m_addressCombo->setEnabled(false);
    // "Point the camera at the code" is over with the code.
    m_howToLabel->hide();
    QString state;
    QString status;
    // Every reason but a download keeps this general next step; a download names the wallpaper
    // instead.
    QString next = msg(MessageId::WifiNextAfterStop);
    switch (reason) {
    case WifiSend::StopReason::Downloaded:
        state = msg(MessageId::WifiEndStateSent);
        status = msg(MessageId::WifiEndedDownloaded);
        next = msg(MessageId::WifiNextAfterSent, { m_wallpaperName });
        break;
    case WifiSend::StopReason::TimeLimit:
        state = msg(MessageId::WifiEndStateExpired);
        // Whole minutes of the limit, at least 1: a 30000 ms limit says 1, a 600000 ms limit says
        // 10.
        status = msg(MessageId::WifiEndedTime, { qMax(1, m_server->limits().timeLimitMs / 60000) });
        break;
    case WifiSend::StopReason::ByUser:
        state = msg(MessageId::WifiEndStateStopped);
        status = msg(MessageId::WifiEndedByUser);
        break;
    case WifiSend::StopReason::TooManyRequests:
        state = msg(MessageId::WifiEndStateStopped);
        status = msg(MessageId::WifiEndedRequests);
        break;
    }
    showEndState(state, next);
    m_statusLabel->setText(status);
    m_stopButton->hide();
    m_closeButton->show();
    // Close becomes the default button and takes focus, so Enter closes the dialog.
    m_closeButton->setDefault(true);
    m_closeButton->setFocus();
}

void WifiSendDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // translateForm runs on every show, after the base class has handled the event.
    translateForm(this);
}

// accept, reject and closing the window all end in done(); stop is called only while the server
// still serves, so an ended offer is not stopped again.
void WifiSendDialog::done(int result)
{
    // However the dialog closes, the offer ends with it.
    if (m_server->isServing())
        m_server->stop();
    QDialog::done(result);
}
