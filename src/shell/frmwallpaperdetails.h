#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class TUser;

/**
 * The wallpaper's identity as the build will use it: the label the phone
 * shows, the Android package name, the version code and the version name.
 * Each field is checked as it is typed against the build's own rules, and
 * OK is only offered when all of them pass.
 */
/** The package as the build names it: the prefix without blanks, a dot, the name. */
QString FullPackageName(const TUser &settings);

class TfrmWallpaperDetails : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmWallpaperDetails(const TUser &settings, QWidget *parent = nullptr);

    /** The problems of the fields as typed, empty texts for fields that are fine: label, package, code, name. */
    QStringList problems() const;
    /**
     * Writes the fields into settings; true when any value changed. The
     * package name is split at its last dot into the prefix and the name.
     */
    bool apply(TUser &settings) const;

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
    QDialogButtonBox *btnsDetails = nullptr;
};
