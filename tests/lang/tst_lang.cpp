/*
 * Tests the language layer: how `splitEscaped` splits escaped and quoted text, how a message table
 * loads from a language file, how the program's shipped English fills gaps, how `msg()` reads
 * whichever table is installed, and how `translateForm` applies a form's section to its widgets.
 * Each test writes its own language files into a `QTemporaryDir` through `writeLanguageFile`, so
 * the files go away with that folder. `MessagesInstalled` objects live in nested scopes, and the
 * checks after each scope expect the earlier table back, so the scopes' order and extent matter.
 * Several tests read the shipped `English.lng` under the program folder and need it present.
 */
#include "lang/languagefile.h"
#include "lang/messagetable.h"
#include "lang/ui/formtranslator.h"
#include "testregistry.h"
#include "util/paths.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Language files are UTF-16 LE with a byte-order mark and CR LF line ends.
void writeLanguageFile(const QString &path, const QString &text)
{
    // `mkpath` creates parent folders such as `Language/` that the tests put in their paths;
    // without it, opening a file under a fresh temporary folder would fail.
    QDir().mkpath(extractFilePath(path));
    QFile file(path);
    // When it fails, `QVERIFY` records the failure and returns only from this helper; the calling
    // test goes on and then fails at its own checks.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QString crlf = text;
    // The replacement works on a copy, so the caller's text is untouched; for example, `a\nb` is
    // written as `a\r\nb`.
    crlf.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    file.write("\xFF\xFE");
    // `size()` counts UTF-16 code units, so doubling it gives the byte count; no terminator is
    // written after the text.
    file.write(reinterpret_cast<const char *>(crlf.utf16()), crlf.size() * 2);
}

} // namespace

// QTest runs each private slot as a test, and each `_data` slot feeds its rows to the slot with
// the same name minus the suffix.
class TestLang : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitEscaped_data()
    {
        // The column order must match the order of the values streamed into each row, and the
        // names must match the `QFETCH` calls.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("delimiter");
        QTest::addColumn<QString>("quotes");
        QTest::addColumn<QStringList>("pieces");
        // Empty text still yields one piece, an empty string, rather than an empty list.
        QTest::newRow("empty text is one empty piece") << ""
                                                       << "="
                                                       << "" << QStringList{ "" };
        // A trailing delimiter leaves a trailing empty piece: two delimiters give three pieces.
        QTest::newRow("k delimiters give k+1 pieces") << "a=b="
                                                      << "="
                                                      << "" << QStringList{ "a", "b", "" };
        // The text is `a\=b=c`: the backslash makes the first `=` literal and is itself dropped,
        // so only the second `=` splits.
        QTest::newRow("escape takes next char") << "a\\=b=c"
                                                << "="
                                                << "" << QStringList{ "a=b", "c" };
        // The text holds two backslashes; the first escapes the second, leaving `C:\dir`.
        QTest::newRow("double escape gives one") << "C:\\\\dir"
                                                 << "="
                                                 << "" << QStringList{ "C:\\dir" };
        // A lone backslash at the end has nothing to escape and disappears.
        QTest::newRow("escape at end dropped") << "ab\\"
                                               << "="
                                               << "" << QStringList{ "ab" };
        // The `||` inside the quotes stays in the piece, and the quote marks themselves are
        // removed.
        QTest::newRow("quotes protect delimiter") << "one||two||\"a||b\""
                                                  << "||"
                                                  << "\"" << QStringList{ "one", "two", "a||b" };
        // Quote marks are removed even in the middle of a piece, joining `x` and `y`; with no `.`
        // present there is one piece.
        QTest::newRow("quotes dropped") << "\"x\"y"
                                        << "."
                                        << "\"" << QStringList{ "xy" };
        // The two-character delimiter matches only as a whole, so a single `|` stays inside the
        // piece.
        QTest::newRow("multi-char delimiter") << "a||b|c"
                                              << "||"
                                              << "" << QStringList{ "a", "b|c" };
    }
    void splitEscaped()
    {
        QFETCH(QString, text);
        QFETCH(QString, delimiter);
        QFETCH(QString, quotes);
        QFETCH(QStringList, pieces);
        // The global qualifier reaches the free function, which this slot's own name would
        // otherwise hide; the escape character is a backslash, as the rows assume.
        QCOMPARE(::splitEscaped(text, delimiter, QLatin1Char('\\'), quotes), pieces);
    }

    // One file covers a remark line, a foreign section, padding, quotes, an empty value,
    // placeholders and an overlong value.
    void messageTable()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("English.lng"));
        writeLanguageFile(path,
            QStringLiteral("; remark\n[Other]\n1=wrong section\n[Strings]\n"
                           "0=Line one||Line two\n"
                           "  2  =   padded   \n"
                           "3=\"quoted value\"\n"
                           "4=\n"
                           "6=Caf\u00e9 %s\n"
                           "7=%s of %d\n"
                           "8=")
                + QString(3000, QLatin1Char('x')) + QStringLiteral("\n"));
        MessageTable table;
        // Entry 4 has an empty value in the file and 5 is absent from it; both are pre-filled to
        // show that neither case overwrites existing text.
        table[4] = QStringLiteral("kept");
        table[5] = QStringLiteral("kept too");
        // The section is asked for as `strings` while the file says `[Strings]`, so the load is
        // expected to match it regardless of case.
        QVERIFY(loadMessageTable(table, kHighestMessage, path, QStringLiteral("strings")));
        // `||` in a value becomes a line break.
        QCOMPARE(table[0], QStringLiteral("Line one\nLine two"));
        // Key 1 sits under `[Other]`, so it is not read into the table.
        QCOMPARE(table[1], QString());
        // Spaces around both key and value are trimmed here; form translation keeps a value's
        // leading space.
        QCOMPARE(table[2], QStringLiteral("padded"));
        // Surrounding double quotes are removed from the value.
        QCOMPARE(table[3], QStringLiteral("quoted value"));
        QCOMPARE(table[4], QStringLiteral("kept"));
        QCOMPARE(table[5], QStringLiteral("kept too"));
        // The 3000-character value is cut to 2047 characters.
        QCOMPARE(table[8].size(), 2047);
        // Placeholders are filled in order from the list: `%s of %d` with `photo` and `3` gives
        // `photo of 3`.
        QCOMPARE(formatText(table[7], { QStringLiteral("photo"), 3 }), QStringLiteral("photo of 3"));
        // `%%` yields a single `%`, and the `%s` after it still takes the first argument.
        QCOMPARE(formatText(QStringLiteral("100%% %s"), { QStringLiteral("done") }), QStringLiteral("100% done"));
    }

    void messageTableMissingFile()
    {
        MessageTable table;
        // An empty path makes the load fail.
        QVERIFY(!loadMessageTable(table, kHighestMessage, QString(), QStringLiteral("Strings")));
        // A path to a file that does not exist is not an error: the load succeeds and the table
        // stays empty, as the next check shows.
        QVERIFY(loadMessageTable(
            table, kHighestMessage, QStringLiteral("/nonexistent/English.lng"), QStringLiteral("Strings")));
        QVERIFY(table[5].isEmpty());
    }

    // The program's own English fills what a language file lacks: an older
    // file, one that is missing, and one that holds everything.
    void programMessagesFillWhatTheFileLacks_data()
    {
        QTest::addColumn<QString>("contents"); // empty: no file at all
        QTest::addColumn<bool>("newest");
        // This file lacks the newest message, so `loadProgramMessages` reports false.
        QTest::newRow("older file") << QStringLiteral("[Strings]\n0=Own zero\n") << false;
        QTest::newRow("no file") << QString() << false;
        // The file holds an entry at the newest message's number, which makes it count as new.
        QTest::newRow("as new as the program")
            << QStringLiteral("[Strings]\n0=Own zero\n%1=Own newest\n").arg(int(MessageId::NewestMessage)) << true;
    }

    void programMessagesFillWhatTheFileLacks()
    {
        QFETCH(QString, contents);
        QFETCH(bool, newest);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("English.lng"));
        // Empty contents means no file is written, so `path` names nothing on disk.
        if (!contents.isEmpty())
            writeLanguageFile(path, contents);
        MessageTable shipped;
        // The macro is joined to the literal at compile time, so the program folder it names must
        // already end with a separator.
        QVERIFY(loadMessageTable(shipped, kHighestMessage, QStringLiteral(QUILLORA_PROGRAM_DIR "Language/English.lng"),
            QStringLiteral("Strings")));

        MessageTable table;
        // Whether the file reaches the newest message decides the return value, but the shipped
        // texts fill every gap, so no row produces a missing-file text.
        QCOMPARE(loadProgramMessages(table, path), newest);
        QCOMPARE(missingLanguageFileText(table), QString());
        // A text in the file wins over the shipped one; without a file, the shipped text is used.
        QCOMPARE(table[0], contents.isEmpty() ? shipped[0] : QStringLiteral("Own zero"));
        QCOMPARE(table[size_t(MessageId::NewestMessage)],
            newest ? QStringLiteral("Own newest") : shipped[size_t(MessageId::NewestMessage)]);
        // No row's file holds this message, so it always comes from the shipped table.
        QCOMPARE(table[size_t(MessageId::ProjectNotSaved)], shipped[size_t(MessageId::ProjectNotSaved)]);
    }

    void shippedMessagesCoverEveryUse()
    {
        // Every message the program uses has a text in the shipped file.
        MessageTable table;
        QVERIFY(loadMessageTable(table, kHighestMessage, QStringLiteral(QUILLORA_PROGRAM_DIR "Language/English.lng"),
            QStringLiteral("Strings")));
        // The numbers in use are those that the message names stand for.
        QFile names(QStringLiteral(QUILLORA_TESTS_SOURCE "../src/lang/messageids.h"));
        QVERIFY(names.open(QIODevice::ReadOnly | QIODevice::Text));
        const QString header = QString::fromUtf8(names.readAll());
        // `MultilineOption` lets `^` match at every line start, so each `Name = number,` line in
        // the header is found; capture 1 is the name and capture 2 is the number.
        static const QRegularExpression named(
            QStringLiteral("^\\s*(\\w+) = (\\d+),"), QRegularExpression::MultilineOption);
        int count = 0;
        for (const QRegularExpressionMatch &match : named.globalMatch(header)) {
            const int index = match.captured(2).toInt();
            // The message name is the failure text, so a failing row shows which message is out of
            // range or empty.
            QVERIFY2(index >= 0 && index < int(table.size()), qPrintable(match.captured(1)));
            QVERIFY2(!table[size_t(index)].isEmpty(), qPrintable(match.captured(1)));
            ++count;
        }
        // This guards against the pattern matching nothing, which would let the loop pass without
        // checking anything.
        QVERIFY(count > 100);
        // The newest message is there, so the programs start; without the file they say why instead.
        QCOMPARE(missingLanguageFileText(table), QString());
        // With an empty table, the explanation still names `English.lng`.
        QVERIFY(missingLanguageFileText(MessageTable{}).contains(QStringLiteral("English.lng")));
        // Entry 61 holds a path, relative to the program folder, of a file that must exist.
        QVERIFY(QFile::exists(QStringLiteral(QUILLORA_PROGRAM_DIR) + table[61]));
    }

    // msg() reads the table installed, which a test may replace with its own
    // and put back; a name under "Language/" is read from the table's own
    // language folder, and from nowhere when it has none.
    void installedTableIsWhatMsgReads()
    {
        QTemporaryDir dir;
        writeLanguageFile(dir.filePath(QStringLiteral("Language/English.lng")),
            QStringLiteral("[Strings]\n%1=From the folder\n").arg(int(MessageId::ProjectNotSaved)));
        // Captures whatever table is installed before this test, to check that it comes back once
        // the scope below ends.
        const QString before = msg(MessageId::ProjectNotSaved);
        QVERIFY(!before.isEmpty());
        {
            MessageTable own(languageFolderOf(dir.path()));
            // `languageFolderOf` appends `/Language/` to the folder it is given.
            QCOMPARE(own.languageFolder(), dir.path() + QStringLiteral("/Language/"));
            QVERIFY(loadMessageTable(
                own, kHighestMessage, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
            // This table is what `msg()` reads until the end of the block; afterwards the earlier
            // text returns, as the check after the block shows.
            const MessagesInstalled installed(&own);
            QCOMPARE(msg(MessageId::ProjectNotSaved), QStringLiteral("From the folder"));
            // An index equal to `size()` is out of range, and `msg` gives an empty string for it.
            QCOMPARE(msg(int(MessageTable::size())), QString());
            {
                // Installing null makes `msg` return empty text; leaving this scope brings back
                // `own`.
                const MessagesInstalled none(nullptr);
                QCOMPARE(msg(MessageId::ProjectNotSaved), QString());
            }
            QCOMPARE(msg(MessageId::ProjectNotSaved), QStringLiteral("From the folder"));
        }
        QCOMPARE(msg(MessageId::ProjectNotSaved), before);
        MessageTable withoutFolder;
        // A table with no folder finds nothing under `Language/`, yet the load still succeeds, as
        // it does for a missing file.
        QVERIFY(loadMessageTable(
            withoutFolder, kHighestMessage, QStringLiteral("Language/English.lng"), QStringLiteral("Strings")));
        QCOMPARE(withoutFolder[size_t(MessageId::ProjectNotSaved)], QString());
    }

    void translateForm()
    {
        QTemporaryDir dir;
        // The table must be installed before translating, because the form's file is looked up
        // under that table's language folder.
        MessageTable language(languageFolderOf(dir.path()));
        const MessagesInstalled installed(&language);
        writeLanguageFile(dir.filePath(QStringLiteral("Language/uTest.lng")),
            QStringLiteral("[frmTest]\n"
                           "btnOK.Caption=Close\n"
                           "lblHint.Caption = Name\n"
                           "frmTest.Caption=My window\n"
                           "memo.Lines=one||two||\"a||b\"\n"
                           "lstChoices.Items=first||second\n"
                           "actBuild.Caption=&Build\n"
                           "actBuild.Hint=Build the wallpaper and install it on your phone\n"
                           "btnOK.Hint=C:\\\\photos and \\x\n"
                           "spnCount.maximum=notanumber\n"
                           "spnCount.value=7\n"
                           "noSuchControl.Caption=ignored\n"
                           "a.b.c=ignored\n"
                           "a line without equals\n"
                           "lblOther.Caption=b=c\n"));
        // The form's object name must equal the section name `[frmTest]` in the file.
        QWidget form;
        form.setObjectName(QStringLiteral("frmTest"));
        // This property names the file, so the one-argument `translateForm` call below finds it.
        form.setProperty("languageFile", QStringLiteral("uTest.lng"));
        auto *button = new QPushButton(QStringLiteral("OK"), &form);
        button->setObjectName(QStringLiteral("btnOK"));
        auto *hint = new QLabel(&form);
        hint->setObjectName(QStringLiteral("lblHint"));
        auto *other = new QLabel(&form);
        other->setObjectName(QStringLiteral("lblOther"));
        auto *memo = new QPlainTextEdit(&form);
        memo->setObjectName(QStringLiteral("memo"));
        auto *list = new QListWidget(&form);
        list->setObjectName(QStringLiteral("lstChoices"));
        auto *spin = new QSpinBox(&form);
        spin->setObjectName(QStringLiteral("spnCount"));
        auto *action = new QAction(&form);
        action->setObjectName(QStringLiteral("actBuild"));

        // Translation succeeds even though the file holds bad and unmatched lines.
        QVERIFY(::translateForm(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("My window"));
        QCOMPARE(button->text(), QStringLiteral("Close"));
        // The space before `=` is trimmed from the key, so it still matches, but the value keeps
        // its leading space: `lblHint.Caption = Name` gives ` Name`.
        QCOMPARE(hint->text(), QStringLiteral(" Name"));
        // Only the first `=` splits a line, so the value is `b=c`.
        QCOMPARE(other->text(), QStringLiteral("b=c"));
        // Lines split on `||` as `splitEscaped` does, and the quoted piece stays whole.
        QCOMPARE(memo->toPlainText(), QStringLiteral("one\ntwo\na||b"));
        // The two items replace the list's contents.
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(1)->text(), QStringLiteral("second"));
        QCOMPARE(action->text(), QStringLiteral("&Build"));
        QCOMPARE(action->toolTip(), QStringLiteral("Build the wallpaper and install it on your phone"));
        // A `Hint` sets both the tooltip and the status tip.
        QCOMPARE(action->statusTip(), action->toolTip());
        // In the file, `\\` becomes one backslash and `\x` becomes `x`.
        QCOMPARE(button->toolTip(), QStringLiteral("C:\\photos and x"));
        // A bad number skips its own line only; the lines after it still apply.
        QCOMPARE(spin->maximum(), 99);
        // The 99 above is `QSpinBox`'s default maximum, left in place because `notanumber` failed;
        // 7 fits under it, so the value applies.
        QCOMPARE(spin->value(), 7);
        // With no language folder installed the window keeps its texts.
        const MessagesInstalled none(nullptr);
        // The file is rewritten only after the folder is removed, so a title change would mean the
        // file was still read.
        writeLanguageFile(dir.filePath(QStringLiteral("Language/uTest.lng")), QStringLiteral("Caption=Other\n"));
        QVERIFY(::translateForm(&form));
        QCOMPARE(form.windowTitle(), QStringLiteral("My window"));
    }

    void translateFormCaptionWithoutComponentName()
    {
        QTemporaryDir dir;
        MessageTable language(languageFolderOf(dir.path()));
        const MessagesInstalled installed(&language);
        // A key with no component name applies to the form itself.
        writeLanguageFile(dir.filePath(QStringLiteral("Language/uTest.lng")), QStringLiteral("Caption=Plain\n"));
        QWidget form;
        form.setObjectName(QStringLiteral("frmTest"));
        // The file name is passed directly, because this form has no `languageFile` property.
        QVERIFY(::translateForm(&form, QStringLiteral("uTest.lng")));
        QCOMPARE(form.windowTitle(), QStringLiteral("Plain"));
        // A key starting with a dot, with an empty component name, also applies to the form.
        writeLanguageFile(dir.filePath(QStringLiteral("Language/uTest.lng")), QStringLiteral(".Caption=Dotted\n"));
        QVERIFY(::translateForm(&form, QStringLiteral("uTest.lng")));
        QCOMPARE(form.windowTitle(), QStringLiteral("Dotted"));
        // A missing file changes nothing.
        QVERIFY(::translateForm(&form, QStringLiteral("missing.lng")));
        QCOMPARE(form.windowTitle(), QStringLiteral("Dotted"));
    }
};

QUILLORA_TEST_CLASS(TestLang)
#include "tst_lang.moc"
