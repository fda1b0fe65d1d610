#include "widgets/inputdialogs.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"

#include "widgets/messagebox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const QString kFileNameForbidden = QStringLiteral("\\/:*?\"<>|");
const QString kFolderForbidden = QStringLiteral(":*?\"<>|");

bool numberFilter(QLineEdit *edit, QChar key, const QString &allowed)
{
    if (key == QChar(8))
        return true;
    if (!allowed.contains(key) && !(key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return false;
    // A leading zero is refused: "0" typed at the very start with nothing selected.
    if (key == QLatin1Char('0') && edit && edit->cursorPosition() == 0 && !edit->hasSelectedText())
        return false;
    return true;
}

// Refuses typed and pasted text that holds a character the filter refuses.
class KeyFilter : public QObject
{
public:
    KeyFilter(QLineEdit *edit, TStringType type) : QObject(edit), m_edit(edit), m_type(type) { }

    bool accepts(QChar c) const
    {
        switch (m_type) {
        case stInteger:
            return NumberKeyFilter(m_edit, c);
        case stFloat:
            return DecimalKeyFilter(m_edit, c);
        case stFile:
            return FileNameKeyFilter(m_edit, c);
        case stDirectory:
            return FolderKeyFilter(m_edit, c);
        case stString:
            break;
        }
        return true;
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->matches(QKeySequence::Paste))
            return false; // paste is checked character by character below
        const QString text = key->text();
        if (text.size() != 1 || !text.at(0).isPrint())
            return false;
        return !accepts(text.at(0));
    }

private:
    QLineEdit *m_edit;
    TStringType m_type;
};

QString &lastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

bool NumberKeyFilter(QLineEdit *edit, QChar key)
{
    return numberFilter(edit, key, QStringLiteral("-."));
}

bool DecimalKeyFilter(QLineEdit *edit, QChar key)
{
    return numberFilter(edit, key, QStringLiteral(",-."));
}

bool FileNameKeyFilter(QLineEdit *edit, QChar key)
{
    if (!kFileNameForbidden.contains(key))
        return true;
    MessageBox::error(edit ? edit->window() : nullptr,
        QStringLiteral("A file name cannot contain any of the following characters \\,/,:,*,?,\",<,>,|!"));
    return false;
}

bool FolderKeyFilter(QLineEdit *edit, QChar key)
{
    if (!kFolderForbidden.contains(key))
        return true;
    MessageBox::error(edit ? edit->window() : nullptr,
        QStringLiteral("A Directory cannot contain any of the following characters :,*,?,\",<,>,|!"));
    return false;
}

void InstallKeyFilter(QLineEdit *edit, TStringType stringType)
{
    if (stringType == stString)
        return;
    auto *filter = new KeyFilter(edit, stringType);
    edit->installEventFilter(filter);
    // Pasted or dropped text: keep only the characters the filter takes,
    // without an error box per character.
    QObject::connect(edit, &QLineEdit::textEdited, filter, [edit, stringType](const QString &text) {
        if (stringType != stInteger && stringType != stFloat) {
            const QString &forbidden = stringType == stFile ? kFileNameForbidden : kFolderForbidden;
            QString cleaned;
            for (QChar c : text) {
                if (!forbidden.contains(c))
                    cleaned += c;
            }
            if (cleaned != text)
                edit->setText(cleaned);
            return;
        }
        const QString allowed = stringType == stFloat ? QStringLiteral(",-.") : QStringLiteral("-.");
        QString cleaned;
        for (QChar c : text) {
            if (c.isDigit() || allowed.contains(c))
                cleaned += c;
        }
        if (cleaned != text)
            edit->setText(cleaned);
    });
}

TfrmInputString::TfrmInputString(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputString"));
    setWindowTitle(QStringLiteral("Input string"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    pgcMain = new QTabWidget(this);
    auto *page = new QWidget(pgcMain);
    pgcMain->addTab(page, QStringLiteral("Input string"));
    // One page: no tab bar.
    pgcMain->setTabBarAutoHide(true);

    auto *icon = new QLabel(page);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(22, 22));
    lblHint2 = new QLabel(page);
    lblHint2->setObjectName(QStringLiteral("lblHint2"));
    lblHint2->setWordWrap(true);
    lblHint = new QLabel(QStringLiteral("Your string:"), page);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    edtString = new QLineEdit(page);
    edtString->setObjectName(QStringLiteral("edtString"));
    edtString->setMinimumWidth(274);
    lblHint->setBuddy(edtString);

    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(lblHint2, 1);
    auto *field = new QHBoxLayout;
    field->addWidget(lblHint);
    field->addWidget(edtString, 1);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(top);
    pageLayout->addSpacing(8);
    pageLayout->addLayout(field);
    pageLayout->addStretch();

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pgcMain);
    layout->addWidget(buttons);
    resize(401, 143);

    // An empty text is no answer: the dialog says so and stays.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (edtString->text().trimmed().isEmpty()) {
            lblHint2->setText(Msg(MessageId::InputEmpty, { Fshowcaption.toLower() }));
            lblHint2->setStyleSheet(QStringLiteral("color: #c62828;"));
            edtString->setFocus();
            return;
        }
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtString, &QLineEdit::textChanged, this, &TfrmInputString::edtStringChange);
}

void TfrmInputString::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmInputString::FormShow()
{
    setWindowTitle(Fshowcaption);
    pgcMain->setTabText(0, Fshowcaption);
    lblHint->setText(QStringLiteral("%1:").arg(Fshowcaption));
    lblHint2->setStyleSheet(QString());
    lblHint2->setText(Msg(FExists ? MessageId::InputExists : MessageId::InputPrompt, { Fshowcaption.toLower() }));
    if (!m_filterInstalled) {
        InstallKeyFilter(edtString, FStringType);
        m_filterInstalled = true;
    }
    edtString->setText(Fvalue);
    FinitValue = Fvalue;
    btnOK->setEnabled(true);
    edtString->selectAll();
    edtString->setFocus();
}

void TfrmInputString::edtStringChange(const QString &text)
{
    Fvalue = text;
    btnOK->setEnabled(text != FinitValue);
}

QString InputString(
    QWidget *parent, const QString &showcaption, const QString &value, TStringType stringType, bool exists)
{
    TfrmInputString dialog(parent);
    dialog.setShowcaption(showcaption);
    dialog.setValue(value);
    dialog.setStringType(stringType);
    dialog.setExists(exists);
    return dialog.exec() == QDialog::Accepted ? dialog.value() : QString();
}

bool BrowseForFolder(QWidget *parent, const QString &title, const QString &root, QString &folder)
{
    QString start = lastFolder().isEmpty() ? root : lastFolder();
    if (start.isEmpty())
        start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo::exists(start))
        start = QDir::homePath();
    folder = QFileDialog::getExistingDirectory(parent, title, start, QFileDialog::ShowDirsOnly);
    lastFolder() = folder;
    return !folder.isEmpty();
}
