#include "project/configutil.h"

#include "project/xmlhelper.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/paths.h"
#include "util/regularfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSaveFile>

#include <cerrno>
#include <unistd.h>

namespace {

// The stored properties: those declared below ConfigUtil, in declaration order.
QList<QMetaProperty> storedProperties(const QObject *object)
{
    QList<QMetaProperty> properties;
    const QMetaObject *meta = object->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        properties.append(meta->property(i));
    return properties;
}

QString valueText(const QMetaProperty &property, const QVariant &value)
{
    switch (property.metaType().id()) {
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::Double:
        return floatToFixedText(3, 2, value.toDouble());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QString:
        return value.toString();
    default:
        return QString();
    }
}

bool isStoredKind(const QMetaProperty &property)
{
    switch (property.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QString:
        return true;
    default:
        return false;
    }
}

void readValue(QObject *object, const QMetaProperty &property, const QString &text)
{
    switch (property.metaType().id()) {
    case QMetaType::Int: {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (ok)
            property.write(object, value);
        break;
    }
    case QMetaType::Double:
        if (isNumberText(text))
            property.write(object, textToFloat(text));
        break;
    case QMetaType::Bool:
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            property.write(object, true);
        else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            property.write(object, false);
        break;
    case QMetaType::QString:
        property.write(object, text);
        break;
    default:
        break;
    }
}

} // namespace

ConfigUtil::ConfigUtil(const QString &path, QObject *parent)
    : QObject(parent), m_filePath(path + QStringLiteral(".xml"))
{
    const QString folder = extractFilePath(m_filePath);
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkpath(folder);
}

void ConfigUtil::loadConfigs()
{
    if (!QFileInfo::exists(m_filePath))
        return;
    XmlHelper helper(m_filePath, XmlReadFile);
    const QDomElement root = helper.rootNode();
    for (const QMetaProperty &property : storedProperties(this)) {
        if (isStoredKind(property))
            readValue(this, property, XmlHelper::getValueOfChild(root, QString::fromLatin1(property.name())));
    }
    helper.release();
}

QString ConfigUtil::loadConfigsKeepingDamaged()
{
    try {
        loadConfigs();
        return QString();
    } catch (const QuilloraError &error) {
        qWarning("%s", error.what());
    }
    // A name of its own: a copy kept aside earlier in the same second (or
    // a file someone put there) is never replaced. The rename itself
    // refuses an existing name, so two copies starting at once cannot meet.
    const QString stem = m_filePath + QStringLiteral(".damaged-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n <= 1000; ++n) {
        const QString aside = n == 1 ? stem : stem + QStringLiteral("-%1").arg(n);
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        if (QFile::rename(m_filePath, aside))
            return aside;
        if (!QFileInfo::exists(m_filePath))
            return QString();
    }
    return QString();
}

QStringList ConfigUtil::saveConfigs()
{
    XmlHelper helper(m_filePath, XmlWriteFile);
    helper.createRoot(QStringLiteral("Configs"));
    QStringList notStored;
    for (const QMetaProperty &property : storedProperties(this)) {
        if (!isStoredKind(property))
            continue;
        const QString name = QString::fromLatin1(property.name());
        const QString text = valueText(property, property.read(this));
        // One value the file cannot hold (a file name with a control
        // character) must not make the whole file unreadable.
        if (!isXmlStorableText(text)) {
            notStored << name;
            continue;
        }
        helper.addNodeWithValueToRoot(name, text);
    }
    helper.release();
    return notStored;
}

bool moveEarlierConfigFile(const QString &from, const QString &to)
{
    const QFileInfo target(to);
    if (target.exists() || target.isSymLink())
        return true;
    // A link or anything but a regular file is not the user's settings:
    // it stays where it is, unread.
    const QFileInfo earlier(from);
    if (earlier.isSymLink() || !earlier.isFile())
        return true;
    if (!QDir().mkpath(target.path()))
        return false;
    const QByteArray source = QFile::encodeName(from);
    const QByteArray dest = QFile::encodeName(to);
    // A second name never replaces a file, and both names are the same
    // file until the old one goes.
    if (::link(source.constData(), dest.constData()) == 0) {
        ::unlink(source.constData());
        return true;
    }
    if (errno == EEXIST)
        return true;
    QFile in;
    if (!openRegularFile(in, from))
        return false;
    const QByteArray content = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    in.close();
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size() || !commitSaveFile(out))
        return false;
    QFile::remove(from);
    return true;
}
