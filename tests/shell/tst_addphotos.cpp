#include "shell/imagesources.h"
#include "testregistry.h"
#include "util/paths.h"
#include "widgets/dialoghelper.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

// Add photos opens its file dialog on a filter that shows every kind of
// photo the program reads, as a user sees the folder.
class TestAddPhotos : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QStringList shownFiles(QFileDialog *dialog)
    {
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        if (!view)
            return {};
        QStringList names;
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
            names << model->index(row, 0, view->rootIndex()).data().toString();
        names.sort();
        return names;
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char *name : { "a.heic", "b.AVIF", "c.webp", "d.jpg", "e.PNG", "f.gif", "g.HEIF", "notes.txt" }) {
            QFile file(m_dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    void openingFilterShowsEveryKindRead()
    {
        // The kinds of the sample files are among those the program reads
        // here (its image plugins): otherwise the rows below test nothing.
        for (const char *ext : { "heic", "heif", "avif", "webp", "jpg", "png", "gif" })
            QVERIFY2(readableImageExtensions().contains(QLatin1String(ext)), ext);

        QStringList filters;
        QString selected;
        QStringList shown;
        whenDialogOpens([&](QWidget *widget) {
            auto *dialog = qobject_cast<QFileDialog *>(widget);
            if (!dialog) {
                widget->close();
                return;
            }
            filters = dialog->nameFilters();
            selected = dialog->selectedNameFilter();
            // The folder is listed in the background: wait for it, and close
            // the dialog whatever it shows, so a wrong filter fails below (the wait
            // may end without the files: the comparison below says so).
            dialog->setDirectory(m_dir.path());
            (void)QTest::qWaitFor([dialog] { return shownFiles(dialog).size() >= 7; }, 10000);
            shown = shownFiles(dialog);
            dialog->reject();
        });
        ImageFromFile source;
        QVERIFY(source.loadImages(nullptr).isEmpty());

        QVERIFY(!filters.isEmpty());
        QCOMPARE(selected, filters.first());
        QCOMPARE(filters, photoFileFilters());
        for (const QString &ext : readableImageExtensions()) {
            QVERIFY2(selected.contains(QStringLiteral("*.") + ext + QLatin1Char(' ')), qPrintable(ext));
            QVERIFY2(selected.contains(QStringLiteral("*.") + ext.toUpper()), qPrintable(ext));
        }
        QCOMPARE(shown,
            QStringList({ QStringLiteral("a.heic"), QStringLiteral("b.AVIF"), QStringLiteral("c.webp"),
                QStringLiteral("d.jpg"), QStringLiteral("e.PNG"), QStringLiteral("f.gif"), QStringLiteral("g.HEIF") }));
    }
};

QUILLORA_TEST_CLASS(TestAddPhotos)
#include "tst_addphotos.moc"
