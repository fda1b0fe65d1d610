#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

enum XmlOpenMode { XmlWriteFile, XmlReadFile };

/**
 * One XML document of the program: a declaration (version 1.0, utf-8), one
 * document element, and every value kept as a CDATA section inside its own
 * element. Readers take the text of a value element's first child, so plain
 * text reads the same as CDATA.
 *
 * A write-mode helper writes its file only when release() is called; a
 * helper destroyed without it (because building the document failed
 * part-way) writes nothing, so a half-built document never replaces a good
 * file. Files are written to a temporary file and renamed over the old one.
 */
class XmlHelper
{
public:
    /** The largest file read mode accepts. */
    static constexpr qint64 MaxFileBytes = qint64(16) << 20;

    /**
     * Read mode parses filePath at once and raises QuilloraError naming the
     * file on failure: with the parser's message, or before any DOM is built
     * when the file is not a regular file (a FIFO would block), is larger
     * than MaxFileBytes, or nests its elements, holds nodes or attributes, or
     * declares attributes, far beyond what a file of the program has.
     */
    XmlHelper(const QString &filePath, XmlOpenMode mode);

    /** Writes the file in write mode (raising on failure); nothing in read mode. */
    void release();
    /** Spaces per nesting level in the written file; -1 writes no whitespace between elements at all. */
    void setIndent(int indent) { m_indent = indent; }
    void saveToFile(const QString &filePath) const;

    QDomElement createRoot(const QString &rootKey);
    QDomElement rootNode() const { return m_xmlRoot; }
    QDomElement addEmptyNodeToRoot(const QString &nodeKey);
    void addNodeWithValueToRoot(const QString &nodeKey, const QString &value);
    QDomElement addEmptyNode(QDomElement node, const QString &nodeKey);
    /**
     * Appends an element holding value as a CDATA section, without
     * "<![CDATA[" and "]]>". Raises QuilloraError naming the element and the
     * file, adding nothing, when value holds characters XML cannot hold
     * (isXmlStorableText), so a written document can always be read again.
     */
    void addNodeWithValue(QDomElement node, const QString &nodeKey, const QString &value);
    /**
     * Appends value unfiltered as a CDATA section. Raises QuilloraError,
     * adding nothing, for a value that no CDATA section can hold.
     */
    void addValue(QDomElement node, const QString &value);

    /**
     * The text of node: all its text and CDATA pieces, in order, however
     * comments or processing instructions split them (and an element's
     * text, for a child element); empty without children.
     */
    static QString getValue(const QDomNode &node);
    static int childCount(const QDomNode &node, const QString &nodeName);
    /** The index-th direct child element named nodeName, or a null element. */
    static QDomElement getChild(const QDomNode &node, const QString &nodeName, int index);
    QDomElement getChildOfRoot(const QString &nodeName, int index) const;
    /** getValue of the first child element named nodeName; empty when there is none. */
    static QString getValueOfChild(const QDomNode &node, const QString &nodeName);

    /** value without "<![CDATA[" and "]]>" (any letter case), so it always fits a CDATA section. */
    static QString stripCDataMarkers(QString value);

    const QString &filePath() const { return m_filePath; }
    XmlOpenMode mode() const { return m_mode; }

private:
    void requireStorable(const QString &nodeKey, const QString &value) const;

    QDomDocument m_xmlDoc;
    QDomElement m_xmlRoot;
    QString m_filePath;
    XmlOpenMode m_mode;
    int m_indent = 2;
};

/**
 * True when text can stand in an XML 1.0 document: no control characters
 * other than tab, line feed and carriage return, no unpaired surrogates,
 * no U+FFFE or U+FFFF.
 */
bool isXmlStorableText(const QString &text);

/**
 * Writes bytes to path through a temporary file in the same folder that is
 * renamed over the old file, so a failed write never destroys it. Raises
 * QuilloraError naming the file and the reason.
 */
void writeFileSafely(const QString &path, const QByteArray &bytes);
