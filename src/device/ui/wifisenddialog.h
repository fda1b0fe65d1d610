#pragma once

#include "device/wifisend.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

/**
 * The dialog of Send to phone over Wi-Fi: a large QR code of the offer's
 * address with the address written below it, what to do on the phone, the
 * key file to keep, and a Stop button. It owns the offer (a WifiSend):
 * closing the dialog ends it, and when the offer ends (one download, the
 * time limit, Stop) the code's place says how it ended and what to do
 * next. With
 * several private addresses the user picks the network to offer on; the
 * one with the default route comes first.
 */
class WifiSendDialog : public QDialog
{
    Q_OBJECT
public:
    /** Offers on the addresses of wifiSendAddresses(addresses), which outlives the dialog. */
    WifiSendDialog(QWidget *parent, const AddressSource &addresses, const QString &apkPath,
        const QString &wallpaperName, const QString &keyStorePath);
    ~WifiSendDialog() override;

    /** The offer, to follow its log lines; set its limits before start(). */
    WifiSend *server() const { return m_server; }
    /** Starts the offer on the first address; false with the reason in error. */
    bool start(QString *error);
    /** The address the code carries; empty once the offer is over. */
    QString shownUrl() const { return m_shownUrl; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addressChosen(int index);
    void showOffer();
    void offerEnded(WifiSend::StopReason reason);
    /** Puts how the offer ended, and what to do next, where the code was. */
    void showEndState(const QString &state, const QString &next);

    WifiSend *m_server = nullptr;
    QList<WifiAddress> m_addresses;
    QString m_apkPath;
    QString m_wallpaperName;
    QString m_fileName;
    QByteArray m_page;
    QString m_shownUrl;

    QLabel *m_howToLabel = nullptr;
    QComboBox *m_addressCombo = nullptr;
    QStackedWidget *m_codeArea = nullptr;
    QLabel *m_qrCodeLabel = nullptr;
    QLabel *m_endStateLabel = nullptr;
    QLabel *m_nextStepLabel = nullptr;
    QLabel *m_addressLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QLabel *m_keyFileLabel = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_closeButton = nullptr;
};
