#pragma once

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
 * settings the wallpaper starts with (interval, order, fade, pan, dim),
 * which its settings screen on the phone can change later.
 */
class TfrmWallpaperDetails : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWallpaperDetails(const TWallpaperIdentity &identity, QWidget *parent = nullptr);

    /** The problems of the fields as typed, empty texts for fields that are fine: label, package, code, name. */
    QStringList problems() const;
    /**
     * Writes the fields into identity; true when any value changed. The
     * package name is split at its last dot into the prefix and the name.
     */
    bool apply(TWallpaperIdentity &identity) const;

private:
    void check();

    QLineEdit *edtLabel = nullptr;
    QLineEdit *edtPackageName = nullptr;
    QLineEdit *edtVersionCode = nullptr;
    QLineEdit *edtVersionName = nullptr;
    QLabel *lblLabelProblem = nullptr;
    QLabel *lblPackageProblem = nullptr;
    QLabel *lblVersionCodeProblem = nullptr;
    QLabel *lblVersionNameProblem = nullptr;
    QComboBox *cmbInterval = nullptr;
    QComboBox *cmbOrder = nullptr;
    QComboBox *cmbDim = nullptr;
    QCheckBox *chkFade = nullptr;
    QCheckBox *chkPan = nullptr;
    QDialogButtonBox *btnsDetails = nullptr;
};
