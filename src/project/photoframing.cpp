/*
 * Reads and writes one photo's framing as attributes of an XML element, and derives framings with
 * a proposed focus or with a proposal dropped. writeAttributes writes only what differs from the
 * default, and fromAttributes reads those attributes back. Each unusable value is clamped or
 * reset, and a message line is appended to corrected when a list is given. The focus's source is
 * written only for project files; on reading, an off-centre focus without focusBy counts as the
 * user's.
 */
#include "project/photoframing.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Attribute names and keywords shared by writer and reader; kFit is both the attribute's name and
// its one non-default value.
const QString kFocusX = QStringLiteral("focusX");
const QString kFocusY = QStringLiteral("focusY");
const QString kFit = QStringLiteral("fit");
const QString kBars = QStringLiteral("bars");
const QString kSeconds = QStringLiteral("seconds");
const QString kFill = QStringLiteral("fill");
const QString kBlur = QStringLiteral("blur");
const QString kFocusBy = QStringLiteral("focusBy");
const QString kByProposal = QStringLiteral("proposal");
const QString kByUser = QStringLiteral("user");

// A value as it was stored, short enough for one line of a notice.
QString shown(const QString &value)
{
    // Example: a stored value of 50 characters shows as its first 40 followed by "...".
    return value.size() > 40 ? value.left(40) + QStringLiteral("...") : value;
}

// Five digits place the point within a hundred-thousandth of the photo:
// finer than any photo's pixels, and short in the file.
QString fraction(double value)
{
    // With 'g' and five significant digits, 1/3 writes as 0.33333 and 0.25 as 0.25.
    return QString::number(value, 'g', 5);
}

// One focal coordinate: a fraction of the photo from 0 to 1.
double readFocus(
    const QDomElement &element, const QString &name, double fallback, const QString &photoName, QStringList *corrected)
{
    // An absent attribute keeps fallback silently. Unlike that case, text that is not a finite
    // number always gives 0.5, whatever fallback is.
    if (!element.hasAttribute(name))
        return fallback;
    const QString text = element.attribute(name).trimmed();
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        if (corrected)
            *corrected << msg(MessageId::FramingFocusReset, { photoName, shown(text) });
        return 0.5;
    }
    // Example: "1.2" reads as 1 and is reported; "-0.1" reads as 0.
    if (value < 0 || value > 1) {
        if (corrected)
            *corrected << msg(MessageId::FramingFocusClamped, { photoName, shown(text) });
        return std::clamp(value, 0.0, 1.0);
    }
    return value;
}

} // namespace

bool PhotoFraming::operator==(const PhotoFraming &other) const
{
    // Invalid colours all mean the same: a blurred copy.
    const bool sameBars = barColour.isValid() == other.barColour.isValid()
        && (!barColour.isValid() || barColour.rgb() == other.barColour.rgb());
    return focusX == other.focusX && focusY == other.focusY && focusSource == other.focusSource && fit == other.fit
        && sameBars && seconds == other.seconds;
}

PhotoFraming PhotoFraming::withProposedFocus(const QPointF &point) const
{
    PhotoFraming proposed = *this;
    // Non-finite coordinates go to the centre; others are clamped, so (1.3, -0.2) becomes (1, 0).
    proposed.focusX = std::isfinite(point.x()) ? std::clamp(point.x(), 0.0, 1.0) : 0.5;
    proposed.focusY = std::isfinite(point.y()) ? std::clamp(point.y(), 0.0, 1.0) : 0.5;
    proposed.focusSource = FocusSource::Proposed;
    return proposed;
}

PhotoFraming PhotoFraming::withoutProposal() const
{
    PhotoFraming centred = *this;
    // Only a proposed focus is reset; a user's or unset focus is returned unchanged.
    if (focusSource == FocusSource::Proposed) {
        centred.focusX = centred.focusY = 0.5;
        centred.focusSource = FocusSource::Unset;
    }
    return centred;
}

void PhotoFraming::writeAttributes(QDomElement element, FramingAttributes reader) const
{
    // A centred focus writes no coordinates. A user-chosen centre would then read back as unset,
    // which is why focusBy="user" is written only in that case.
    if (!isCentred()) {
        element.setAttribute(kFocusX, fraction(focusX));
        element.setAttribute(kFocusY, fraction(focusY));
    }
    if (reader == FramingAttributes::Project) {
        if (focusSource == FocusSource::Proposed)
            element.setAttribute(kFocusBy, kByProposal);
        else if (focusSource == FocusSource::User && isCentred())
            element.setAttribute(kFocusBy, kByUser);
    }
    if (fit == FramingFit::Fit)
        element.setAttribute(kFit, kFit);
    if (barColour.isValid())
        element.setAttribute(kBars, barColour.name(QColor::HexRgb));
    // Zero means the wallpaper's interval, the default, so it is not written.
    if (seconds != 0)
        element.setAttribute(kSeconds, QString::number(seconds));
}

PhotoFraming PhotoFraming::fromAttributes(const QDomElement &element, const QString &photoName, QStringList *corrected)
{
    PhotoFraming framing;
    if (element.isNull())
        return framing;
    framing.focusX = readFocus(element, kFocusX, framing.focusX, photoName, corrected);
    framing.focusY = readFocus(element, kFocusY, framing.focusY, photoName, corrected);
    // Files written before proposals hold only the user's focal points.
    const QString by = element.attribute(kFocusBy).trimmed();
    // A proposal stays a proposal even when it sits at the centre.
    if (by == kByProposal) {
        framing.focusSource = FocusSource::Proposed;
    } else {
        // Example: focusX 0.3 without focusBy reads as the user's; a centred focus without it
        // reads as unset. An unknown focusBy is reported and treated as absent.
        framing.focusSource = by == kByUser || !framing.isCentred() ? FocusSource::User : FocusSource::Unset;
        if (!by.isEmpty() && by != kByUser && corrected)
            *corrected << msg(MessageId::FramingFocusSourceReset, { photoName, shown(by) });
    }

    if (element.hasAttribute(kFit)) {
        const QString text = element.attribute(kFit).trimmed();
        // "fill" is the default and passes silently; any other text is reported and leaves fit as
        // Fill.
        if (text == kFit)
            framing.fit = FramingFit::Fit;
        else if (text != kFill && corrected)
            *corrected << msg(MessageId::FramingFitReset, { photoName, shown(text) });
    }

    if (element.hasAttribute(kBars)) {
        // Only the form written here: QColor would also take colour names
        // and other forms that the phone does not read.
        static const QRegularExpression rgb(QStringLiteral("^#[0-9a-fA-F]{6}$"));
        const QString text = element.attribute(kBars).trimmed();
        // "blur" leaves the colour invalid, meaning a blurred copy; other non-matching text is
        // reported.
        if (rgb.match(text).hasMatch())
            framing.barColour = QColor(text);
        else if (text != kBlur && corrected)
            *corrected << msg(MessageId::FramingBarsReset, { photoName, shown(text) });
    }

    if (element.hasAttribute(kSeconds)) {
        const QString text = element.attribute(kSeconds).trimmed();
        bool ok = false;
        // Read as 64 bits so that large values are capped rather than rejected: "100000" gives
        // 86400, while "-5" or "abc" give 0; each case is reported.
        const qlonglong value = text.toLongLong(&ok, 10);
        if (ok && value >= 0 && value <= MaxSeconds) {
            framing.seconds = int(value);
        } else {
            // A time too long for the phone keeps the photo as long as it
            // can; anything else is the wallpaper's interval.
            framing.seconds = ok && value > MaxSeconds ? MaxSeconds : 0;
            if (corrected)
                *corrected << msg(MessageId::FramingSecondsReset, { photoName, shown(text), framing.seconds });
        }
    }
    return framing;
}
