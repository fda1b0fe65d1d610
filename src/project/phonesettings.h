#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

/*
 * The phone's settings: how the wallpaper behaves on the phone until its
 * settings screen there changes it. One table names each setting once, and
 * everything that carries the settings walks it: the project file, the
 * details dialog, the document element of the wallpaper's photo list
 * (images.xml), the desktop's phone view, and, through the template tool at
 * build time, the template's string resources, their public ids and the
 * table the wallpaper's own code reads.
 *
 * Only QtCore: the template tool is built from this file too.
 */

/** How the phone stores a setting. */
enum class PhoneSettingType {
    /** A whole number, one of the setting's choices. */
    Number,
    /** Off (0) or on (1); the phone stores it as a boolean. */
    Flag,
};

/** One value a setting offers, with its text on the phone's settings screen. */
struct PhoneSettingChoice
{
    int value = 0;
    /** The string resource the phone shows it by, and its text there. */
    QString phoneName;
    QString phoneText;
};

/** One phone setting: one row of the table. */
struct PhoneSetting
{
    /**
     * The name of the phone's preference and of the photo list's attribute;
     * the project file stores it as "phone" and the key with a capital
     * ("dim" as phoneDim).
     */
    QString key;
    PhoneSettingType type = PhoneSettingType::Number;
    /** The value a wallpaper starts with, and what an unusable stored value reads as. */
    int defaultValue = 0;
    /**
     * The allowed values in the order both settings screens list them. A
     * flag without choices is a check box (values 0 and 1); a flag with
     * choices lists its two values.
     */
    QList<PhoneSettingChoice> choices;
    /**
     * The details dialog's control (its object name, by which the dialog's
     * language file gives its items or caption and may give its ToolTip),
     * and the caption beside it (empty for a check box, which is its own).
     */
    QString controlKey;
    QString labelKey;
    /** The heading on the phone's settings screen (a check box's own text): resource name and text. */
    QString phoneTitleName;
    QString phoneTitleText;
    /**
     * The view id of the control on the phone's settings screen: the check
     * box's, or the first choice's (each next choice the next number). The
     * phone keeps a screen's state by these ids, so a setting keeps its ids.
     */
    int phoneViewId = 0;

    /** True when the setting is a check box: a flag without choices. */
    bool isCheckBox() const { return type == PhoneSettingType::Flag && choices.isEmpty(); }
    /** The values the setting takes: its choices', or 0 and 1 for a check box. */
    QList<int> allowedValues() const;
    bool allows(int value) const { return allowedValues().contains(value); }
    /** The element of the project file's "config" that stores the setting. */
    QString projectNode() const;
};

using PhoneSettingTable = QList<PhoneSetting>;

/**
 * The settings the wallpaper offers, in the order the phone's settings
 * screen lists them: the program passes this table; tests may pass another.
 */
const PhoneSettingTable &builtInPhoneSettings();

/** The setting of table with key, or nullptr. */
const PhoneSetting *findPhoneSetting(const PhoneSettingTable &table, const QString &key);

/**
 * The shortest time between photos the wallpaper offers, in seconds: the
 * smallest positive choice of its "interval" setting (10 s). No photo is
 * given a time of its own below it.
 */
int shortestPhotoInterval(const PhoneSettingTable &table = builtInPhoneSettings());

/**
 * The values a wallpaper's phone settings have, by key. A setting without a
 * value of its own has its default; a value equal to the default is not
 * held, so two sets that read alike compare equal whatever table made them.
 */
class PhoneSettingValues
{
public:
    /** The setting's value, or its default. */
    int value(const PhoneSetting &setting) const;
    /** The value of the built-in setting key (its default when it has none). */
    int value(const QString &key) const;
    /** Sets the setting's value; one it does not allow gives its default. */
    void setValue(const PhoneSetting &setting, int value);
    /** Sets the built-in setting key's value. */
    void setValue(const QString &key, int value);

    /** The settings as the photo list's document element carries them, in table order: key and value. */
    QList<QPair<QString, QString>> attributes(const PhoneSettingTable &table = builtInPhoneSettings()) const;

    bool operator==(const PhoneSettingValues &other) const { return m_values == other.m_values; }
    bool operator!=(const PhoneSettingValues &other) const { return !(*this == other); }

private:
    QMap<QString, int> m_values;
};
