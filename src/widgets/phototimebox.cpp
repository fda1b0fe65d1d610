#include "widgets/phototimebox.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/phonesettings.h"
#include "project/photoframing.h"

#include <QEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cmath>

namespace {

// The language's own short word for a unit, read from its time text ("%d min" gives "min").
QString unitWord(int message)
{
    return msg(message, { 0 }).remove(QLatin1Char('0')).trimmed().toCaseFolded();
}

// Seconds per unit word, or 0 for a word that is no unit.
int unitSeconds(const QString &word)
{
    static const QStringList seconds = { QString(), QStringLiteral("s"), QStringLiteral("sec"), QStringLiteral("secs"),
        QStringLiteral("second"), QStringLiteral("seconds") };
    static const QStringList minutes = { QStringLiteral("m"), QStringLiteral("min"), QStringLiteral("mins"),
        QStringLiteral("minute"), QStringLiteral("minutes") };
    static const QStringList hours = { QStringLiteral("h"), QStringLiteral("hr"), QStringLiteral("hrs"),
        QStringLiteral("hour"), QStringLiteral("hours") };
    if (seconds.contains(word) || word == unitWord(MessageId::PhotoTimeSeconds))
        return 1;
    if (minutes.contains(word) || word == unitWord(MessageId::PhotoTimeMinutes))
        return 60;
    if (hours.contains(word) || word == unitWord(MessageId::PhotoTimeHours))
        return 3600;
    return 0;
}

// Round times a photo may stay, as the steps of the box go.
constexpr int kRoundTimes[] = { 10, 15, 20, 30, 45, 60, 90, 120, 180, 300, 600, 900, 1200, 1800, 2700, 3600, 5400, 7200,
    10800, 14400, 21600, 28800, 43200, 64800, 86400 };

} // namespace

PhotoTimeBox::PhotoTimeBox(QWidget *parent) : QSpinBox(parent), m_shortest(shortestPhotoInterval())
{
    setRange(0, PhotoFraming::MaxSeconds);
    // A typed time counts once, when it is entered.
    setKeyboardTracking(false);
    setSpecialValueText(tr("the wallpaper's interval"));
    setToolTip(msg(MessageId::PhotoTimeHint, { timeText(m_shortest) }));
    fitWidth();
}

void PhotoTimeBox::setWallpaperInterval(int seconds)
{
    m_wallpaperInterval = seconds;
}

int PhotoTimeBox::parseTime(const QString &text)
{
    // Numbers, each with its unit or none (seconds): "90", "90 s", "2 min",
    // "1,5 h", "1 h 30 min"; each part is matched where the one before ended.
    static const QRegularExpression part(QStringLiteral("\\s*(\\d{1,9}(?:[.,]\\d{1,6})?)\\s*([^\\d\\s.,]*)\\s*"));
    const QString folded = text.toCaseFolded();
    double total = 0;
    int at = 0;
    int parts = 0;
    while (at < folded.size()) {
        const QRegularExpressionMatch match =
            part.match(folded, at, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch() || match.capturedLength() == 0)
            return -1;
        const int unit = unitSeconds(match.captured(2));
        if (unit == 0)
            return -1;
        total += match.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * unit;
        at += match.capturedLength();
        ++parts;
    }
    if (parts == 0 || total > PhotoFraming::MaxSeconds * 10.0)
        return -1;
    return int(std::lround(total));
}

QString PhotoTimeBox::timeText(int seconds)
{
    if (seconds != 0 && seconds % 3600 == 0)
        return msg(MessageId::PhotoTimeHours, { seconds / 3600 });
    if (seconds != 0 && seconds % 60 == 0)
        return msg(MessageId::PhotoTimeMinutes, { seconds / 60 });
    return msg(MessageId::PhotoTimeSeconds, { seconds });
}

int PhotoTimeBox::valueFromText(const QString &text) const
{
    if (text.trimmed().compare(specialValueText(), Qt::CaseInsensitive) == 0)
        return 0;
    return std::max(0, parseTime(text));
}

QString PhotoTimeBox::textFromValue(int value) const
{
    return timeText(value);
}

QValidator::State PhotoTimeBox::validate(QString &text, int &pos) const
{
    Q_UNUSED(pos);
    const QString typed = text.trimmed();
    if (typed.isEmpty() || specialValueText().startsWith(typed, Qt::CaseInsensitive))
        return typed.compare(specialValueText(), Qt::CaseInsensitive) == 0 ? QValidator::Acceptable
                                                                           : QValidator::Intermediate;
    const int seconds = parseTime(typed);
    if (seconds == 0 || (seconds >= m_shortest && seconds <= maximum()))
        return QValidator::Acceptable;
    // Below the shortest, or a time still being typed ("1" on the way to
    // "10", "2 mi" to "2 min"): not taken, but the typing goes on.
    // Above the longest it is not taken either, and the typed text stays
    // as it is rather than losing its last character ("25 h" is not "25 ").
    static const QRegularExpression typing(QStringLiteral("^[\\d\\s.,\\p{L}]*$"));
    return typing.match(typed).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
}

void PhotoTimeBox::fixup(QString &input) const
{
    // A time that is not taken is left as typed: the box then goes back to
    // the time it had.
    Q_UNUSED(input);
}

QList<int> PhotoTimeBox::steps() const
{
    QList<int> list = { m_shortest };
    for (int seconds : kRoundTimes) {
        if (seconds > m_shortest && seconds <= maximum())
            list << seconds;
    }
    return list;
}

void PhotoTimeBox::stepBy(int count)
{
    const QList<int> times = steps();
    int seconds = value();
    for (; count > 0; --count) {
        if (seconds == 0) {
            // Up from the wallpaper's interval, to that interval itself.
            const bool timed = m_wallpaperInterval >= m_shortest && m_wallpaperInterval <= maximum();
            seconds = timed ? m_wallpaperInterval : m_shortest;
            continue;
        }
        const auto next = std::upper_bound(times.begin(), times.end(), seconds);
        if (next != times.end())
            seconds = *next;
    }
    for (; count < 0; ++count) {
        const auto below = std::lower_bound(times.begin(), times.end(), seconds);
        seconds = below == times.begin() ? 0 : *(below - 1);
    }
    setValue(seconds);
    selectAll();
}

QAbstractSpinBox::StepEnabled PhotoTimeBox::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled enabled = StepNone;
    if (value() < maximum())
        enabled |= StepUpEnabled;
    if (value() > 0)
        enabled |= StepDownEnabled;
    return enabled;
}

void PhotoTimeBox::changeEvent(QEvent *event)
{
    QSpinBox::changeEvent(event);
    // Another font or style measures the texts anew.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitWidth();
}

void PhotoTimeBox::fitWidth()
{
    // Qt makes a spin box two pixels wider than its longest text, which its
    // line edit's own margins take: "the wallpaper's interval" would touch
    // the arrows and slide aside as soon as the cursor stands after it. The
    // box keeps room for its longest text with a character to spare, and the
    // style adds its frame and arrows.
    const QFontMetrics metrics(font());
    const int text = std::max({ metrics.horizontalAdvance(specialValueText()),
        metrics.horizontalAdvance(timeText(maximum() - 1)), metrics.horizontalAdvance(timeText(maximum())) });
    QStyleOptionSpinBox option;
    option.initFrom(this);
    option.frame = hasFrame();
    option.buttonSymbols = buttonSymbols();
    option.subControls =
        QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    const QSize contents(text + metrics.averageCharWidth(), sizeHint().height());
    setMinimumWidth(style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, this).width());
}
