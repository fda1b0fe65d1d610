/*
 * Tests the wallpaper details dialog against a WallpaperIdentity. Each dialog test builds an
 * identity with makeSettings, opens WallpaperDetailsDialog on it, and finds its edits, combo boxes
 * and check boxes by object name. It then checks problems(), the OK button and what apply() writes
 * back. Other tests carry an added phone setting from a PhoneSettingTable through the dialog,
 * writeProjectFile, readProjectFile and PhotoListPublish into the APK's photo list, check the
 * single note PhotoPublish emits for values the dialog refuses, and drive MainWindow's actions
 * through whenDialogOpens. Every file a test writes goes under the shared temporary folder m_dir.
 */
#include "apk/publish.h"
#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "project/phonesettings.h"
#include "project/projectfile.h"
#include "project/userconfig.h"
#include "project/wallpaper.h"
#include "shell/mainwindow.h"
#include "shell/wallpaperdetailsdialog.h"
#include "testcontext.h"
#include "testfiles.h"
#include "testregistry.h"
#include "util/error.h"
#include "util/paths.h"
#include "widgets/dialoghelper.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <climits>

namespace {

// The list of photos a build writes into the APK, of the wallpaper's phone settings those of table.
class PhotoListPublish : public PhotoPublish
{
public:
    // Hands PhotoPublish the identity's phone settings as read through table, so a row appended to
    // the table reaches the build as well; the empty TextCallback means no notes are collected.
    PhotoListPublish(const ImageInfoList &images, const WallpaperIdentity &identity, const PhoneSettingTable &table)
        : PhotoPublish(QStringLiteral(QUILLORA_PROGRAM_DIR), images, TextCallback(), identity.phoneSettings(table))
    { }
    // Calls copyResources with an empty second argument; the photo-list test then reads
    // assets/images.xml under folder.
    void writePhotos(const QString &folder) { copyResources(folder, QString()); }
};

} // namespace

/*
 * The wallpaper details dialog: what it shows, how it checks the fields as
 * they are typed (by the build's own rules), and what it writes back.
 */
class TestWallpaperDetails : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The path argument is ignored. The identity's phone settings keep their defaults, which later
    // tests rely on: the photo list shows interval 10, shuffle 0, fade 1 and pan 1 for an identity
    // made here.
    static std::unique_ptr<WallpaperIdentity> makeSettings(const QString &)
    {
        auto settings = std::make_unique<WallpaperIdentity>();
        settings->label = QStringLiteral("Beach");
        settings->packagePrefix = QStringLiteral("com.lumra.wallpaper");
        settings->packageName = QStringLiteral("A1b2C3");
        settings->versionCode = 3;
        settings->versionName = QStringLiteral("1.2");
        return settings;
    }

    // Returns null when no QLineEdit has that name, and callers use the result without a check, so
    // every name passed must exist in the dialog's form.
    static QLineEdit *edit(QWidget *dialog, const char *name)
    {
        return dialog->findChild<QLineEdit *>(QLatin1String(name));
    }

private Q_SLOTS:

    void showsWhatTheBuildUses()
    {
        std::unique_ptr<WallpaperIdentity> settings(makeSettings(m_dir.path()));
        settings->packagePrefix = QStringLiteral("com.lumra. wallpaper"); // the build drops the blank
        WallpaperDetailsDialog dialog(*settings);
        QCOMPARE(edit(&dialog, "edtLabel")->text(), QStringLiteral("Beach"));
        // Prefix and name are shown as one dotted name with the blank removed: "com.lumra.
        // wallpaper" and "A1b2C3" give com.lumra.wallpaper.A1b2C3.
        QCOMPARE(edit(&dialog, "edtPackageName")->text(), QStringLiteral("com.lumra.wallpaper.A1b2C3"));
        QCOMPARE(edit(&dialog, "edtVersionCode")->text(), QStringLiteral("3"));
        QCOMPARE(edit(&dialog, "edtVersionName")->text(), QStringLiteral("1.2"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Wallpaper details"));
        // Unchanged, nothing is written.
        QVERIFY(!dialog.apply(*settings));
        // The stored prefix keeps its blank, so showing the cleaned form alone does not count as
        // an edit.
        QCOMPARE(settings->packagePrefix, QStringLiteral("com.lumra. wallpaper"));
    }

    // Whether the program frames the photos nobody framed is a check box of
    // its own, written back only when it changed.
    void framingAutomaticallyIsTicked_data()
    {
        // stored is the proposeFraming value the identity starts with, tick the state set on the
        // box, and written the value expected after apply().
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("written");
        QTest::newRow("off, ticked") << 0 << true << 1;
        QTest::newRow("on, unticked") << 1 << false << 0;
        QTest::newRow("on, left on") << 1 << true << 1;
        QTest::newRow("off, left off") << 0 << false << 0;
    }
    void framingAutomaticallyIsTicked()
    {
        QFETCH(int, stored);
        QFETCH(bool, tick);
        QFETCH(int, written);
        std::unique_ptr<WallpaperIdentity> settings(makeSettings(m_dir.path()));
        settings->proposeFraming = stored;
        WallpaperDetailsDialog dialog(*settings);
        auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("chkProposeFraming"));
        QVERIFY(box);
        QVERIFY(!box->text().isEmpty());
        QCOMPARE(box->isChecked(), stored != 0);
        box->setChecked(tick);
        // apply() reports a change only when the value moved: "off, ticked" goes 0 to 1 and
        // returns true, while "on, left on" stays 1 and returns false.
        QCOMPARE(dialog.apply(*settings), stored != written);
        QCOMPARE(settings->proposeFraming, written);
    }

    void fieldsAreCheckedAsTyped_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // problem indexes the list from problems(): 0 label, 1 package name, 2 version code, 3
        // version name, the same order as the label names in the test body.
        QTest::addColumn<int>("problem"); // which field complains, -1 none
        QTest::newRow("label fine") << "edtLabel"
                                    << "Été à Paris \"2\"" << -1;
        QTest::newRow("label empty") << "edtLabel"
                                     << "" << 0;
        QTest::newRow("label blanks") << "edtLabel"
                                      << "   " << 0;
        QTest::newRow("label line break") << "edtLabel"
                                          << "Two\nlines" << 0;
        // One character over Publish::kLongestLabel is refused, so the dialog uses the build's own
        // limit.
        QTest::newRow("label too long") << "edtLabel" << QString(Publish::kLongestLabel + 1, QLatin1Char('x')) << 0;
        QTest::newRow("package fine") << "edtPackageName"
                                      << "org.example.my_wall2" << -1;
        QTest::newRow("package one part") << "edtPackageName"
                                          << "wallpaper" << 1;
        QTest::newRow("package digit first") << "edtPackageName"
                                             << "com.example.9lives" << 1;
        QTest::newRow("package empty part") << "edtPackageName"
                                            << "com..example" << 1;
        QTest::newRow("package dash") << "edtPackageName"
                                      << "com.my-wall" << 1;
        QTest::newRow("package blank") << "edtPackageName"
                                       << "com.my wall" << 1;
        QTest::newRow("code lowest") << "edtVersionCode"
                                     << "1" << -1;
        QTest::newRow("code highest") << "edtVersionCode"
                                      << "2100000000" << -1;
        QTest::newRow("code zero") << "edtVersionCode"
                                   << "0" << 2;
        QTest::newRow("code negative") << "edtVersionCode"
                                       << "-4" << 2;
        // The accepted codes end at 2100000000; one more is already a problem.
        QTest::newRow("code above range") << "edtVersionCode"
                                          << "2100000001" << 2;
        // A number that does not fit in 32 bits is reported as a code problem rather than being
        // wrapped into range.
        QTest::newRow("code beyond 32 bits") << "edtVersionCode"
                                             << "99999999999" << 2;
        QTest::newRow("code not a number") << "edtVersionCode"
                                           << "1.5" << 2;
        QTest::newRow("code empty") << "edtVersionCode"
                                    << "" << 2;
        QTest::newRow("name fine") << "edtVersionName"
                                   << "2.0-beta" << -1;
        QTest::newRow("name empty") << "edtVersionName"
                                    << "" << 3;
        QTest::newRow("name tab") << "edtVersionName"
                                  << "1\t2" << 3;
    }
    void fieldsAreCheckedAsTyped()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, problem);
        std::unique_ptr<WallpaperIdentity> settings(makeSettings(m_dir.path()));
        WallpaperDetailsDialog dialog(*settings);
        // The dialog must be shown, since a child label's isVisible() stays false while its window
        // is hidden.
        dialog.show();
        // The helper takes a const char *, hence the Latin-1 conversion of the field name.
        edit(&dialog, field.toLatin1().constData())->setText(text);
        const QStringList problems = dialog.problems();
        // Every entry of problems() is checked, so all fields other than the one at index problem
        // must report an empty string.
        for (int i = 0; i < problems.size(); ++i)
            QCOMPARE(problems.at(i).isEmpty(), i != problem);
        QPushButton *ok = dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        // OK is enabled exactly when no field has a problem.
        QCOMPARE(ok->isEnabled(), problem < 0);
        // The problem is shown under its field.
        const char *labels[] = { "lblLabelProblem", "lblPackageProblem", "lblVersionCodeProblem",
            "lblVersionNameProblem" };
        if (problem >= 0) {
            // The label under the failing field shows the same text that problems() returns for
            // it.
            auto *label = dialog.findChild<QLabel *>(QLatin1String(labels[problem]));
            QVERIFY(label->isVisible());
            QCOMPARE(label->text(), problems.at(problem));
        }
    }

    // A problem appearing under a field keeps the fields below in place:
    // its line is there before it.
    void fieldsStayInPlaceAsProblemsShow_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // below names the widget laid out just under field; under the version name that is the OK
        // button.
        QTest::addColumn<QString>("below");
        QTest::newRow("label") << "edtLabel"
                               << ""
                               << "edtPackageName";
        QTest::newRow("package name") << "edtPackageName"
                                      << ""
                                      << "edtVersionCode";
        QTest::newRow("version name") << "edtVersionName"
                                      << ""
                                      << "btnOK";
        QTest::newRow("version code") << "edtVersionCode"
                                      << "x"
                                      << "edtVersionName";
    }
    void fieldsStayInPlaceAsProblemsShow()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, below);
        std::unique_ptr<WallpaperIdentity> settings(makeSettings(m_dir.path()));
        WallpaperDetailsDialog dialog(*settings);
        dialog.show();
        // The window must be exposed so the layout has placed the widgets before the first
        // position is taken.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *next = dialog.findChild<QWidget *>(below);
        QVERIFY(next);
        const QPoint before = next->mapTo(&dialog, QPoint(0, 0));
        // The original text is kept so the field can be made valid again, and the second half can
        // check that the problem's line disappearing does not move the widgets either.
        const QString kept = edit(&dialog, field.toLatin1().constData())->text();
        edit(&dialog, field.toLatin1().constData())->setText(text);
        // Confirms the text really raises a problem; otherwise the position check would pass
        // without testing anything.
        QVERIFY(!dialog.problems().join(QString()).isEmpty());
        // Lets pending layout requests run before the position is measured again.
        QCoreApplication::processEvents();
        QCOMPARE(next->mapTo(&dialog, QPoint(0, 0)), before);
        edit(&dialog, field.toLatin1().constData())->setText(kept);
        QVERIFY(dialog.problems().join(QString()).isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(next->mapTo(&dialog, QPoint(0, 0)), before);
    }

    // What the dialog asks to change, Android itself takes: the build goes
    // on with it and says what is unusual about it.
    void buildNotesWhatTheDialogRefuses_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // note is the exact line the build is expected to emit for the row.
        QTest::addColumn<QString>("note");
        QTest::newRow("label") << "Two\nlines" << 1 << "1.0" << msg(MessageId::LabelUnusual, { "Two\nlines" });
        QTest::newRow("empty label") << "" << 1 << "1.0" << msg(MessageId::LabelUnusual, { "" });
        QTest::newRow("code") << "Fine" << 0 << "1.0"
                              << msg(MessageId::VersionCodeUnusual,
                                     { 0, Publish::kLowestVersionCode, Publish::kHighestVersionCode });
        QTest::newRow("name") << "Fine" << 1 << "" << msg(MessageId::VersionNameUnusual, { "" });
        // Android reads the code as unsigned: -5 is above every code of 0 or more.
        QTest::newRow("negative code") << "Fine" << -5 << "1.0"
                                       << msg(MessageId::VersionCodeNegative,
                                              { -5, "4294967291", -5, Publish::kLowestVersionCode,
                                                  Publish::kHighestVersionCode });
        // INT_MIN read as unsigned is 2^31 = 2147483648, the smallest negative code giving the
        // largest reading.
        QTest::newRow("lowest code") << "Fine" << int(INT_MIN) << "1.0"
                                     << msg(MessageId::VersionCodeNegative,
                                            { int(INT_MIN), "2147483648", int(INT_MIN), Publish::kLowestVersionCode,
                                                Publish::kHighestVersionCode });
    }
    // Sets the publish info directly, without the dialog, runs publishApplication in an empty
    // program folder, and expects exactly one note line followed by the TemplateClassFileInvalid
    // error.
    void buildNotesWhatTheDialogRefuses()
    {
        QFETCH(QString, label);
        QFETCH(int, code);
        QFETCH(QString, name);
        QFETCH(QString, note);
        // A program folder without a template: the build ends right after its notes.
        QTemporaryDir program;
        QStringList lines;
        // Each line the build reports is appended to lines.
        PhotoPublish publish(program.path(), ImageInfoList(), [&lines](const QString &line) { lines << line; });
        publish.publishInfo().setAppName(label);
        publish.publishInfo().setPackagePrefix(QStringLiteral("com.lumra.wallpaper"));
        publish.publishInfo().setPackageName(QStringLiteral("Fine"));
        publish.publishInfo().setVersionCode(code);
        publish.publishInfo().setVersionName(name);
        QString error;
        // The error is caught so the notes written before the failure can still be compared.
        try {
            publish.publishApplication(0, QString());
        } catch (const QuilloraError &failure) {
            error = failure.message();
        }
        QCOMPARE(lines, QStringList{ note });
        QCOMPARE(error, msg(MessageId::TemplateClassFileInvalid));
    }

    // The choices stand in the order the phone's settings screen lists
    // them, named in words, and each one chosen is the value the phone reads.
    void phoneSettingsAreChosenAsThePhoneOffersThem_data()
    {
        // interval is the stored number, given in seconds in the timed rows, with -1 for each
        // screen-on and 0 for double tap; dim is a percentage.
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("intervalText");
        QTest::addColumn<int>("dim");
        QTest::addColumn<QString>("dimText");
        QTest::newRow("first choices") << 10 << "Every 10 seconds" << 0 << "Not at all";
        QTest::newRow("an hour, a fifth darker") << 3600 << "Every hour" << 20 << "By 20%";
        QTest::newRow("longest timed, darkest") << 86400 << "Every 24 hours" << 60 << "By 60%";
        QTest::newRow("screen turned on") << -1 << "Each time the screen is turned on" << 40 << "By 40%";
        QTest::newRow("double tap") << 0 << "Only on double tap" << 0 << "Not at all";
    }
    void phoneSettingsAreChosenAsThePhoneOffersThem()
    {
        QFETCH(int, interval);
        QFETCH(QString, intervalText);
        QFETCH(int, dim);
        QFETCH(QString, dimText);
        std::unique_ptr<WallpaperIdentity> settings(makeSettings(m_dir.path()));
        // A copy of the untouched identity serves both the first dialog and the final comparisons.
        const WallpaperIdentity before = *settings;
        {
            // Shown as stored.
            WallpaperIdentity stored = before;
            stored.phone.setValue("interval", interval);
            stored.phone.setValue("dim", dim);
            stored.phone.setValue("shuffle", 1);
            stored.phone.setValue("fade", 0);
            WallpaperDetailsDialog dialog(stored);
            QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cmbInterval"))->currentText(), intervalText);
            QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cmbDim"))->currentText(), dimText);
            QCOMPARE(
                dialog.findChild<QComboBox *>(QStringLiteral("cmbOrder"))->currentText(), QStringLiteral("Shuffled"));
            QVERIFY(!dialog.findChild<QCheckBox *>(QStringLiteral("chkFade"))->isChecked());
            // pan is never set on stored, so its ticked box comes from the identity's default.
            QVERIFY(dialog.findChild<QCheckBox *>(QStringLiteral("chkPan"))->isChecked());
            // Nothing was touched in this dialog, so apply() must report no change.
            QVERIFY(!dialog.apply(stored));
        }
        // Chosen by name, applied as the phone's values; the rest stays.
        WallpaperDetailsDialog dialog(*settings);
        auto *intervals = dialog.findChild<QComboBox *>(QStringLiteral("cmbInterval"));
        // The interval combo holds exactly one entry per choice in the built-in interval row.
        QCOMPARE(intervals->count(), findPhoneSetting(builtInPhoneSettings(), "interval")->choices.size());
        // findText returns -1 for an unknown name, which would clear the selection and make the
        // value checks below fail.
        intervals->setCurrentIndex(intervals->findText(intervalText));
        auto *dims = dialog.findChild<QComboBox *>(QStringLiteral("cmbDim"));
        dims->setCurrentIndex(dims->findText(dimText));
        dialog.findChild<QCheckBox *>(QStringLiteral("chkPan"))->setChecked(false);
        QVERIFY(dialog.apply(*settings)); // panning went off, at least
        // What is written back is the phone's own number, not the combo index.
        QCOMPARE(settings->phone.value("interval"), interval);
        QCOMPARE(settings->phone.value("dim"), dim);
        QCOMPARE(settings->phone.value("pan"), 0);
        QCOMPARE(settings->phone.value("fade"), before.phone.value("fade"));
        QCOMPARE(settings->phone.value("shuffle"), before.phone.value("shuffle"));
        QCOMPARE(settings->label, before.label);
    }

    // A setting is one row of the table: the dialog offers it, the project
    // file keeps it, and the build puts it on the document element of the
    // APK's photo list, where the phone reads it.
    void aNewPhoneSettingTravelsFromTheDialogToThePhotoList()
    {
        // The added row gives the setting the name clock, a number type, default 0, three choices
        // with values 0, 5 and 9, and the object names cmbClock and lblClock that the test looks
        // up.
        PhoneSettingTable table = builtInPhoneSettings();
        table.append({ QStringLiteral("clock"), PhoneSettingType::Number, 0,
            { { 0, QStringLiteral("clock_off"), QStringLiteral("None") },
                { 5, QStringLiteral("clock_small"), QStringLiteral("Small") },
                { 9, QStringLiteral("clock_large"), QStringLiteral("Large") } },
            QStringLiteral("cmbClock"), QStringLiteral("lblClock"), QStringLiteral("settings_clock"),
            QStringLiteral("Clock"), 401 });

        std::unique_ptr<WallpaperIdentity> identity(makeSettings(m_dir.path()));
        // dim is set beforehand so the test can show that an existing setting survives the clock
        // change; it appears as 40 in the photo list.
        identity->phone.setValue(QStringLiteral("dim"), 40);
        {
            // The table is passed to the dialog, which builds a combo box and label for the extra
            // row.
            WallpaperDetailsDialog dialog(*identity, nullptr, table);
            auto *clocks = dialog.findChild<QComboBox *>(QStringLiteral("cmbClock"));
            QVERIFY(clocks);
            // No language file names its choices yet: they keep their count.
            QCOMPARE(clocks->count(), 3);
            // The default of 0 selects the first choice.
            QCOMPARE(clocks->currentIndex(), 0);
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblClock")));
            // Index 2 is the Large choice, whose value is 9.
            clocks->setCurrentIndex(2);
            QVERIFY(dialog.apply(*identity));
        }
        // table.last() is the clock row, so 9 is the value of the chosen Large entry.
        QCOMPARE(identity->phone.value(table.last()), 9);
        QCOMPARE(identity->phone.value(QStringLiteral("dim")), 40);

        const QString project = m_dir.filePath(QStringLiteral("clock/project.xml"));
        // The project's folder must exist before the file is written into it.
        QVERIFY(QDir().mkpath(QFileInfo(project).absolutePath()));
        const QString photo = m_dir.filePath(QStringLiteral("clock/a.png"));
        // One saved 40 by 30 picture gives the project and the photo list a photo to list.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(photo));
        ImageInfoList photos;
        photos.addImage(photo);
        writeProjectFile(project, *identity, photos, table);
        // The project file keeps the value 9 in a phoneClock element.
        QVERIFY(readFile(project).contains("<phoneClock><![CDATA[9]]></phoneClock>"));

        WallpaperIdentity read;
        QStringList corrected;
        // Read with the same table; any correction made while reading would be listed in
        // corrected, and QVERIFY2 prints them if so.
        const ImageInfoList readPhotos = readProjectFile(project, read, nullptr, &corrected, table);
        QVERIFY2(corrected.isEmpty(), qPrintable(corrected.join(QLatin1Char('\n'))));
        QCOMPARE(read.phone.value(table.last()), 9);

        // The trailing slash matters because the path is joined to assets/images.xml by plain
        // concatenation further down.
        const QString work = m_dir.filePath(QStringLiteral("clock/work/"));
        PhotoListPublish publish(readPhotos, read, table);
        publish.writePhotos(work);
        QDomDocument list;
        QVERIFY(list.setContent(readFile(work + QStringLiteral("assets/images.xml"))));
        const QDomElement root = list.documentElement();
        // The built-in rows at their defaults, plus dim 40 and clock 9.
        const QList<QPair<QString, QString>> expected{ { "interval", "10" }, { "shuffle", "0" }, { "fade", "1" },
            { "pan", "1" }, { "dim", "40" }, { "clock", "9" } };
        // The count check makes sure the root carries no attribute beyond these six.
        QCOMPARE(root.attributes().count(), expected.size());
        for (const auto &[name, value] : expected)
            QCOMPARE(root.attribute(name), value);
    }

    // A new wallpaper enables the details action. Accepted edits reach the identity, caption, save
    // action and identity button, and a rejected dialog changes nothing.
    void appliedDetailsReachTheWindow()
    {
        const auto context =
            makeTestContext(QStringLiteral(QUILLORA_PROGRAM_DIR), m_dir.filePath(QStringLiteral("window/UserConfig")));
        // Created with new and no parent, so it is deleted by hand at the end.
        auto *window = new MainWindow(*context);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *details = window->findChild<QAction *>(QStringLiteral("actWallpaperDetails"));
        QVERIFY(!details->isEnabled()); // nothing to describe yet
        // The handler is registered before the action is triggered so it is in place when the name
        // dialog opens; it types the name and accepts.
        whenDialogOpens([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edtString"))->setText(QStringLiteral("Beach"));
            qobject_cast<QDialog *>(dialog)->accept();
        });
        window->findChild<QAction *>(QStringLiteral("actNewWallpaper"))->trigger();
        QVERIFY(details->isEnabled());

        whenDialogOpens([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edtLabel"))->setText(QStringLiteral("Sea"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edtPackageName"))->setText(QStringLiteral("org.sea.waves"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edtVersionCode"))->setText(QStringLiteral("12"));
            dialog->findChild<QLineEdit *>(QStringLiteral("edtVersionName"))->setText(QStringLiteral("1.2"));
            qobject_cast<QDialog *>(dialog)->accept();
        });
        details->trigger();
        QCOMPARE(window->wallpaper()->identity().label, QStringLiteral("Sea"));
        // The dotted name is split at its last dot: org.sea.waves gives prefix org.sea and name
        // waves.
        QCOMPARE(window->wallpaper()->identity().packagePrefix, QStringLiteral("org.sea"));
        QCOMPARE(window->wallpaper()->identity().packageName, QStringLiteral("waves"));
        QCOMPARE(window->wallpaper()->identity().versionCode, 12);
        QCOMPARE(window->wallpaper()->identity().versionName, QStringLiteral("1.2"));
        // windowTitle() returns the "[*]" placeholder as well, so it is removed before comparing
        // with the caption message.
        QCOMPARE(window->windowTitle().remove(QStringLiteral("[*]")),
            msg(MessageId::MainWindowCaption, { QStringLiteral("Sea") }));
        QVERIFY(window->findChild<QAction *>(QStringLiteral("actSaveProject"))->isEnabled());
        QCOMPARE(window->findChild<QToolButton *>(QStringLiteral("btnIdentity"))->text(),
            msg(MessageId::IdentityStatus, { QStringLiteral("org.sea.waves"), QStringLiteral("1.2"), 12 }));

        // Cancel changes nothing.
        whenDialogOpens([](QWidget *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("edtLabel"))->setText(QStringLiteral("Lost"));
            qobject_cast<QDialog *>(dialog)->reject();
        });
        details->trigger();
        QCOMPARE(window->wallpaper()->identity().label, QStringLiteral("Sea"));

        // The wallpaper's modified flag is cleared before the window is deleted.
        window->wallpaper()->setModified(false);
        delete window;
    }
};

// The class is defined in a .cpp file and declares Q_OBJECT, so its moc output is included right
// after the registration.
QUILLORA_TEST_CLASS(TestWallpaperDetails)
#include "tst_wallpaperdetails.moc"
