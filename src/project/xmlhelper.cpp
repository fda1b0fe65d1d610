#include "project/xmlhelper.h"

#include "lang/messageids.h"
#include "lang/messagetable.h"
#include "util/error.h"
#include "util/fileerror.h"
#include "util/regularfile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <cstring>

namespace {

void requireNode(const QDomNode &node)
{
    if (node.isNull())
        throw QuilloraError(msg(MessageId::XmlNodeAbsent));
}

// The program's files nest three levels deep and hold a node or two per
// photo; a document far beyond that is refused before a DOM is built,
// whose memory and time grow with every node and level.
constexpr int kMaxDepth = 64;
constexpr qint64 kMaxNodes = 1000000;

// The program's files hold no attributes at all. A parser checks each
// attribute against the others of its element, so thousands on one element
// cost it the square of their count: they are counted, and bounded, by a
// scan that costs one look at each character, before any parser runs.
constexpr int kMaxElementAttributes = 256;
constexpr qint64 kMaxAttributes = 100000;

template <typename Char> qsizetype findText(const Char *text, qsizetype size, qsizetype from, const char *what)
{
    const qsizetype length = qsizetype(std::strlen(what));
    for (qsizetype i = from; i + length <= size; ++i) {
        qsizetype k = 0;
        while (k < length && text[i + k] == Char(what[k]))
            ++k;
        if (k == length)
            return i;
    }
    return -1;
}

template <typename Char> bool startsAt(const Char *text, qsizetype size, qsizetype at, const char *what)
{
    const qsizetype length = qsizetype(std::strlen(what));
    if (at + length > size)
        return false;
    for (qsizetype k = 0; k < length; ++k) {
        if (text[at + k] != Char(what[k]))
            return false;
    }
    return true;
}

// Markup the parser reports on with its line and column (an unclosed tag,
// say) is left to it: the scan only stops early.
template <typename Char> QString attributeProblem(const Char *text, qsizetype size)
{
    qint64 total = 0;
    qsizetype i = 0;
    const auto skipPast = [&](qsizetype from, const char *end) {
        const qsizetype at = findText(text, size, from, end);
        return at < 0 ? size : at + qsizetype(std::strlen(end));
    };
    while (i < size) {
        if (text[i] != Char('<')) {
            ++i;
            continue;
        }
        if (startsAt(text, size, i, "<!--")) {
            i = skipPast(i + 4, "-->");
        } else if (startsAt(text, size, i, "<![CDATA[")) {
            i = skipPast(i + 9, "]]>");
        } else if (startsAt(text, size, i, "<?")) {
            i = skipPast(i + 2, "?>");
        } else if (startsAt(text, size, i, "<!")) {
            // A document type: its declarations may add attributes to
            // elements, which no file of the program does.
            qsizetype k = i + 2;
            int depth = 0;
            Char quote = 0;
            for (; k < size; ++k) {
                const Char c = text[k];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == Char('"') || c == Char('\'')) {
                    quote = c;
                } else if (c == Char('[')) {
                    ++depth;
                } else if (c == Char(']')) {
                    --depth;
                } else if (c == Char('<') && startsAt(text, size, k, "<!ATTLIST")) {
                    return msg(MessageId::ReasonDeclaresAttributes);
                } else if (c == Char('>') && depth <= 0) {
                    break;
                }
            }
            i = k + 1;
        } else {
            // A start or end tag: each "=" outside a quoted value gives an attribute.
            int count = 0;
            Char quote = 0;
            qsizetype k = i + 1;
            for (; k < size; ++k) {
                const Char c = text[k];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == Char('"') || c == Char('\'')) {
                    quote = c;
                } else if (c == Char('=')) {
                    if (++count > kMaxElementAttributes)
                        return msg(MessageId::ReasonElementAttributes, { kMaxElementAttributes });
                } else if (c == Char('>')) {
                    break;
                }
            }
            total += count;
            if (total > kMaxAttributes)
                return msg(MessageId::ReasonFileAttributes, { kMaxAttributes });
            i = k + 1;
        }
    }
    return QString();
}

QString attributeProblem(const QByteArray &bytes)
{
    // UTF-16 (with its mark, or a "<" followed or led by a zero byte) is
    // read as characters; UTF-8 and single-byte encodings byte by byte, as
    // their other characters never hold the bytes of "<", "=" or quotes.
    const bool littleEndian = bytes.startsWith("\xFF\xFE") || bytes.startsWith(QByteArray("<\0", 2));
    const bool bigEndian = bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("\0<", 2));
    if (littleEndian || bigEndian) {
        QStringDecoder decoder(littleEndian ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        const QString text = decoder(bytes);
        return attributeProblem(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
    }
    return attributeProblem(bytes.constData(), bytes.size());
}

QString implausibleShape(const QByteArray &bytes)
{
    if (const QString problem = attributeProblem(bytes); !problem.isEmpty())
        return problem;
    QXmlStreamReader reader(bytes);
    int depth = 0;
    qint64 nodes = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return msg(MessageId::XmlTooDeep, { kMaxDepth });
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
        if (++nodes > kMaxNodes)
            return msg(MessageId::XmlTooManyNodes, { kMaxNodes });
    }
    // Errors are the parser's to report, with their line and column.
    return QString();
}

} // namespace

void writeFileSafely(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !commitSaveFile(file)) {
        throw QuilloraError(
            msg(MessageId::FileNotWritten, { QDir::toNativeSeparators(path), writeFailureReason(file) }));
    }
}

XmlHelper::XmlHelper(const QString &filePath, XmlOpenMode mode) : m_filePath(filePath), m_mode(mode)
{
    if (mode == XmlWriteFile) {
        m_xmlDoc.appendChild(m_xmlDoc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
        return;
    }
    QFile file;
    QString reason;
    if (!openRegularFile(file, filePath, &reason)) {
        throw QuilloraError(msg(MessageId::FileNotOpened, { QDir::toNativeSeparators(filePath), reason }));
    }
    // Too large is known from the size; a file that grows meanwhile is cut
    // at one byte over the most, which the check below refuses.
    if (file.size() > MaxFileBytes) {
        throw QuilloraError(
            msg(MessageId::FileTooLarge, { QDir::toNativeSeparators(filePath), int(MaxFileBytes >> 20) }));
    }
    QByteArray bytes;
    for (char buffer[65536]; bytes.size() <= MaxFileBytes;) {
        const qint64 got = file.read(buffer, qMin<qint64>(sizeof buffer, MaxFileBytes + 1 - bytes.size()));
        if (got <= 0)
            break;
        bytes.append(buffer, qsizetype(got));
    }
    if (file.error() != QFileDevice::NoError) {
        throw QuilloraError(msg(MessageId::FileNotRead, { QDir::toNativeSeparators(filePath), file.errorString() }));
    }
    if (bytes.size() > MaxFileBytes) {
        throw QuilloraError(
            msg(MessageId::FileTooLarge, { QDir::toNativeSeparators(filePath), int(MaxFileBytes >> 20) }));
    }
    const QString shape = implausibleShape(bytes);
    if (!shape.isEmpty()) {
        throw QuilloraError(msg(MessageId::FileNotOurs, { QDir::toNativeSeparators(filePath), shape }));
    }
    QString error;
    int line = 0;
    int column = 0;
    if (!m_xmlDoc.setContent(bytes, &error, &line, &column)) {
        throw QuilloraError(
            msg(MessageId::XmlNotWellFormed, { QDir::toNativeSeparators(filePath), error, line, column }));
    }
    m_xmlRoot = m_xmlDoc.documentElement();
}

void XmlHelper::release()
{
    if (m_mode == XmlWriteFile)
        saveToFile(m_filePath);
}

void XmlHelper::saveToFile(const QString &filePath) const
{
    writeFileSafely(filePath, m_xmlDoc.toByteArray(m_indent));
}

QDomElement XmlHelper::createRoot(const QString &rootKey)
{
    QDomElement root = m_xmlDoc.createElement(rootKey);
    const QDomElement old = m_xmlDoc.documentElement();
    if (old.isNull())
        m_xmlDoc.appendChild(root);
    else
        m_xmlDoc.replaceChild(root, old);
    m_xmlRoot = root;
    return root;
}

QDomElement XmlHelper::addEmptyNodeToRoot(const QString &nodeKey)
{
    return addEmptyNode(m_xmlRoot, nodeKey);
}

void XmlHelper::addNodeWithValueToRoot(const QString &nodeKey, const QString &value)
{
    addNodeWithValue(m_xmlRoot, nodeKey, value);
}

QDomElement XmlHelper::addEmptyNode(QDomElement node, const QString &nodeKey)
{
    requireNode(node);
    return node.appendChild(m_xmlDoc.createElement(nodeKey)).toElement();
}

void XmlHelper::addNodeWithValue(QDomElement node, const QString &nodeKey, const QString &value)
{
    requireStorable(nodeKey, value);
    QDomElement child = addEmptyNode(node, nodeKey);
    child.appendChild(m_xmlDoc.createCDATASection(stripCDataMarkers(value)));
}

void XmlHelper::addValue(QDomElement node, const QString &value)
{
    requireNode(node);
    requireStorable(node.nodeName(), value);
    // A CDATA section ends at the first "]]>": the rest would break the file.
    if (value.contains(QLatin1String("]]>"))) {
        throw QuilloraError(
            msg(MessageId::XmlValueHoldsCdataEnd, { node.nodeName(), QDir::toNativeSeparators(m_filePath) }));
    }
    node.appendChild(m_xmlDoc.createCDATASection(value));
}

void XmlHelper::requireStorable(const QString &nodeKey, const QString &value) const
{
    if (!isXmlStorableText(value)) {
        throw QuilloraError(msg(MessageId::XmlValueNotStorable, { nodeKey, QDir::toNativeSeparators(m_filePath) }));
    }
}

QString XmlHelper::getValue(const QDomNode &node)
{
    requireNode(node);
    // The whole value: a comment or a CDATA section may split it into
    // pieces ("Tom<!--c--> and Jerry"), and every piece belongs to it.
    QString value;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isCDATASection() || child.isText())
            value += child.nodeValue();
        else if (child.isElement())
            value += child.toElement().text();
    }
    return value;
}

int XmlHelper::childCount(const QDomNode &node, const QString &nodeName)
{
    requireNode(node);
    int count = 0;
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.nodeName() == nodeName)
            ++count;
    }
    return count;
}

QDomElement XmlHelper::getChild(const QDomNode &node, const QString &nodeName, int index)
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

QDomElement XmlHelper::getChildOfRoot(const QString &nodeName, int index) const
{
    return getChild(m_xmlRoot, nodeName, index);
}

QString XmlHelper::getValueOfChild(const QDomNode &node, const QString &nodeName)
{
    requireNode(node);
    const QDomElement child = node.firstChildElement(nodeName);
    return child.isNull() ? QString() : getValue(child);
}

bool isXmlStorableText(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            return false;
        if (u == 0xFFFE || u == 0xFFFF)
            return false;
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

QString XmlHelper::stripCDataMarkers(QString value)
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
