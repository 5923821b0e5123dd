#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>
#include <utility>
#include <vector>

namespace ly::xlsx {

// A small XML tree for the parts of a workbook. Names are kept exactly as
// written (prefix included) and so is every text node, blanks included, so a
// part that is read and written back changes only where the program changed
// it. Elements are found by their namespace and local name, whatever prefix
// the file gave them: writers built on other toolkits prefix the
// spreadsheet's namespace ("x:row") where others make it the default.
struct XmlNode {
    enum Kind { Element, Text, CData, Comment, ProcessingInstruction };

    Kind kind = Element;
    QString name; // element name as written (prefix included) or processing-instruction target
    QString ns;   // the element's namespace, as its prefix (or the default) names it where it stands
    QString text; // text, comment or processing-instruction data
    QVector<std::pair<QString, QString>> attributes;
    std::vector<std::unique_ptr<XmlNode>> children;
    XmlNode *parent = nullptr;

    XmlNode() = default;
    // Frees the subtree without recursion, so that no tree is too deep to
    // let go of.
    ~XmlNode();
    XmlNode(const XmlNode &) = delete;
    XmlNode &operator=(const XmlNode &) = delete;

    static std::unique_ptr<XmlNode> element(const QString &name, const QString &ns = {});
    static std::unique_ptr<XmlNode> textNode(const QString &text);
    // A new element of this element's namespace, written with its prefix.
    std::unique_ptr<XmlNode> makeChild(const QString &localName) const;

    QStringView localName() const;
    bool is(QStringView nsUri, QStringView local) const { return ns == nsUri && localName() == local; }
    // Whether the other element stands in this one's namespace: the names
    // of a part share one copy of each namespace, so most answers come from
    // comparing where the text lies.
    bool sameNamespace(const XmlNode &other) const
    {
        return ns.constData() == other.ns.constData() ? ns.size() == other.ns.size() : ns == other.ns;
    }

    // Attributes by the name as written: the unprefixed ones, which belong
    // to no namespace.
    QString attribute(QStringView attr) const; // "" when absent
    bool hasAttribute(QStringView attr) const;
    void setAttribute(const QString &attr, const QString &value);
    void removeAttribute(QStringView attr);
    // A prefixed attribute by its namespace and local name; "" when absent.
    QString attributeNs(QStringView nsUri, QStringView local) const;
    // The namespace a prefix ("" the default) names at this element.
    QString namespaceOf(QStringView prefix) const;

    // Child elements of this element's own namespace by local name: the
    // first, or nullptr; all of them (every child element when no name is
    // given, whatever its namespace).
    XmlNode *child(QStringView localName) const;
    QVector<XmlNode *> childElements(QStringView localName = {}) const;
    // Text of all descendant text nodes, in document order.
    QString innerText() const;

    XmlNode *append(std::unique_ptr<XmlNode> node);
    XmlNode *insert(int index, std::unique_ptr<XmlNode> node);
    std::unique_ptr<XmlNode> take(const XmlNode *node);
    int indexOf(const XmlNode *node) const;
    void removeChildren();

    std::unique_ptr<XmlNode> clone() const;
};

// Whether the element is the spreadsheet's element of that local name, in
// its namespace of either conformance class (transitional or strict).
bool isSpreadsheetElement(const XmlNode *node, QStringView local);

// How deep elements may nest in a part that is read. A workbook's parts
// nest a dozen levels at most; a file nested deeper is no workbook, and
// refusing it keeps every walk over the tree (copying, writing, the text of
// a cell) within a small stack.
inline constexpr int kMaxXmlDepth = 256;

// A parsed part: the root element plus what stands before it.
struct XmlDocument {
    bool hasDeclaration = false;
    bool standalone = false;
    std::vector<std::unique_ptr<XmlNode>> prolog; // comments and processing instructions
    std::unique_ptr<XmlNode> root;

    // False (with `error` set) when the bytes are no well-formed XML or nest
    // deeper than kMaxXmlDepth.
    bool parse(const QByteArray &bytes, QString *error);
    QByteArray serialize() const;
};

} // namespace ly::xlsx
