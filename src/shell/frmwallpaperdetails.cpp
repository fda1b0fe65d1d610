/*
 * Edits a wallpaper's identity in a dialog: four line edits, each with a hidden problem label and
 * a hint, and a group with one control for each row of a phone settings table. Texts come from
 * TranslateForm through the object names and the languageFile property. Lists are first filled
 * with their raw values, and keepChoices fixes their length after translation. Every edit runs
 * check, which takes the four texts from problems() in fixed order, shows the non-empty ones,
 * enables OK only when all are empty, and resizes the dialog. apply writes everything back,
 * reading the phone controls by index alongside the table.
 */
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

// Stays hidden until check gives it text. Word wrap lets a long message grow in height rather than
// width.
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

// Each item's text is its value, and the items follow the order of values. If current is not among
// values, indexOf gives -1 and the first item is chosen. For example, values 0, 1, 2 with current
// 5 select index 0.
QComboBox *choice(QWidget *parent, const QString &name, const QList<int> &values, int current)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    // The values themselves until the language file names the choices.
    for (const int value : values)
        combo->addItem(QString::number(value));
    combo->setCurrentIndex(std::max(0, int(values.indexOf(current))));
    return combo;
}

/**
 * Makes combo list exactly the choices of values: a language file that
 * names fewer (one older than a setting's newest choice) leaves the others
 * named by their values, and one that names more loses the extra lines.
 */
void keepChoices(QComboBox *combo, const QList<int> &values, int current)
{
    // For example, with values 10, 20 and 30 and a translated list of two lines, a third line
    // reading "30" is added. With four lines, the last one is removed.
    while (combo->count() > values.size())
        combo->removeItem(combo->count() - 1);
    while (combo->count() < values.size())
        combo->addItem(QString::number(values.at(combo->count())));
    // The count may have changed, so the current value is selected again, with the same fallback
    // to the first line.
    combo->setCurrentIndex(std::max(0, int(values.indexOf(current))));
}

} // namespace

// The order matters. Every widget is created and named before TranslateForm reads the names.
// keepChoices runs after translation has filled the lists. check runs last, so problems in the
// starting values show and OK is set correctly from the start.
TfrmWallpaperDetails::TfrmWallpaperDetails(
    const TWallpaperIdentity &identity, QWidget *parent, const PhoneSettingTable &phoneSettings)
    : QDialog(parent), m_phoneSettings(phoneSettings)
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
    // The caption is the edit's buddy, so its mnemonic focuses the edit. The edit, its problem
    // label and its hint stack tightly under one caption.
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
    // Must run before the loop after TranslateForm, which indexes m_phoneControls in step with
    // m_phoneSettings.
    addPhoneSettings(grpOnPhone, identity.phone);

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
    for (int i = 0; i < m_phoneSettings.size(); ++i) {
        // Check boxes fail the cast and keep their translated text unchanged.
        if (auto *combo = qobject_cast<QComboBox *>(m_phoneControls.at(i)))
            keepChoices(combo, m_phoneSettings.at(i).allowedValues(), identity.phone.value(m_phoneSettings.at(i)));
    }
    // A height of 0 lets the dialog take its minimum height at a width of 640.
    resize(640, 0);
    check();
}

// Lists become rows as they come, and check boxes are held back and added after all lists.
// m_phoneControls is still appended in table order inside the loop, so control i always belongs to
// setting i, whatever the layout order.
void TfrmWallpaperDetails::addPhoneSettings(QWidget *group, const PhoneSettingValues &values)
{
    auto *phoneForm = new QFormLayout(group);
    auto *lblOnPhoneIntro = new QLabel(group);
    lblOnPhoneIntro->setObjectName(QStringLiteral("lblOnPhoneIntro"));
    lblOnPhoneIntro->setWordWrap(true);
    phoneForm->addRow(lblOnPhoneIntro);
    QList<QCheckBox *> boxes;
    for (const PhoneSetting &setting : m_phoneSettings) {
        const int value = values.value(setting);
        if (setting.isCheckBox()) {
            auto *box = new QCheckBox(group);
            box->setObjectName(setting.controlKey);
            // Any nonzero stored value ticks the box. apply writes back only 1 or 0.
            box->setChecked(value != 0);
            boxes << box;
            m_phoneControls << box;
            continue;
        }
        QComboBox *combo = choice(group, setting.controlKey, setting.allowedValues(), value);
        auto *caption = new QLabel(group);
        caption->setObjectName(setting.labelKey);
        caption->setBuddy(combo);
        phoneForm->addRow(caption, combo);
        m_phoneControls << combo;
    }
    // The check boxes under the lists.
    for (QCheckBox *box : boxes)
        phoneForm->addRow(QString(), box);
}

QStringList TfrmWallpaperDetails::problems() const
{
    bool isNumber = false;
    // Text that is not a number, such as "abc", is checked as one below the lowest version code,
    // so it always gets a problem text. Only the package and the code are trimmed; the label and
    // the version name are checked as typed.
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
    // problems() gives exactly one text for each of the four labels, in the same order.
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
    // For example, "com.example.clock" splits into the prefix "com.example" and the name "clock".
    const int dot = int(package.lastIndexOf(QLatin1Char('.')));
    const QString prefix = package.left(dot);
    const QString name = package.mid(dot + 1);
    // In actWallpaperDetailsExecute, apply runs only after OK, which check enables only once
    // problems() accepts the code.
    const int code = edtVersionCode->text().trimmed().toInt();
    const TWallpaperIdentity before = identity;
    identity.label = edtLabel->text();
    // When the full name is unchanged, the stored prefix and name are kept as they were.
    if (identity.fullPackageName() != package) {
        identity.packagePrefix = prefix;
        identity.packageName = name;
    }
    identity.versionCode = code;
    identity.versionName = edtVersionName->text();
    for (int i = 0; i < m_phoneSettings.size(); ++i) {
        const PhoneSetting &setting = m_phoneSettings.at(i);
        QWidget *control = m_phoneControls.at(i);
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            identity.phone.setValue(setting, box->isChecked() ? 1 : 0);
        } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
            identity.phone.setValue(
                setting, setting.allowedValues().value(combo->currentIndex(), setting.defaultValue));
        }
    }
    // Comparing with the copy taken at the start catches a change to any field, the phone settings
    // included.
    return identity != before;
}
