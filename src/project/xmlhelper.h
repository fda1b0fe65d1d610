#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>

enum TXmlOpenMode { xhm_write_file, xhm_read_file };

/**
 * One XML document of the program: a declaration (version 1.0, utf-8), one
 * document element, and every value kept as a CDATA section inside its own
 * element. Readers take the text of a value element's first child, so plain
 * text reads the same as CDATA.
 *
 * A write-mode helper writes its file only when Release() is called; a
 * helper destroyed without it (because building the document failed
 * part-way) writes nothing, so a half-built document never replaces a good
 * file. Files are written to a temporary file and renamed over the old one.
 */
class TXmlHelper
{
public:
    /** Read mode parses filePath at once and raises QuilloraError with the parser's message on failure. */
    TXmlHelper(const QString &filePath, TXmlOpenMode mode);

    /** Writes the file in write mode (raising on failure); nothing in read mode. */
    void Release();
    /** Spaces per nesting level in the written file; -1 writes no whitespace between elements at all. */
    void setIndent(int indent) { m_indent = indent; }
    void SaveToFile(const QString &filePath) const;

    QDomElement CreateRoot(const QString &rootKey);
    QDomElement RootNode() const { return fXmlRoot; }
    QDomElement AddEmptyNodeToRoot(const QString &nodeKey);
    void AddNodeWithValueToRoot(const QString &nodeKey, const QString &value);
    QDomElement AddEmptyNode(QDomElement node, const QString &nodeKey);
    void AddNodeWithValue(QDomElement node, const QString &nodeKey, const QString &value);
    /** Appends value unfiltered as a CDATA section. */
    void AddValue(QDomElement node, const QString &value);

    static QString getValue(const QDomNode &node);
    static int ChildCount(const QDomNode &node, const QString &nodeName);
    /** The index-th direct child element named nodeName, or a null element. */
    static QDomElement getChild(const QDomNode &node, const QString &nodeName, int index);
    QDomElement getChildOfRoot(const QString &nodeName, int index) const;
    /** getValue of the first child element named nodeName; empty when there is none. */
    static QString getValueOfChild(const QDomNode &node, const QString &nodeName);

    /** value without "<![CDATA[" and "]]>" (any letter case), so it always fits a CDATA section. */
    static QString StripCDataMarkers(QString value);

    const QString &filePath() const { return fFilePath; }
    TXmlOpenMode mode() const { return fMode; }

private:
    QDomDocument fXmlDoc;
    QDomElement fXmlRoot;
    QString fFilePath;
    TXmlOpenMode fMode;
    int m_indent = 2;
};

/** The helper of the document being read or written right now, if any. */
extern TXmlHelper *CurrentXmlHelper;

/** Makes a helper the current one for the life of the scope. */
class CurrentXmlHelperScope
{
public:
    explicit CurrentXmlHelperScope(TXmlHelper *helper) : m_previous(CurrentXmlHelper) { CurrentXmlHelper = helper; }
    ~CurrentXmlHelperScope() { CurrentXmlHelper = m_previous; }
    CurrentXmlHelperScope(const CurrentXmlHelperScope &) = delete;
    CurrentXmlHelperScope &operator=(const CurrentXmlHelperScope &) = delete;

private:
    TXmlHelper *m_previous;
};

/**
 * Writes bytes to path through a temporary file in the same folder that is
 * renamed over the old file, so a failed write never destroys it. Raises
 * QuilloraError naming the file and the reason.
 */
void WriteFileSafely(const QString &path, const QByteArray &bytes);
