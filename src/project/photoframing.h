#pragma once

#include <QColor>
#include <QDomElement>
#include <QPointF>
#include <QString>
#include <QStringList>

/** How a photo meets the screen. */
enum class FramingFit {
    /** It covers the screen and is cut where its shape differs (the default). */
    Fill,
    /** The whole photo shows, with bars where its shape differs. */
    Fit,
};

/** Who placed a photo's focal point. */
enum class FocusSource {
    /** Nobody: the focus is the centre, and the program may propose one. */
    Unset,
    /** The program proposed it from what the photo shows; it may propose again. */
    Proposed,
    /** The user chose it: nothing the program proposes replaces it. */
    User,
};

/** Which reader the attributes of a framing are written for. */
enum class FramingAttributes {
    /** The project file: the focus's source too. */
    Project,
    /** The wallpaper's photo list, read on the phone: what it draws by, nothing else. */
    PhoneList,
};

/**
 * How one photo is framed on the phone: which part of it the screen shows,
 * whether it fills the screen or fits into it, what fills the bars beside a
 * fitted photo, and how long it stays. A plain value; the default is a
 * centred photo that fills the screen for the wallpaper's interval.
 */
struct PhotoFraming
{
    /**
     * The point of the photo the screen is centred on as far as the photo
     * allows, as fractions of its width and height (0.5, 0.5: the centre).
     */
    double focusX = 0.5;
    double focusY = 0.5;
    /** Who placed the focus. */
    FocusSource focusSource = FocusSource::Unset;
    FramingFit fit = FramingFit::Fill;
    /** The bars' colour beside a fitted photo; invalid: a blurred copy of the photo. */
    QColor barColour;
    /** How long the photo stays, in seconds; 0: the wallpaper's interval. */
    int seconds = 0;

    /** The longest time a photo may stay: a day, the phone's longest interval. */
    static constexpr int MaxSeconds = 86400;

    bool isDefault() const { return *this == PhotoFraming(); }
    /** The focal point at the centre. */
    bool isCentred() const { return focusX == 0.5 && focusY == 0.5; }
    /**
     * Whether the program may place the focus: the user has not. A focus
     * away from the middle that nobody claims is the user's, as in a file
     * written before proposals.
     */
    bool acceptsProposal() const
    {
        return focusSource == FocusSource::Proposed || (focusSource == FocusSource::Unset && isCentred());
    }
    /** This framing with its focus at point (fractions), which the program proposed. */
    PhotoFraming withProposedFocus(const QPointF &point) const;
    /** This framing with a proposed focus put back in the middle; the user's stays. */
    PhotoFraming withoutProposal() const;
    bool operator==(const PhotoFraming &other) const;
    bool operator!=(const PhotoFraming &other) const { return !(*this == other); }

    /**
     * Writes what differs from the default as attributes of element:
     * focusX, focusY (fractions), fit ("fill" or "fit"), bars ("blur" or
     * "#rrggbb"), seconds, and for a project file focusBy: "proposal" for a
     * proposed focus, "user" for a centre the user chose (a focus elsewhere
     * without it is the user's, as in files written before proposals). The
     * default writes nothing.
     */
    void writeAttributes(QDomElement element, FramingAttributes reader = FramingAttributes::Project) const;
    /**
     * Reads the attributes writeAttributes writes; absent ones keep their
     * default. A value that is out of range or no value of its kind is
     * clamped or reset to the default, and a line naming it (and photoName)
     * is appended to corrected when given. A focus away from the centre
     * without focusBy is the user's.
     */
    static PhotoFraming fromAttributes(
        const QDomElement &element, const QString &photoName, QStringList *corrected = nullptr);
};

/** The element of a project file's photo entry that holds its framing. */
inline const QString kFramingNode = QStringLiteral("framing");
