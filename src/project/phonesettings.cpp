#include "project/phonesettings.h"

#include <algorithm>

namespace {

PhoneSettingChoice choice(int value, const char *phoneName, const char *phoneText)
{
    return { value, QString::fromLatin1(phoneName), QString::fromUtf8(phoneText) };
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// A row: key, type, default, choices (none for a check box), the details
// dialog's control and caption, the phone's heading (resource name and
// text) and its view id.
PhoneSettingTable makeBuiltInTable()
{
    return {
        // Seconds between photos; 0 only on double tap, -1 each time the screen is turned on.
        { text("interval"), PhoneSettingType::Number, 10,
            { choice(10, "change_10s", "Every 10 seconds"), choice(30, "change_30s", "Every 30 seconds"),
                choice(60, "change_1min", "Every minute"), choice(300, "change_5min", "Every 5 minutes"),
                choice(900, "change_15min", "Every 15 minutes"), choice(1800, "change_30min", "Every 30 minutes"),
                choice(3600, "change_1h", "Every hour"), choice(21600, "change_6h", "Every 6 hours"),
                choice(43200, "change_12h", "Every 12 hours"), choice(86400, "change_24h", "Every 24 hours"),
                choice(-1, "change_screen_on", "Each time the screen is turned on"),
                choice(0, "change_double_tap", "Only on double tap") },
            text("cmbInterval"), text("lblInterval"), text("settings_change"), text("Next photo"), 1 },
        // Shuffled, each photo once per round.
        { text("shuffle"), PhoneSettingType::Flag, 0,
            { choice(0, "order_listed", "As listed"),
                choice(1, "order_shuffled", "Shuffled, each photo once per round") },
            text("cmbOrder"), text("lblOrder"), text("settings_order"), text("Order"), 101 },
        // Cross-fade from one photo to the next.
        { text("fade"), PhoneSettingType::Flag, 1, {}, text("chkFade"), {}, text("settings_fade"),
            text("Fade from one photo to the next"), 201 },
        // Panning with the home screen's pages.
        { text("pan"), PhoneSettingType::Flag, 1, {}, text("chkPan"), {}, text("settings_pan"),
            text("Pan with the home screen's pages"), 202 },
        // The percent the photo is darkened, for icons that stand out.
        { text("dim"), PhoneSettingType::Number, 0,
            { choice(0, "dim_off", "Not at all"), choice(20, "dim_20", "By 20%"), choice(40, "dim_40", "By 40%"),
                choice(60, "dim_60", "By 60%") },
            text("cmbDim"), text("lblDim"), text("settings_dim"), text("Darken the photo, for icons that stand out"),
            301 },
    };
}

} // namespace

QList<int> PhoneSetting::allowedValues() const
{
    if (isCheckBox())
        return { 0, 1 };
    QList<int> values;
    for (const PhoneSettingChoice &c : choices)
        values << c.value;
    return values;
}

QString PhoneSetting::projectNode() const
{
    return QStringLiteral("phone") + key.left(1).toUpper() + key.mid(1);
}

const PhoneSettingTable &builtInPhoneSettings()
{
    static const PhoneSettingTable table = makeBuiltInTable();
    return table;
}

const PhoneSetting *findPhoneSetting(const PhoneSettingTable &table, const QString &key)
{
    for (const PhoneSetting &setting : table) {
        if (setting.key == key)
            return &setting;
    }
    return nullptr;
}

int shortestPhotoInterval(const PhoneSettingTable &table)
{
    // Zero and below are not times (only on double tap, each time the screen is turned on).
    int shortest = 0;
    if (const PhoneSetting *interval = findPhoneSetting(table, QStringLiteral("interval"))) {
        for (const PhoneSettingChoice &choice : interval->choices) {
            if (choice.value > 0 && (shortest == 0 || choice.value < shortest))
                shortest = choice.value;
        }
    }
    return std::max(shortest, 1);
}

int PhoneSettingValues::value(const PhoneSetting &setting) const
{
    return m_values.value(setting.key, setting.defaultValue);
}

int PhoneSettingValues::value(const QString &key) const
{
    const PhoneSetting *setting = findPhoneSetting(builtInPhoneSettings(), key);
    Q_ASSERT(setting);
    return setting ? value(*setting) : 0;
}

void PhoneSettingValues::setValue(const PhoneSetting &setting, int value)
{
    if (value == setting.defaultValue || !setting.allows(value))
        m_values.remove(setting.key);
    else
        m_values.insert(setting.key, value);
}

void PhoneSettingValues::setValue(const QString &key, int value)
{
    const PhoneSetting *setting = findPhoneSetting(builtInPhoneSettings(), key);
    Q_ASSERT(setting);
    if (setting)
        setValue(*setting, value);
}

QList<QPair<QString, QString>> PhoneSettingValues::attributes(const PhoneSettingTable &table) const
{
    QList<QPair<QString, QString>> list;
    for (const PhoneSetting &setting : table)
        list << qMakePair(setting.key, QString::number(value(setting)));
    return list;
}
