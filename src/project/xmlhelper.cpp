#include "project/xmlhelper.h"

#include "util/error.h"
#include "util/fileerror.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

TXmlHelper *CurrentXmlHelper = nullptr;

namespace {

void requireNode(const QDomNode &node)
{
    if (node.isNull())
        throw QuilloraError(QStringLiteral("The XML node is absent."));
}

} // namespace

void WriteFileSafely(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !CommitSaveFile(file)) {
        throw QuilloraError(QStringLiteral("The file \"%1\" could not be written: %2")
                                .arg(QDir::toNativeSeparators(path), WriteFailureReason(file)));
    }
}

TXmlHelper::TXmlHelper(const QString &filePath, TXmlOpenMode mode) : fFilePath(filePath), fMode(mode)
{
    if (mode == xhm_write_file) {
        fXmlDoc.appendChild(fXmlDoc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
        return;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw QuilloraError(QStringLiteral("The file \"%1\" could not be opened: %2")
                                .arg(QDir::toNativeSeparators(filePath), file.errorString()));
    }
    QString error;
    int line = 0;
    int column = 0;
    if (!fXmlDoc.setContent(&file, &error, &line, &column)) {
        throw QuilloraError(QStringLiteral("The file \"%1\" is not well-formed XML: %2 (line %3, column %4).")
                                .arg(QDir::toNativeSeparators(filePath), error)
                                .arg(line)
                                .arg(column));
    }
    fXmlRoot = fXmlDoc.documentElement();
}

void TXmlHelper::Release()
{
    if (fMode == xhm_write_file)
        SaveToFile(fFilePath);
}

void TXmlHelper::SaveToFile(const QString &filePath) const
{
    WriteFileSafely(filePath, fXmlDoc.toByteArray(m_indent));
}

QDomElement TXmlHelper::CreateRoot(const QString &rootKey)
{
    QDomElement root = fXmlDoc.createElement(rootKey);
    const QDomElement old = fXmlDoc.documentElement();
    if (old.isNull())
        fXmlDoc.appendChild(root);
    else
        fXmlDoc.replaceChild(root, old);
    fXmlRoot = root;
    return root;
}

QDomElement TXmlHelper::AddEmptyNodeToRoot(const QString &nodeKey)
{
    return AddEmptyNode(fXmlRoot, nodeKey);
}

void TXmlHelper::AddNodeWithValueToRoot(const QString &nodeKey, const QString &value)
{
    AddNodeWithValue(fXmlRoot, nodeKey, value);
}

QDomElement TXmlHelper::AddEmptyNode(QDomElement node, const QString &nodeKey)
{
    requireNode(node);
    return node.appendChild(fXmlDoc.createElement(nodeKey)).toElement();
}

void TXmlHelper::AddNodeWithValue(QDomElement node, const QString &nodeKey, const QString &value)
{
    QDomElement child = AddEmptyNode(node, nodeKey);
    child.appendChild(fXmlDoc.createCDATASection(StripCDataMarkers(value)));
}

void TXmlHelper::AddValue(QDomElement node, const QString &value)
{
    requireNode(node);
    node.appendChild(fXmlDoc.createCDATASection(value));
}

QString TXmlHelper::getValue(const QDomNode &node)
{
    requireNode(node);
    const QDomNode first = node.firstChild();
    if (first.isNull())
        return QString();
    if (first.isCDATASection() || first.isText() || first.isCharacterData())
        return first.nodeValue();
    if (first.isElement())
        return first.toElement().text();
    return QString();
}

int TXmlHelper::ChildCount(const QDomNode &node, const QString &nodeName)
{
    requireNode(node);
    int count = 0;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == nodeName)
            ++count;
    }
    return count;
}

QDomElement TXmlHelper::getChild(const QDomNode &node, const QString &nodeName, int index)
{
    requireNode(node);
    if (index < 0)
        return {};
    int seen = 0;
    for (QDomElement child = node.firstChildElement(nodeName); !child.isNull();
         child = child.nextSiblingElement(nodeName)) {
        if (seen++ == index)
            return child;
    }
    return {};
}

QDomElement TXmlHelper::getChildOfRoot(const QString &nodeName, int index) const
{
    return getChild(fXmlRoot, nodeName, index);
}

QString TXmlHelper::getValueOfChild(const QDomNode &node, const QString &nodeName)
{
    requireNode(node);
    const QDomElement child = node.firstChildElement(nodeName);
    return child.isNull() ? QString() : getValue(child);
}

QString TXmlHelper::StripCDataMarkers(QString value)
{
    // Removing one marker can join its neighbours into a new one ("]]]]>>"),
    // so repeat until none is left.
    for (qsizetype before = -1; before != value.size();) {
        before = value.size();
        value.remove(QLatin1String("<![CDATA["), Qt::CaseInsensitive);
        value.remove(QLatin1String("]]>"), Qt::CaseInsensitive);
    }
    return value;
}
