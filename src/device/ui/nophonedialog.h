#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QTimer;
class AdbTool;
class PictureBox;

/**
 * The dialog shown by the Build command when no Android phone is ready.
 * It says what it sees (no phone at all, a phone that has not allowed
 * debugging, a phone this user may not open), gives the steps that make a
 * phone ready with schematic pictures that show enlarged while the pointer
 * rests on them, and asks the device bridge twice a second for phones.
 * When one appears it says that it is connecting and closes itself about
 * 5.5 seconds later; after Retry it closes as soon as a phone answers.
 * doPublish then tells the caller that the build can go on. A failing
 * bridge is reported once, inside the window, while the polling goes on.
 */
class NoPhoneDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool doPublish READ doPublish)
public:
    /** bridge: the device bridge to ask; without one the dialog says devices cannot be listed. */
    explicit NoPhoneDialog(QWidget *parent = nullptr, AdbTool *bridge = nullptr);

    /** True when a device was seen while the dialog was shown, also if the user closed it first. */
    bool doPublish() const { return m_doPublish; }
    /** True when the user chose to save the wallpaper as a file instead of waiting for a phone. */
    bool saveToFile() const { return m_saveToFile; }

    /** What the last listing showed, as the dialog tells it. */
    enum class Seen { Nothing, NoPhone, Unauthorized, NoPermissions, Other };
    Seen seen() const { return m_seen; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    /** The error sign and the heading on white, and the rule under them. */
    void makeHeading();
    /** What the listing shows, and the panel that says a phone is being connected. */
    void makeStatusLines();
    /** The steps that make a phone ready, and the commands of the last one. */
    void makeStepTexts();
    /** The small picture of each step. */
    void makeStepPictures();
    /** The steps' pictures and texts in a grid of their own. */
    QLayout *layOutSteps();
    /** Where a failing bridge, or advice for the phones listed, is said. */
    void makeBridgeErrorArea();
    /** Save to a file, Retry and Close, in a row. */
    QLayout *makeButtons();
    /** The heading over the body: what is seen, the steps, the bridge's words and the buttons. */
    void layOut(QLayout *steps, QLayout *buttons);
    /** The enlarged pictures shown while the pointer rests on a small one. */
    void makeLargePictures();
    /** The timer that asks the bridge for phones while the dialog shows. */
    void makePollTimer();
    void formShow();
    void formClose();
    void checkBridge();
    /** Lists the phones now; with closeOnPhone, the dialog closes at once when one is ready. */
    void listPhones();
    /** Shows the bridge's failure in the window, or hides it for an empty text. */
    void showBridgeError(const QString &message);
    /** Says which case the listing shows and marks the step that mends it. */
    void showSeen(Seen seen);
    /** Places an enlarged picture beside the steps, clear of the small pictures. */
    void showLarge(PictureBox *large);

    AdbTool *m_bridge;
    int m_connect = 0;
    bool m_doPublish = false;
    bool m_saveToFile = false;
    bool m_closeOnPhone = false;
    Seen m_seen = Seen::Nothing;

    QWidget *m_imagePanel;
    PictureBox *m_getAnErrorPicture;
    QFrame *m_headingRule;
    QLabel *m_cantFindPhoneLabel;
    QLabel *m_seenLabel;
    QLabel *m_confirmLabel;
    QLabel *m_developerOptionsLabel;
    PictureBox *m_developerOptionsPicture;
    QLabel *m_usbDebuggingLabel;
    PictureBox *m_usbDebuggingPicture;
    QLabel *m_linkUsbLabel;
    PictureBox *m_allowDebuggingPicture;
    QLabel *m_permissionsLabel;
    QLabel *m_permissionCommandsLabel;
    PictureBox *m_permissionsPicture;
    QList<PictureBox *> m_large;
    QPushButton *m_okButton;
    QPushButton *m_retryButton;
    QPushButton *m_saveToFileButton;
    QLabel *m_connectToDevicePanel;
    QScrollArea *m_adbErrorScroll;
    QLabel *m_adbErrorLabel;
    QTimer *m_bridgeTimer;
};
