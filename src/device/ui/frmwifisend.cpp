/*
 * Offers a file to a phone over Wi-Fi: the dialog drives a TWifiSend server and shows the page's
 * address as text and as a QR code. After construction, start() serves on the first address, and
 * showOffer() draws the code, the URL and the stop time. Choosing another address in the combo box
 * restarts the same server on it while it still serves. When the server emits stopped,
 * offerEnded() clears the offer and swaps Stop for Close, and done() stops any running offer
 * however the dialog closes.
 */
#include "device/ui/frmwifisend.h"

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
#include <QVBoxLayout>

namespace {

// The code is drawn at least this wide, in whole pixels per module, so a
// phone's camera reads it from across a desk.
constexpr int kCodePixels = 360;

} // namespace

// m_page is built from m_fileName, so it relies on m_fileName being declared before m_page in the
// class, since C++ initialises members in declaration order.
TfrmWifiSend::TfrmWifiSend(QWidget *parent, const AddressSource &addresses, const QString &apkPath,
    const QString &wallpaperName, const QString &keyStorePath)
    : QDialog(parent)
    , m_addresses(WifiSendAddresses(addresses))
    , m_apkPath(apkPath)
    , m_fileName(WifiFileName(wallpaperName))
    , m_page(WifiLandingPage(wallpaperName, m_fileName, QFileInfo(keyStorePath).fileName()))
{
    setObjectName(QStringLiteral("frmWifiSend"));
    setProperty("languageFile", QStringLiteral("uWifiSend.lng"));
    setWindowTitle(QStringLiteral("Send to phone over Wi-Fi"));
    // The server is a child of the dialog, so Qt deletes it with the dialog; its stopped signal is
    // the only path to offerEnded().
    m_server = new TWifiSend(addresses, this);
    connect(m_server, &TWifiSend::stopped, this, &TfrmWifiSend::offerEnded);

    lblHowTo = new QLabel(Msg(MessageId::WifiHowTo), this);
    lblHowTo->setObjectName(QStringLiteral("lblHowTo"));
    lblHowTo->setWordWrap(true);
    lblHowTo->setTextFormat(Qt::PlainText);

    cbAddress = new QComboBox(this);
    cbAddress->setObjectName(QStringLiteral("cbAddress"));
    for (const TWifiAddress &address : qAsConst(m_addresses))
        cbAddress->addItem(Msg(MessageId::WifiAddressChoice, { address.address.toString(), address.interfaceName }));
    // One network needs no choice.
    cbAddress->setVisible(m_addresses.size() > 1);

    // The code on white with room around it, whatever the style's colours.
    lblQrCode = new QLabel(this);
    lblQrCode->setObjectName(QStringLiteral("lblQrCode"));
    lblQrCode->setAlignment(Qt::AlignCenter);
    // The 40 extra pixels leave a white margin of about 20 on each side of a 360-pixel code.
    lblQrCode->setMinimumSize(kCodePixels + 40, kCodePixels + 40);
    lblQrCode->setAutoFillBackground(true);
    QPalette white = lblQrCode->palette();
    white.setColor(QPalette::Window, Qt::white);
    lblQrCode->setPalette(white);

    lblAddress = new QLabel(this);
    lblAddress->setObjectName(QStringLiteral("lblAddress"));
    lblAddress->setAlignment(Qt::AlignCenter);
    lblAddress->setTextFormat(Qt::PlainText);
    lblAddress->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont addressFont = lblAddress->font();
    addressFont.setFamily(QStringLiteral("DejaVu Sans Mono"));
    addressFont.setStyleHint(QFont::Monospace);
    addressFont.setPointSizeF(addressFont.pointSizeF() * 1.2);
    lblAddress->setFont(addressFont);

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setTextFormat(Qt::PlainText);
    QFont bold = lblStatus->font();
    bold.setBold(true);
    lblStatus->setFont(bold);

    lblKeyFile = new QLabel(Msg(MessageId::WifiKeyFile, { QDir::toNativeSeparators(keyStorePath) }), this);
    lblKeyFile->setObjectName(QStringLiteral("lblKeyFile"));
    lblKeyFile->setWordWrap(true);
    lblKeyFile->setTextFormat(Qt::PlainText);
    lblKeyFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Stop only asks the server to stop; the window changes once the server reports stopped.
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Close replaces Stop only after the offer has ended.
    btnClose->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStop);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHowTo);
    layout->addWidget(cbAddress);
    layout->addWidget(lblQrCode, 0, Qt::AlignHCenter);
    layout->addWidget(lblAddress);
    layout->addWidget(lblStatus);
    layout->addWidget(lblKeyFile);
    layout->addLayout(buttons);
    setMinimumWidth(kCodePixels + 200);

    connect(btnStop, &QPushButton::clicked, m_server, &TWifiSend::stop);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbAddress, qOverload<int>(&QComboBox::activated), this, &TfrmWifiSend::addressChosen);
}

TfrmWifiSend::~TfrmWifiSend() = default;

bool TfrmWifiSend::start(QString *error)
{
    // With no usable address the server is never started; error is filled only when the caller
    // passes one.
    if (m_addresses.isEmpty()) {
        if (error)
            *error = Msg(MessageId::WifiNoNetwork);
        return false;
    }
    if (!m_server->start(m_apkPath, m_fileName, m_page, m_addresses.first(), error))
        return false;
    showOffer();
    return true;
}

void TfrmWifiSend::addressChosen(int index)
{
    // An out-of-range index, or a server that has already stopped, leaves everything as it is.
    if (index < 0 || index >= m_addresses.size() || !m_server->isServing())
        return;
    QString error;
    // On failure the old offer is cleared, so the window never shows a code for an address that no
    // longer answers.
    if (!m_server->start(m_apkPath, m_fileName, m_page, m_addresses.at(index), &error)) {
        lblStatus->setText(error);
        lblQrCode->clear();
        lblAddress->clear();
        m_shownUrl.clear();
        return;
    }
    showOffer();
}

void TfrmWifiSend::showOffer()
{
    m_shownUrl = m_server->pageUrl();
    const QImage code = QrCodeImage(m_shownUrl.toUtf8());
    if (!code.isNull()) {
        // Ceiling division picks the smallest whole scale reaching 360 pixels, never below 4: a
        // 29-module code gives (360+28)/29 = 13, so 377 pixels; a 177-module code gives 3, raised
        // to 4, so 708 pixels.
        const int scale = qMax(4, (kCodePixels + code.width() - 1) / code.width());
        lblQrCode->setPixmap(QPixmap::fromImage(
            code.scaled(code.width() * scale, code.height() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
    }
    lblAddress->setText(m_shownUrl);
    lblStatus->setText(
        Msg(MessageId::WifiStopsAt, { QLocale().toString(m_server->stopsAt().time(), QLocale::ShortFormat) }));
}

void TfrmWifiSend::offerEnded(TWifiSend::StopReason reason)
{
    // Nothing answers any more: the code and the address go.
    m_shownUrl.clear();
    lblQrCode->clear();
    lblAddress->clear();
    // Disabled because addressChosen() ignores choices once the server has stopped.
    cbAddress->setEnabled(false);
    switch (reason) {
    case TWifiSend::StopReason::Downloaded:
        lblStatus->setText(Msg(MessageId::WifiEndedDownloaded));
        break;
    case TWifiSend::StopReason::TimeLimit:
        // The limit is shown in whole minutes, at least one: 600000 ms gives 10, while 30000 ms
        // gives 0, shown as 1.
        lblStatus->setText(Msg(MessageId::WifiEndedTime, { qMax(1, m_server->limits().timeLimitMs / 60000) }));
        break;
    case TWifiSend::StopReason::ByUser:
        lblStatus->setText(Msg(MessageId::WifiEndedByUser));
        break;
    case TWifiSend::StopReason::TooManyRequests:
        lblStatus->setText(Msg(MessageId::WifiEndedRequests));
        break;
    }
    // Focus and default move to Close, so Enter now closes the dialog.
    btnStop->hide();
    btnClose->show();
    btnClose->setDefault(true);
    btnClose->setFocus();
}

void TfrmWifiSend::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base show event, so the texts are translated again each time the dialog is
    // shown.
    TranslateForm(this);
}

void TfrmWifiSend::done(int result)
{
    // However the dialog closes, the offer ends with it.
    if (m_server->isServing())
        m_server->stop();
    // Stopping first means the server's stopped signal still reaches offerEnded() before the
    // dialog finishes closing.
    QDialog::done(result);
}
