#include "project/phonesettings.h"

#include <algorithm>

namespace {

PhoneSettingChoice choice(int value, const char *phoneName, const char *phoneText)
{
    return { value, QString::fromLatin1(phoneName), QString::fromUtf8(phoneText) };
}

PhoneSettingTable makeBuiltInTable()
{
    PhoneSettingTable table;

    // Seconds between photos; 0 only on double tap, -1 each time the screen is turned on.
    PhoneSetting interval;
    interval.key = QStringLiteral("interval");
    interval.type = PhoneSettingType::Number;
    interval.defaultValue = 10;
    interval.choices = { choice(10, "change_10s", "Every 10 seconds"), choice(30, "change_30s", "Every 30 seconds"),
        choice(60, "change_1min", "Every minute"), choice(300, "change_5min", "Every 5 minutes"),
        choice(900, "change_15min", "Every 15 minutes"), choice(1800, "change_30min", "Every 30 minutes"),
        choice(3600, "change_1h", "Every hour"), choice(21600, "change_6h", "Every 6 hours"),
        choice(43200, "change_12h", "Every 12 hours"), choice(86400, "change_24h", "Every 24 hours"),
        choice(-1, "change_screen_on", "Each time the screen is turned on"),
        choice(0, "change_double_tap", "Only on double tap") };
    interval.controlKey = QStringLiteral("cmbInterval");
    interval.labelKey = QStringLiteral("lblInterval");
    interval.phoneTitleName = QStringLiteral("settings_change");
    interval.phoneTitleText = QStringLiteral("Next photo");
    interval.phoneViewId = 1;
    table << interval;

    // Shuffled, each photo once per round.
    PhoneSetting shuffle;
    shuffle.key = QStringLiteral("shuffle");
    shuffle.type = PhoneSettingType::Flag;
    shuffle.defaultValue = 0;
    shuffle.choices = { choice(0, "order_listed", "As listed"),
        choice(1, "order_shuffled", "Shuffled, each photo once per round") };
    shuffle.controlKey = QStringLiteral("cmbOrder");
    shuffle.labelKey = QStringLiteral("lblOrder");
    shuffle.phoneTitleName = QStringLiteral("settings_order");
    shuffle.phoneTitleText = QStringLiteral("Order");
    shuffle.phoneViewId = 101;
    table << shuffle;

    // Cross-fade from one photo to the next.
    PhoneSetting fade;
    fade.key = QStringLiteral("fade");
    fade.type = PhoneSettingType::Flag;
    fade.defaultValue = 1;
    fade.controlKey = QStringLiteral("chkFade");
    fade.phoneTitleName = QStringLiteral("settings_fade");
    fade.phoneTitleText = QStringLiteral("Fade from one photo to the next");
    fade.phoneViewId = 201;
    table << fade;

    // Panning with the home screen's pages.
    PhoneSetting pan;
    pan.key = QStringLiteral("pan");
    pan.type = PhoneSettingType::Flag;
    pan.defaultValue = 1;
    pan.controlKey = QStringLiteral("chkPan");
    pan.phoneTitleName = QStringLiteral("settings_pan");
    pan.phoneTitleText = QStringLiteral("Pan with the home screen's pages");
    pan.phoneViewId = 202;
    table << pan;

    // The percent the photo is darkened, for icons that stand out.
    PhoneSetting dim;
    dim.key = QStringLiteral("dim");
    dim.type = PhoneSettingType::Number;
    dim.defaultValue = 0;
    dim.choices = { choice(0, "dim_off", "Not at all"), choice(20, "dim_20", "By 20%"), choice(40, "dim_40", "By 40%"),
        choice(60, "dim_60", "By 60%") };
    dim.controlKey = QStringLiteral("cmbDim");
    dim.labelKey = QStringLiteral("lblDim");
    dim.phoneTitleName = QStringLiteral("settings_dim");
    dim.phoneTitleText = QStringLiteral("Darken the photo, for icons that stand out");
    dim.phoneViewId = 301;
    table << dim;

    return table;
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
