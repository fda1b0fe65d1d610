#pragma once

#include <QSpinBox>

/**
 * The box of a photo's own time on the phone, in seconds. 0 shows as "the
 * wallpaper's interval"; other times show in their largest whole unit
 * ("45 s", "90 s", "2 min", "1 h"). It takes typed times with a unit
 * ("90 s", "2 min", "1.5 h", "1 h 30 min"; a plain number is seconds) and
 * refuses a time below the wallpaper's shortest interval, which its tool
 * tip names. Its steps are round times, and the first step up from the
 * wallpaper's interval lands on that interval itself.
 */
class PhotoTimeBox : public QSpinBox
{
    Q_OBJECT
public:
    explicit PhotoTimeBox(QWidget *parent = nullptr);

    /** The wallpaper's interval in seconds, where the first step up lands (0 or less: it has none). */
    void setWallpaperInterval(int seconds);
    /** The shortest time a photo may be given, in seconds. */
    int shortestTime() const { return m_shortest; }

    /**
     * The seconds a typed time means: a number of seconds, or numbers each
     * followed by a unit (seconds, minutes, hours, in English or in the
     * language's own short words); -1 when the text is no time. The range
     * is not checked here.
     */
    static int parseTime(const QString &text);
    /** A time as the box shows it, in its largest whole unit. */
    static QString timeText(int seconds);

protected:
    int valueFromText(const QString &text) const override;
    QString textFromValue(int value) const override;
    QValidator::State validate(QString &text, int &pos) const override;
    void fixup(QString &input) const override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;
    void changeEvent(QEvent *event) override;

private:
    /** Makes the box wide enough for its longest text, "the wallpaper's interval". */
    void fitWidth();
    /** The step values, round times from the shortest to a day. */
    QList<int> steps() const;

    int m_shortest;
    int m_wallpaperInterval = 0;
};
