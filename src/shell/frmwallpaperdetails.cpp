#include "shell/frmwallpaperdetails.h"

#include "apk/publish.h"
#include "lang/ui/formtranslator.h"
#include "project/wallpaper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *problemLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #b00020;"));
    label->hide();
    return label;
}

QLineEdit *field(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMinimumWidth(380);
    return edit;
}

const QList<int> kDimPercents{ 0, 20, 40, 60 };

QComboBox *choice(QWidget *parent, const char *name, int count, int current)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QLatin1String(name));
    // Placeholders until the language file names the choices.
    for (int i = 0; i < count; ++i)
        combo->addItem(QString::number(i));
    combo->setCurrentIndex(std::max(0, current));
    return combo;
}

} // namespace

TfrmWallpaperDetails::TfrmWallpaperDetails(const TWallpaperIdentity &identity, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmWallpaperDetails"));
    setProperty("languageFile", QStringLiteral("uWallpaperDetails.lng"));

    edtLabel = field(this, "edtLabel", identity.label);
    edtPackageName = field(this, "edtPackageName", identity.fullPackageName());
    edtVersionCode = field(this, "edtVersionCode", QString::number(identity.versionCode));
    edtVersionName = field(this, "edtVersionName", identity.versionName);
    lblLabelProblem = problemLabel(this, "lblLabelProblem");
    lblPackageProblem = problemLabel(this, "lblPackageProblem");
    lblVersionCodeProblem = problemLabel(this, "lblVersionCodeProblem");
    lblVersionNameProblem = problemLabel(this, "lblVersionNameProblem");

    auto *lblDetailsIntro = new QLabel(this);
    lblDetailsIntro->setObjectName(QStringLiteral("lblDetailsIntro"));
    lblDetailsIntro->setWordWrap(true);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    auto row = [&](const char *labelName, QLineEdit *edit, QLabel *problem, const char *hintName) {
        auto *caption = new QLabel(this);
        caption->setObjectName(QLatin1String(labelName));
        caption->setBuddy(edit);
        auto *hint = new QLabel(this);
        hint->setObjectName(QLatin1String(hintName));
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("color: #555;"));
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        box->addWidget(edit);
        box->addWidget(problem);
        box->addWidget(hint);
        form->addRow(caption, box);
    };
    row("lblLabel", edtLabel, lblLabelProblem, "lblLabelHint");
    row("lblPackageName", edtPackageName, lblPackageProblem, "lblPackageNameHint");
    row("lblVersionCode", edtVersionCode, lblVersionCodeProblem, "lblVersionCodeHint");
    row("lblVersionName", edtVersionName, lblVersionNameProblem, "lblVersionNameHint");

    // The phone's settings, as its own settings screen offers them.
    auto *grpOnPhone = new QGroupBox(this);
    grpOnPhone->setObjectName(QStringLiteral("grpOnPhone"));
    const QList<int> &intervals = TWallpaperIdentity::phoneIntervals();
    cmbInterval =
        choice(grpOnPhone, "cmbInterval", int(intervals.size()), int(intervals.indexOf(identity.phoneInterval)));
    cmbOrder = choice(grpOnPhone, "cmbOrder", 2, identity.phoneShuffle ? 1 : 0);
    cmbDim = choice(grpOnPhone, "cmbDim", int(kDimPercents.size()), int(kDimPercents.indexOf(identity.phoneDim)));
    chkFade = new QCheckBox(grpOnPhone);
    chkFade->setObjectName(QStringLiteral("chkFade"));
    chkFade->setChecked(identity.phoneFade != 0);
    chkPan = new QCheckBox(grpOnPhone);
    chkPan->setObjectName(QStringLiteral("chkPan"));
    chkPan->setChecked(identity.phonePan != 0);
    auto *phoneForm = new QFormLayout(grpOnPhone);
    auto *lblOnPhoneIntro = new QLabel(grpOnPhone);
    lblOnPhoneIntro->setObjectName(QStringLiteral("lblOnPhoneIntro"));
    lblOnPhoneIntro->setWordWrap(true);
    phoneForm->addRow(lblOnPhoneIntro);
    auto phoneRow = [&](const char *labelName, QWidget *widget) {
        auto *caption = new QLabel(grpOnPhone);
        caption->setObjectName(QLatin1String(labelName));
        caption->setBuddy(widget);
        phoneForm->addRow(caption, widget);
    };
    phoneRow("lblInterval", cmbInterval);
    phoneRow("lblOrder", cmbOrder);
    phoneRow("lblDim", cmbDim);
    phoneForm->addRow(QString(), chkFade);
    phoneForm->addRow(QString(), chkPan);

    btnsDetails = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    btnsDetails->setObjectName(QStringLiteral("btnsDetails"));
    btnsDetails->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    btnsDetails->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(btnsDetails, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(btnsDetails, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblDetailsIntro);
    layout->addSpacing(6);
    layout->addLayout(form);
    layout->addWidget(grpOnPhone);
    layout->addStretch();
    layout->addWidget(btnsDetails);

    for (QLineEdit *edit : { edtLabel, edtPackageName, edtVersionCode, edtVersionName })
        connect(edit, &QLineEdit::textChanged, this, &TfrmWallpaperDetails::check);
    TranslateForm(this);
    resize(640, 0);
    check();
}

QStringList TfrmWallpaperDetails::problems() const
{
    bool isNumber = false;
    const qint64 code = edtVersionCode->text().trimmed().toLongLong(&isNumber);
    return { TPublish::labelProblem(edtLabel->text()), TPublish::packageNameProblem(edtPackageName->text().trimmed()),
        TPublish::versionCodeProblem(isNumber ? code : TPublish::kLowestVersionCode - 1),
        TPublish::versionNameProblem(edtVersionName->text()) };
}

void TfrmWallpaperDetails::check()
{
    const QStringList found = problems();
    const QList<QLabel *> labels{ lblLabelProblem, lblPackageProblem, lblVersionCodeProblem, lblVersionNameProblem };
    bool fine = true;
    for (int i = 0; i < labels.size(); ++i) {
        labels.at(i)->setText(found.at(i));
        labels.at(i)->setVisible(!found.at(i).isEmpty());
        fine = fine && found.at(i).isEmpty();
    }
    btnsDetails->button(QDialogButtonBox::Ok)->setEnabled(fine);
    // Room for the problems shown, and none left over once they go.
    layout()->activate();
    resize(width(), layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width()) : sizeHint().height());
}

bool TfrmWallpaperDetails::apply(TWallpaperIdentity &identity) const
{
    const QString package = edtPackageName->text().trimmed();
    const int dot = int(package.lastIndexOf(QLatin1Char('.')));
    const QString prefix = package.left(dot);
    const QString name = package.mid(dot + 1);
    const int code = edtVersionCode->text().trimmed().toInt();
    const TWallpaperIdentity before = identity;
    identity.label = edtLabel->text();
    if (identity.fullPackageName() != package) {
        identity.packagePrefix = prefix;
        identity.packageName = name;
    }
    identity.versionCode = code;
    identity.versionName = edtVersionName->text();
    identity.phoneInterval = TWallpaperIdentity::phoneIntervals().value(cmbInterval->currentIndex(), 10);
    identity.phoneShuffle = cmbOrder->currentIndex() == 1 ? 1 : 0;
    identity.phoneDim = kDimPercents.value(cmbDim->currentIndex(), 0);
    identity.phoneFade = chkFade->isChecked() ? 1 : 0;
    identity.phonePan = chkPan->isChecked() ? 1 : 0;
    return identity != before;
}
