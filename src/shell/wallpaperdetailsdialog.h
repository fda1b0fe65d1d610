#pragma once

#include "project/phonesettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
struct WallpaperIdentity;

/**
 * The wallpaper's identity as the build will use it: the label the phone
 * shows, the Android package name, the version code and the version name.
 * Each field is checked as it is typed against the build's own rules, and
 * OK is only offered when all of them pass. "On the phone" chooses the
 * settings the wallpaper starts with, which its settings screen on the
 * phone can change later: one control a row of the phone settings table
 * given, the lists first, then the check boxes, each in table order.
 * Whether the program frames the photos the user has not framed
 * (WallpaperIdentity::proposeFraming) is a check box of its own.
 */
class WallpaperDetailsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit WallpaperDetailsDialog(const WallpaperIdentity &identity, QWidget *parent = nullptr,
        const PhoneSettingTable &phoneSettings = builtInPhoneSettings());

    /** The problems of the fields as typed, empty texts for fields that are fine: label, package, code, name. */
    QStringList problems() const;
    /**
     * Writes the fields into identity; true when any value changed. The
     * package name is split at its last dot into the prefix and the name.
     */
    bool apply(WallpaperIdentity &identity) const;

private:
    void check();
    void addPhoneSettings(QWidget *group, const PhoneSettingValues &values);

    QLineEdit *m_labelEdit = nullptr;
    QLineEdit *m_packageNameEdit = nullptr;
    QLineEdit *m_versionCodeEdit = nullptr;
    QLineEdit *m_versionNameEdit = nullptr;
    QLabel *m_labelProblemLabel = nullptr;
    QLabel *m_packageProblemLabel = nullptr;
    QLabel *m_versionCodeProblemLabel = nullptr;
    QLabel *m_versionNameProblemLabel = nullptr;
    PhoneSettingTable m_phoneSettings;
    /** The control of each phone setting, in table order: a QComboBox or a QCheckBox. */
    QList<QWidget *> m_phoneControls;
    QCheckBox *m_proposeFramingBox = nullptr;
    QDialogButtonBox *m_detailsButtons = nullptr;
};
