#pragma once

#include "project/phonesettings.h"
#include "project/wallpapergeometry.h"

#include <QImage>
#include <QWidget>

class QColorDialog;
class QHBoxLayout;
class QComboBox;
class QLabel;
class QSlider;
class QToolButton;
class PhotoTimeBox;

/**
 * The phone view: one photo as the wallpaper will show it on a phone. On
 * the left the photo as it goes into the wallpaper, with the part the
 * screen shows at the chosen home-screen page lit and the range it slides
 * across the pages outlined; on the right a phone of the chosen screen size
 * showing exactly that part. Below, the sizes in words and whether the
 * photo will look soft. The arithmetic is the wallpaper's own
 * (computeWallpaperGeometry), and so are the phone settings it draws by:
 * with panning off the photo stays where the middle page shows it, and the
 * phone darkens the screen by the dim setting as the wallpaper does.
 *
 * The user frames the photo here: dragging the lit frame (or the photo on
 * the phone) or pressing the arrow keys (Shift: larger steps) moves the
 * focus within what the photo allows, and a row of controls chooses fill or
 * fit, the bars beside a fitted photo and the photo's own time. The view
 * shows each change at once and reports it with framingChosen when it is
 * done: a drag when the button is let go, arrow keys when the last one is
 * released.
 */
class PhoneView : public QWidget
{
    Q_OBJECT
public:
    explicit PhoneView(QWidget *parent = nullptr);

    /**
     * Shows picture (the photo as read, any size: it is only drawn) for a
     * photo file of sourceSize as the build sees it, framed around focus
     * (fractions of its sides) as the wallpaper frames it. A null picture
     * shows the hint to select a photo.
     */
    void setPhoto(const QImage &picture, const QSize &sourceSize, const PhotoFraming &framing = {});
    void clearPhoto();
    /** The framing shown, with a drag or arrow keys not yet reported. */
    const PhotoFraming &framing() const { return m_framing; }
    /** True while the user changes the framing (a drag, arrow keys held) and it is not yet reported. */
    bool isChanging() const { return m_dragging || m_framing != m_reported; }
    /** Puts a button for action (such as Centre) in the framing controls. */
    void addFramingAction(QAction *action);
    /** The rectangle of the photo in the wallpaper (left) and of the phone's screen (right), in view pixels. */
    QRectF photoArea() const;
    QRectF screenArea() const;

    QSize screenSize() const;
    /** Chooses a listed screen by its size (the first with it); others are ignored. */
    void setScreenSize(const QSize &size);
    /**
     * The screens of the phones on the cable, each labelled by its phone:
     * listed first, before the common screens. A phone that was not there
     * before becomes the chosen screen.
     */
    void setConnectedScreens(const QList<PhoneScreen> &screens);
    /** The home-screen page, 0 (first) to 1 (last); 0.5 at start. */
    double pageOffset() const;
    void setPageOffset(double offset);

    /** The wallpaper's phone settings the view draws by (pan and dim); the defaults at start. */
    void setPhoneSettings(const PhoneSettingValues &settings);
    /** The page offset the phone draws the photo at: the page's, or the middle one's when panning is off. */
    double drawnOffset() const;

    const WallpaperGeometry &wallpaperGeometry() const { return m_geometry; }
    /**
     * Who placed the shown photo's focus, in words beside the framing
     * controls: the program (proposed) or the user; empty while nobody has
     * (the middle). The focus mark says it too: a ring for a proposal, a
     * disc for the user's own.
     */
    QString framingSourceText() const;
    /** The text under the picture (sizes, sharpness and why, panning). */
    QString infoText() const;
    /**
     * The tool tip of a thumbnail's softness badge: whether the photo itself
     * or the wallpaper's pixel cap makes it soft on the geometry's screen.
     * Empty for a photo that stays sharp.
     */
    static QString softBadgeText(const WallpaperGeometry &geometry);

Q_SIGNALS:
    /** The user chose another screen. */
    void screenChanged(const QSize &size);
    /** The user framed the photo anew: one finished change. */
    void framingChosen(const PhotoFraming &framing);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    struct Layout
    {
        QRectF display;
        QRectF photo;
    };
    Layout layOut() const;
    void recompute();
    QRect canvasRect() const;
    /** Reports the framing when it differs from the one last set or reported. */
    void finishChange();
    /** Moves the focus where the user moved it, theirs from then on; a move to where it is changes nothing. */
    void moveFocusTo(const QPointF &focus);
    void showFramingControls();
    void chooseBarColour();
    /** The row of the phone's screen and the home-screen page. */
    QHBoxLayout *createScreenRow();
    /** The row of the framing controls: fill or fit, the bars, the photo's time. */
    QHBoxLayout *createFramingRow();
    void connectFramingControls();
    /** Lists the phones on the cable and the common screens, keeping the chosen size. */
    void fillScreenList();

    QImage m_picture;
    QImage m_blurred;
    /** The size of the phone's blurred copy that m_blurred shows. */
    QSize m_blurredSize;
    QSize m_sourceSize;
    PhotoFraming m_framing;
    PhotoFraming m_reported;
    WallpaperGeometry m_geometry;
    /** Whether the photo pans with the pages, and the percent the phone darkens it by. */
    bool m_pans = true;
    int m_dimPercent = 0;
    /** A drag under way: on the photo (true) or on the phone (false), from where, with the focus it started with. */
    bool m_dragging = false;
    bool m_dragOnPhoto = false;
    QPointF m_dragStart;
    WallpaperGeometry m_dragGeometry;
    QComboBox *m_fitCombo = nullptr;
    QComboBox *m_barsCombo = nullptr;
    QToolButton *m_barColourButton = nullptr;
    PhotoTimeBox *m_photoTimeBox = nullptr;
    /** The wallpaper's interval, in seconds, where a photo's own time starts. */
    int m_intervalSeconds = PhoneSettingValues().value(QStringLiteral("interval"));
    QList<PhoneScreen> m_connectedScreens;
    QHBoxLayout *m_framingRow = nullptr;
    QColorDialog *m_colourDialog = nullptr;
    QComboBox *m_phoneScreenCombo = nullptr;
    QSlider *m_pageSlider = nullptr;
    QLabel *m_phoneInfoLabel = nullptr;
    QLabel *m_framingSourceLabel = nullptr;
    QWidget *m_canvasSpace = nullptr;
};
