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
        throw QuilloraError(Msg(MessageId::XmlNodeAbsent));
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
                    return Msg(MessageId::ReasonDeclaresAttributes);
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
                        return Msg(MessageId::ReasonElementAttributes, { kMaxElementAttributes });
                } else if (c == Char('>')) {
                    break;
                }
            }
            total += count;
            if (total > kMaxAttributes)
                return Msg(MessageId::ReasonFileAttributes, { kMaxAttributes });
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
                return Msg(MessageId::XmlTooDeep, { kMaxDepth });
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
        if (++nodes > kMaxNodes)
            return Msg(MessageId::XmlTooManyNodes, { kMaxNodes });
    }
    // Errors are the parser's to report, with their line and column.
    return QString();
}

} // namespace

void WriteFileSafely(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !CommitSaveFile(file)) {
        throw QuilloraError(
            Msg(MessageId::FileNotWritten, { QDir::toNativeSeparators(path), WriteFailureReason(file) }));
    }
}

TXmlHelper::TXmlHelper(const QString &filePath, TXmlOpenMode mode) : fFilePath(filePath), fMode(mode)
{
    if (mode == xhm_write_file) {
        fXmlDoc.appendChild(fXmlDoc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
        return;
    }
    QFile file;
    QString reason;
    if (!OpenRegularFile(file, filePath, &reason)) {
        throw QuilloraError(Msg(MessageId::FileNotOpened, { QDir::toNativeSeparators(filePath), reason }));
    }
    // Too large is known from the size; a file that grows meanwhile is cut
    // at one byte over the most, which the check below refuses.
    if (file.size() > MaxFileBytes) {
        throw QuilloraError(
            Msg(MessageId::FileTooLarge, { QDir::toNativeSeparators(filePath), int(MaxFileBytes >> 20) }));
    }
    QByteArray bytes;
    for (char buffer[65536]; bytes.size() <= MaxFileBytes;) {
        const qint64 got = file.read(buffer, qMin<qint64>(sizeof buffer, MaxFileBytes + 1 - bytes.size()));
        if (got <= 0)
            break;
        bytes.append(buffer, qsizetype(got));
    }
    if (file.error() != QFileDevice::NoError) {
        throw QuilloraError(Msg(MessageId::FileNotRead, { QDir::toNativeSeparators(filePath), file.errorString() }));
    }
    if (bytes.size() > MaxFileBytes) {
        throw QuilloraError(
            Msg(MessageId::FileTooLarge, { QDir::toNativeSeparators(filePath), int(MaxFileBytes >> 20) }));
    }
    const QString shape = implausibleShape(bytes);
    if (!shape.isEmpty()) {
        throw QuilloraError(Msg(MessageId::FileNotOurs, { QDir::toNativeSeparators(filePath), shape }));
    }
    QString error;
    int line = 0;
    int column = 0;
    if (!fXmlDoc.setContent(bytes, &error, &line, &column)) {
        throw QuilloraError(
            Msg(MessageId::XmlNotWellFormed, { QDir::toNativeSeparators(filePath), error, line, column }));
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
    requireStorable(nodeKey, value);
    QDomElement child = AddEmptyNode(node, nodeKey);
    child.appendChild(fXmlDoc.createCDATASection(StripCDataMarkers(value)));
}

void TXmlHelper::AddValue(QDomElement node, const QString &value)
{
    requireNode(node);
    requireStorable(node.nodeName(), value);
    // A CDATA section ends at the first "]]>": the rest would break the file.
    if (value.contains(QLatin1String("]]>"))) {
        throw QuilloraError(
            Msg(MessageId::XmlValueHoldsCdataEnd, { node.nodeName(), QDir::toNativeSeparators(fFilePath) }));
    }
    node.appendChild(fXmlDoc.createCDATASection(value));
}

void TXmlHelper::requireStorable(const QString &nodeKey, const QString &value) const
{
    if (!IsXmlStorableText(value)) {
        throw QuilloraError(Msg(MessageId::XmlValueNotStorable, { nodeKey, QDir::toNativeSeparators(fFilePath) }));
    }
}

QString TXmlHelper::getValue(const QDomNode &node)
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

bool IsXmlStorableText(const QString &text)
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
