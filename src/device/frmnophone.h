#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TAdbTool;
class TPictureBox;

/**
 * The dialog shown by the Build command when no Android device is
 * attached. It tells the user what to check, with pictures that show
 * enlarged while the pointer rests on them, and asks the device bridge
 * twice a second for devices. When one appears it says that it is
 * connecting and closes itself about 5.5 seconds later; doPublish then
 * tells the caller that the build can go on. A failing bridge is reported
 * once, inside the window, while the polling goes on.
 */
class TfrmNoPhone : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool doPublish READ doPublish)
public:
    /** bridge: the device bridge to ask; null means the program's AdbTool. */
    explicit TfrmNoPhone(QWidget *parent = nullptr, TAdbTool *bridge = nullptr);

    /** True when a device was seen while the dialog was shown, also if the user closed it first. */
    bool doPublish() const { return FdoPublish; }
    /** True when the user chose to save the wallpaper as a file instead of waiting for a phone. */
    bool saveToFile() const { return m_saveToFile; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void FormShow();
    void FormClose();
    void tmrADBTimer();
    /** Shows the bridge's failure in the window, or hides it for an empty text. */
    void showBridgeError(const QString &message);
    /** Keeps labels whose text came from a translation from running into each other. */
    void relayout();

    TAdbTool *m_bridge;
    int Fconnect = 0;
    bool FdoPublish = false;
    bool m_saveToFile = false;

    QWidget *pnlImage;
    TPictureBox *imgGetAnError;
    QLabel *lblCantFinePhone;
    QLabel *lblConfirm;
    QLabel *lblLinkUsb;
    TPictureBox *imgUSBComputer;
    TPictureBox *imgZoomin1;
    QLabel *lblUSBDebugging;
    QLabel *lblSettingPosition;
    TPictureBox *imgUSBDebugging;
    TPictureBox *imgZoomin2;
    QLabel *lblADBDriver;
    TPictureBox *imgADBDriver;
    TPictureBox *imgZoomin3;
    TPictureBox *imgUSBComputer2;
    TPictureBox *imgUSBDebugging2;
    TPictureBox *imgADBDriver2;
    QPushButton *btnOK;
    QPushButton *btnSaveToFile;
    QLabel *pnlConnectToDevice;
    QScrollArea *scrAdbError;
    QLabel *lblAdbError;
    QTimer *tmrADB;
};
