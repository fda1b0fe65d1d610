#pragma once

#include "project/phonesettings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
struct TWallpaperIdentity;

/**
 * The wallpaper's identity as the build will use it: the label the phone
 * shows, the Android package name, the version code and the version name.
 * Each field is checked as it is typed against the build's own rules, and
 * OK is only offered when all of them pass. "On the phone" chooses the
 * settings the wallpaper starts with, which its settings screen on the
 * phone can change later: one control a row of the phone settings table
 * given, the lists first, then the check boxes, each in table order.
 */
class TfrmWallpaperDetails : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWallpaperDetails(const TWallpaperIdentity &identity, QWidget *parent = nullptr,
        const PhoneSettingTable &phoneSettings = builtInPhoneSettings());

    /** The problems of the fields as typed, empty texts for fields that are fine: label, package, code, name. */
    QStringList problems() const;
    /**
     * Writes the fields into identity; true when any value changed. The
     * package name is split at its last dot into the prefix and the name.
     */
    bool apply(TWallpaperIdentity &identity) const;

private:
    void check();
    void addPhoneSettings(QWidget *group, const PhoneSettingValues &values);

    QLineEdit *edtLabel = nullptr;
    QLineEdit *edtPackageName = nullptr;
    QLineEdit *edtVersionCode = nullptr;
    QLineEdit *edtVersionName = nullptr;
    QLabel *lblLabelProblem = nullptr;
    QLabel *lblPackageProblem = nullptr;
    QLabel *lblVersionCodeProblem = nullptr;
    QLabel *lblVersionNameProblem = nullptr;
    PhoneSettingTable m_phoneSettings;
    /** The control of each phone setting, in table order: a QComboBox or a QCheckBox. */
    QList<QWidget *> m_phoneControls;
    QDialogButtonBox *btnsDetails = nullptr;
};
