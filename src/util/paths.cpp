/*
 * Splits path text at either folder separator or a leading drive colon, but every separator it
 * adds is "/". Each user folder comes from Qt's standard locations, with a fallback under the home
 * folder when the location is empty or relative. Folder trees are deleted through open folder
 * descriptors, so no link is followed, and copied through Qt's file calls. The list of readable
 * image extensions is built once per process from Qt's image readers and the MIME database, and
 * isImageFile checks names against it. The rest are small text and number conversions.
 */
#include "util/paths.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QtPlugin>

#include <cerrno>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// The HEIF reader (HEIC and AVIF photos) is built in: every program that
// asks which photos it reads gets it with this file.
Q_IMPORT_PLUGIN(HeifPlugin)

namespace {

// The only separator this file adds (addTrailingBackslash, parentAndFileName); both "/" and "\"
// are still read.
const QChar kNativeSeparator = QLatin1Char('/');

// Position of the last folder separator or drive colon, -1 when none.
int lastSeparatorIndex(const QString &path)
{
    // Scanning from the end, the first separator met is the last one: in "C:\a\b.jpg" it stops at
    // index 4, so the folder part is "C:\a\" and the name "b.jpg"; "C:b.jpg" stops at the colon,
    // index 1.
    for (int i = path.size() - 1; i >= 0; --i) {
        if (isPathSeparator(path.at(i)))
            return i;
        // "C:name" names a file on drive C:, but a colon anywhere else is an
        // ordinary character of a file name here.
        if (i == 1 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter())
            return i;
    }
    // Callers add 1, so -1 becomes 0: extractFilePath then gives "" and extractFileName the whole
    // path.
    return -1;
}

bool extensionInList(const QString &path, QLatin1String list)
{
    // The extension keeps its dot and is looked for as text in the "|"-joined list, ".png" in
    // ".jpg|.gif|.png|.jpeg"; the empty check is needed because an empty string is contained in
    // every text.
    const QString ext = extractFileExt(path).toLower();
    return !ext.isEmpty() && QString(list).contains(ext);
}

} // namespace

bool isPathSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

QString addTrailingBackslash(const QString &path)
{
    // An empty path stays empty rather than becoming "/", which would turn a following name into a
    // path at the root.
    if (path.isEmpty() || isPathSeparator(path.back()))
        return path;
    return path + kNativeSeparator;
}

QString removeTrailingBackslash(const QString &path)
{
    // Only one separator goes: "a//" gives "a/".
    if (!path.isEmpty() && isPathSeparator(path.back()))
        return path.left(path.size() - 1);
    return path;
}

QString extractFilePath(const QString &path)
{
    return path.left(lastSeparatorIndex(path) + 1);
}

QString extractFileName(const QString &path)
{
    return path.mid(lastSeparatorIndex(path) + 1);
}

QString extractFileExt(const QString &path)
{
    const QString name = extractFileName(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot is searched in the name alone, so "v2.0/readme" has no extension; a name starting
    // with its only dot, ".hidden", is all extension.
    return dot < 0 ? QString() : name.mid(dot);
}

QString fileNameWithoutExt(const QString &path)
{
    const QString name = extractFileName(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Mirrors extractFileExt: ".hidden" gives an empty name.
    return dot < 0 ? name : name.left(dot);
}

QString parentAndFileName(const QString &path)
{
    // "x/summer/a.jpg": the folder part "x/summer/" loses its separator, and its own name "summer"
    // is joined to "a.jpg" as "summer/a.jpg".
    const QString parent = extractFileName(removeTrailingBackslash(extractFilePath(path)));
    return parent + kNativeSeparator + extractFileName(path);
}

QString removeInvalidFileNameChars(const QString &text)
{
    // Checked character by character; control characters and spaces are kept, and text made only
    // of these characters comes back empty.
    static const QString invalid = QStringLiteral("/\\:*?\"<>|");
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (!invalid.contains(c))
            result += c;
    }
    return result;
}

std::filesystem::path toFileSystemPath(const QString &path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    // encodeName gives the bytes the file system uses for the name, so names outside ASCII reach
    // std::filesystem unchanged.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString installedProgramFolder()
{
    return addTrailingBackslash(QCoreApplication::applicationDirPath());
}

QString getHomeFolder()
{
    const QString home = QDir::homePath();
    // "/" counts as no home, as does a relative HOME; when the account entry has no absolute
    // folder either, Qt's answer is returned as it is, possibly empty.
    if (!home.isEmpty() && QDir::isAbsolutePath(home) && home != QLatin1String("/"))
        return home;
    // HOME unset or relative: the account's own entry says where home is.
    if (const passwd *account = ::getpwuid(::geteuid()); account && account->pw_dir && account->pw_dir[0] == '/')
        return QFile::decodeName(account->pw_dir);
    return home;
}

QString getUserFolder(QStandardPaths::StandardLocation type, const QString &underHome)
{
    QString folder = QStandardPaths::writableLocation(type);
    // A relative XDG_* path is invalid and ignored, as the XDG rules say:
    // taken as it is, it would name a folder wherever the program was
    // started, or at the root.
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        folder = getHomeFolder() + underHome;
    // cleanPath folds "//" and "a/../" so two spellings of one folder compare equal.
    return removeTrailingBackslash(QDir::cleanPath(folder));
}

QString getUserDataFolder()
{
    return addTrailingBackslash(getUserFolder(QStandardPaths::DocumentsLocation, QStringLiteral("/Documents")))
        + QStringLiteral("lumra/Quillora/");
}

QString getUserConfigFolder()
{
    // The generic configuration folder: the same for every program name.
    return addTrailingBackslash(getUserFolder(QStandardPaths::GenericConfigLocation, QStringLiteral("/.config")))
        + QStringLiteral("lumra/Quillora/");
}

QString getCacheBaseFolder()
{
    // The generic cache folder, not the application's: the program and
    // quillora-build share one scratch folder whatever their names.
    return getUserFolder(QStandardPaths::GenericCacheLocation, QStringLiteral("/.cache"));
}

QString getScratchFolder()
{
    return addTrailingBackslash(getCacheBaseFolder()) + QStringLiteral("lumra/Quillora/scratch/");
}

QString getDataBaseFolder()
{
    // The generic data folder: the program and quillora-build share it
    // whatever their names.
    return getUserFolder(QStandardPaths::GenericDataLocation, QStringLiteral("/.local/share"));
}

QString getPrivateDataFolder()
{
    return addTrailingBackslash(getDataBaseFolder()) + QStringLiteral("lumra/Quillora/");
}

QString makeUniqueFileName(const QString &path, const QString &pattern)
{
    // The folder part is cut and re-joined, so "a\b.jpg" is tried as "a/b (1).jpg" with pattern "
    // (%d)"; a bare name has no folder part and stays bare. Every "%d" in pattern gets the number.
    const QString stem =
        addTrailingBackslash(removeTrailingBackslash(extractFilePath(path))) + fileNameWithoutExt(path);
    const QString ext = extractFileExt(path);
    QString candidate = path;
    // Only a file counts as taken: a folder of the candidate's name does not stop the loop.
    for (int n = 1; QFileInfo(candidate).isFile(); ++n) {
        QString numbered = pattern;
        numbered.replace(QLatin1String("%d"), QString::number(n));
        candidate = stem + numbered + ext;
    }
    return candidate;
}

namespace {

// Empties the folder open as dirFd (which it closes), entry by entry, never
// following a link: a subfolder is opened with O_NOFOLLOW relative to its
// parent, so a folder swapped for a link meanwhile is not entered.
bool emptyFolder(int dirFd)
{
    // On success the DIR owns dirFd and closedir closes it; on failure it is closed here, so the
    // descriptor is closed on every path.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return false;
    }
    bool ok = true;
    while (ok) {
        // readdir returns null both at the end and on error; errno, cleared first, tells them
        // apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            ok = errno == 0;
            break;
        }
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat info;
        // AT_SYMLINK_NOFOLLOW describes a link itself, so a link to a folder is never S_ISDIR and
        // goes to the unlink branch.
        if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        if (S_ISDIR(info.st_mode)) {
            // Opened relative to its parent with O_NOFOLLOW and O_DIRECTORY, so a link or file put
            // in its place fails the open; the subfolder is emptied before its removal because
            // AT_REMOVEDIR refuses a folder with entries. The recursive call closes child.
            const int child = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ok = child >= 0 && emptyFolder(child) && ::unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
        } else {
            ok = ::unlinkat(dirFd, name, 0) == 0;
        }
    }
    ::closedir(dir);
    return ok;
}

} // namespace

bool deleteEntryAt(int parentFd, const QByteArray &name)
{
    struct stat info;
    // An empty name is refused before any call on parentFd.
    if (name.isEmpty() || ::fstatat(parentFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (!S_ISDIR(info.st_mode))
        return ::unlinkat(parentFd, name.constData(), 0) == 0;
    const int dirFd = ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return dirFd >= 0 && emptyFolder(dirFd) && ::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) == 0;
}

bool deleteFolderTree(const QString &folder)
{
    // Without the trailing separator, lstat describes the entry itself; "link/" would resolve
    // through the link.
    const QByteArray base = QFile::encodeName(removeTrailingBackslash(folder));
    struct stat info;
    if (base.isEmpty() || ::lstat(base.constData(), &info) != 0)
        return false;
    // A link in the folder's place is removed as a link: what it points to
    // is not this folder's to delete.
    if (!S_ISDIR(info.st_mode))
        return S_ISLNK(info.st_mode) && ::unlink(base.constData()) == 0;
    // O_NOFOLLOW catches a folder swapped for a link between the lstat and this open.
    const int dirFd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    return dirFd >= 0 && emptyFolder(dirFd) && ::rmdir(base.constData()) == 0;
}

bool copyFolderTree(const QString &source, const QString &dest)
{
    const QString src = addTrailingBackslash(source);
    const QString dst = addTrailingBackslash(dest);
    // The result is not checked: a folder that cannot be made shows as failed file copies below.
    QDir().mkpath(dst);
    const QFileInfoList entries =
        QDir(src).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool ok = true;
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        if (name == QLatin1String(".svn"))
            continue;
        // QFileInfo::isDir follows links, so a link to a folder is copied as a real folder with
        // its contents.
        if (entry.isDir()) {
            // The old subfolder is deleted first so files that the source lacks do not survive in
            // it.
            if (QFileInfo(dst + name).isDir())
                deleteFolderTree(dst + name);
            // A subfolder that fails to copy fails the whole copy: a template
            // with missing resources must not pass as complete.
            ok = copyFolderTree(src + name, dst + name) && ok;
        } else {
            // QFile::copy does not overwrite an existing file, hence the removal.
            if (QFileInfo::exists(dst + name))
                QFile::remove(dst + name);
            // A failed file stops the copy at once, while a failed subfolder lets the remaining
            // entries still be copied.
            if (!QFile::copy(src + name, dst + name))
                return false;
        }
    }
    return ok;
}

QStringList readableImageExtensions()
{
    // Asked once the application's plugins are known: the image readers of
    // the machine, each by its format names and its MIME type's suffixes.
    static const QStringList extensions = [] {
        // A set, because a format name such as "png" and a MIME suffix often name the same
        // extension.
        QSet<QString> found;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            found.insert(QString::fromLatin1(format).toLower());
        const QMimeDatabase types;
        for (const QByteArray &name : QImageReader::supportedMimeTypes()) {
            // A suffix with a dot ("tar.gz") could never match, since isImageFile compares only
            // the text after the last dot.
            for (const QString &suffix : types.mimeTypeForName(QString::fromLatin1(name)).suffixes())
                if (!suffix.contains(QLatin1Char('.')))
                    found.insert(suffix.toLower());
        }
        // Sorted because a QSet's order is unspecified.
        QStringList list(found.begin(), found.end());
        list.sort();
        return list;
    }();
    return extensions;
}

bool isImageFile(const QString &path)
{
    const QString ext = extractFileExt(path).toLower();
    // Longer than 1 so a name ending in a bare "." is no image; mid(1) drops the dot.
    return ext.size() > 1 && readableImageExtensions().contains(ext.mid(1));
}

QString fileVersionKey(const QFileInfo &file)
{
    // Path, modification time in milliseconds since the epoch and size in bytes, joined by "|".
    return file.filePath() + QLatin1Char('|') + QString::number(file.lastModified().toMSecsSinceEpoch())
        + QLatin1Char('|') + QString::number(file.size());
}

bool isAndroidImageFile(const QString &path)
{
    return extensionInList(path, QLatin1String(".jpg|.gif|.png|.jpeg"));
}

void splitText(const QString &text, const QString &delimiter, QStringList &list)
{
    // Empty text adds no piece at all, not one empty piece; "a,,b" split at "," adds "a", "" and
    // "b", and "a," adds "a" and "".
    if (text.isEmpty())
        return;
    if (delimiter.isEmpty()) {
        list.append(text);
        return;
    }
    int from = 0;
    for (int at = text.indexOf(delimiter); at >= 0; at = text.indexOf(delimiter, from)) {
        list.append(text.mid(from, at - from));
        from = at + delimiter.size();
    }
    list.append(text.mid(from));
}

QStringList splitLines(const QString &text)
{
    QString unified = text;
    // Every CR goes, lone ones too; "a\r\nb\n" gives "a", "b" and a last empty line.
    unified.remove(QLatin1Char('\r'));
    QStringList lines;
    splitText(unified, QStringLiteral("\n"), lines);
    return lines;
}

bool isNumberText(const QString &text)
{
    const QString t = text.trimmed();
    // Only the first "-" is checked for its position; any later one is accepted by the loop.
    const int minus = t.indexOf(QLatin1Char('-'));
    if (minus > 0)
        return false;
    int dots = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('.'))
            ++dots;
        else if (!c.isDigit() && c != QLatin1Char('-'))
            return false;
        // QChar::isDigit also accepts digits of other scripts, which toLongLong would not parse.
        if (c.isDigit() && c.unicode() > 127)
            return false;
    }
    // Blank text passes with no dot, and textToFloat then gives 0.
    return dots <= 1;
}

double textToFloat(const QString &text)
{
    if (!isNumberText(text))
        return 0;
    const QString t = text.trimmed();
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        bool ok = false;
        // Too many digits for 64 bits fail the parse and give 0.
        const qint64 value = t.toLongLong(&ok);
        return ok ? double(value) : 0;
    }
    bool ok = false;
    qint64 whole = t.left(dot).toLongLong(&ok);
    if (!ok)
        whole = 0;
    // The sign is dropped here and applied at the end, else "-0.5" would lose it, since its whole
    // part -0 is 0; "-.5" has no whole number, so whole is 0 and the result is -0.5.
    whole = qAbs(whole);
    // At most nine fraction digits, cut, not rounded. "-3.25": 3, plus 25 / 100, gives 3.25, then
    // -3.25.
    const QString fraction = t.mid(dot + 1, 9);
    double value = double(whole);
    if (!fraction.isEmpty()) {
        const qint64 f = fraction.toLongLong(&ok);
        if (ok) {
            double scale = 1;
            for (int i = 0; i < fraction.size(); ++i)
                scale *= 10;
            value += double(f) / scale;
        }
    }
    return t.contains(QLatin1Char('-')) ? -value : value;
}

QString floatToFixedText(int width, int decimals, double value)
{
    // General format with up to 15 significant digits; exponent form for
    // very small or very large numbers, which then count as "0.00".
    QString text;
    if (value == 0) {
        text = QStringLiteral("0");
    } else {
        // The exponent of the scientific form tells how many decimals keep 15 significant digits:
        // 1234.5 has exponent 3, so 11 decimals.
        const QString scientific = QString::number(value, 'e', 14);
        const int exponent = scientific.mid(scientific.indexOf(QLatin1Char('e')) + 1).toInt();
        if (exponent < -5 || exponent >= 15) {
            text = QStringLiteral("0.00");
        } else {
            text = QString::number(value, 'f', qMax(0, 14 - exponent));
            if (text.contains(QLatin1Char('.'))) {
                while (text.endsWith(QLatin1Char('0')))
                    text.chop(1);
                if (text.endsWith(QLatin1Char('.')))
                    text.chop(1);
            }
        }
    }
    const int dot = text.indexOf(QLatin1Char('.'));
    if (decimals <= 0) {
        if (dot >= 0)
            text.truncate(dot);
    } else {
        if (dot < 0)
            text += QLatin1Char('.');
        // Padding with zeros then cutting: 3.14159 with 2 decimals becomes "3.14159" + zeros, cut
        // after 2 decimals to "3.14"; width 6 gives "003.14". More than 10 decimals are capped at
        // 10.
        text += QStringLiteral("0000000000");
        text.truncate(text.indexOf(QLatin1Char('.')) + 1 + qMin(decimals, 10));
    }
    while (text.size() < width)
        text.prepend(QLatin1Char('0'));
    return text;
}

QString numberToLetters(qint32 n)
{
    QString letters;
    while (n > 0) {
        // Letters with no zero digit: 28 gives 27 % 26 = 1, "B", then n = 1 gives "A", so "AB".
        letters.prepend(QChar(u'A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letters;
}

QString makeUniqueName()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Day 1 is 1 January of year 1.
    const qint64 dayNumber = now.date().toJulianDay() - QDate(1, 1, 1).toJulianDay() + 1;
    const int msecOfDay = now.time().msecsSinceStartOfDay();
    timespec uptime{};
    clock_gettime(CLOCK_MONOTONIC, &uptime);
    // Uptime in milliseconds, cut below to its low 32 bits.
    const qint64 ticks = qint64(uptime.tv_sec) * 1000 + uptime.tv_nsec / 1000000;
    return numberToLetters(qint32(dayNumber)) + numberToLetters(msecOfDay) + numberToLetters(qint32(quint32(ticks)));
}

void shellOpen(const QString &target)
{
    // Text holding a scheme separator is opened as a URL, anything else as a local file.
    if (target.contains(QLatin1String("://")))
        QDesktopServices::openUrl(QUrl(target));
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

QString getVersionText()
{
    QString text =
        QStringLiteral("%1.%2.%3 ").arg(QUILLORA_VERSION_MAJOR).arg(QUILLORA_VERSION_MINOR).arg(QUILLORA_VERSION_PATCH);
    if (QUILLORA_PRERELEASE)
        text += QStringLiteral("Beta");
    return text;
}
