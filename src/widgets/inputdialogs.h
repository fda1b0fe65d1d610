#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

/** The kind of text a field asks for, which decides the characters it accepts. */
enum TStringType { stString, stInteger, stFloat, stFile, stDirectory };

/**
 * A one-line text input dialog whose caption and prompts are built from a
 * single term ("Wallpaper name" gives "Input wallpaper name").
 */
class TfrmInputString : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInputString(QWidget *parent = nullptr);

    void setShowcaption(const QString &term) { Fshowcaption = term; }
    void setValue(const QString &value) { Fvalue = value; }
    QString value() const { return Fvalue; }
    void setStringType(TStringType type) { FStringType = type; }
    void setExists(bool exists) { FExists = exists; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void edtStringChange(const QString &text);

    QString Fshowcaption;
    QString Fvalue;
    QString FinitValue;
    TStringType FStringType = stString;
    bool FExists = false;
    bool m_filterInstalled = false;

    QTabWidget *pgcMain = nullptr;
    QLabel *lblHint2 = nullptr;
    QLabel *lblHint = nullptr;
    QLineEdit *edtString = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

/** Asks for a text; the empty text when the user cancels. */
QString InputString(
    QWidget *parent, const QString &showcaption, const QString &value, TStringType stringType, bool exists);

/*
 * Key filters: each looks at one typed character for an edit box and returns
 * false to refuse it. The file-name and folder filters tell the user why.
 */
bool NumberKeyFilter(QLineEdit *edit, QChar key);
bool DecimalKeyFilter(QLineEdit *edit, QChar key);
bool FileNameKeyFilter(QLineEdit *edit, QChar key);
bool FolderKeyFilter(QLineEdit *edit, QChar key);

/**
 * Installs the key filter of a kind of text on an edit box, so characters it
 * refuses never reach the box (typed or pasted).
 */
void InstallKeyFilter(QLineEdit *edit, TStringType stringType);

/**
 * Asks for a folder, preselecting the folder chosen last. False and an empty
 * folder when the user cancels; the folder chosen last is then forgotten.
 */
bool BrowseForFolder(QWidget *parent, const QString &title, const QString &root, QString &folder);
