/*
 * Turns the bytes of one XML part into a tree of XmlNode, lets callers search and edit that tree,
 * and writes it out again. Parsing keeps a pointer to the innermost open element and hangs what it
 * reads under it, while a name pool and a stack of namespace declarations serve the start tags. A
 * node owns its children; the parent pointer is a plain back link that append and insert set and
 * take clears. Writing uses the names and attributes as stored and never looks at `ns`, so a
 * declaration reaches the output only as an xmlns attribute.
 */
#include "print/XlsxXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace ly::xlsx {

// Descendants are moved into one list on the heap and destroyed one at a time, each already
// stripped of its children.
XmlNode::~XmlNode()
{
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto &c : n->children)
            pending.push_back(std::move(c));
        // The moves above leave null pointers behind. Without this clear, the destructor of `n`
        // would take them over as its own pending nodes and read through a null.
        n->children.clear();
    }
}

namespace {

// Names repeat in every row and cell of a sheet: the nodes share one copy of
// each of the first names met (a part has a few dozen), and a part with more
// just has its own copies of the rest.
class NamePool {
public:
    // The returned string shares its text with the pooled one, which is what lets NamespaceScopes
    // and sameNamespace compare addresses first. The scan is linear, so kPooled also bounds the
    // cost of a lookup.
    QString take(QStringView name)
    {
        for (const QString &n : names_)
            if (n == name)
                return n;
        QString own = name.toString();
        if (names_.size() < kPooled)
            names_.push_back(own);
        return own;
    }

private:
    static constexpr size_t kPooled = 64;
    std::vector<QString> names_;
};

// The namespace the prefix "xml" names without a declaration.
QString xmlNamespace()
{
    return QStringLiteral("http://www.w3.org/XML/1998/namespace");
}

// The namespace declarations in force while a part is read, innermost
// last. A part declares a handful, nearly all on its root; an element's
// namespace is found once, as it is read.
class NamespaceScopes {
public:
    // A new declaration may change what a prefix already answered for means, so the kept answers
    // go.
    void declare(QStringView prefix, const QString &uri, int depth)
    {
        scopes_.push_back({prefix.toString(), uri, depth});
        known_.clear();
    }
    // Expects the depth the closing element was declared at, so the parser calls it before
    // counting down. Several declarations of one element share a depth and go together.
    void leave(int depth)
    {
        const size_t before = scopes_.size();
        while (!scopes_.empty() && scopes_.back().depth == depth)
            scopes_.pop_back();
        if (scopes_.size() != before)
            known_.clear();
    }
    // The rows, cells and values of a sheet repeat a few names, each one
    // copy of the name pool: their answers are kept until a declaration
    // comes or goes.
    QString resolve(const QString &qualifiedName)
    {
        // Compares addresses, not characters. A name the full pool did not keep arrives as a fresh
        // copy, misses here and is looked up through the scopes below.
        for (const Known &k : known_)
            if (k.name.constData() == qualifiedName.constData() && k.name.size() == qualifiedName.size())
                return k.ns;
        // "x:row" gives the prefix "x"; "row" gives an empty prefix, which matches the scope an
        // unprefixed xmlns declared.
        const qsizetype colon = qualifiedName.indexOf(u':');
        const QStringView prefix = colon < 0 ? QStringView() : QStringView(qualifiedName).left(colon);
        QString ns;
        if (prefix == u"xml") {
            ns = xmlNamespace();
        } else {
            // Walks from the innermost declaration outwards, so an inner one hides an outer one of
            // the same prefix. A prefix nobody declared leaves the namespace empty.
            for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
                if (it->prefix == prefix) {
                    ns = it->uri;
                    break;
                }
            }
        }
        if (known_.size() < kKnown)
            known_.push_back({qualifiedName, ns});
        return ns;
    }

private:
    struct Scope {
        QString prefix;
        QString uri;
        int depth;
    };
    struct Known {
        QString name; // holds the pooled copy, so that its place is no other name's
        QString ns;
    };
    static constexpr size_t kKnown = 8;
    std::vector<Scope> scopes_;
    std::vector<Known> known_;
};

} // namespace

std::unique_ptr<XmlNode> XmlNode::element(const QString &name, const QString &ns)
{
    auto n = std::make_unique<XmlNode>();
    n->kind = Element;
    n->name = name;
    n->ns = ns;
    return n;
}

// On an element named "x:row", makeChild("c") gives "x:c"; on "row" it gives "c". The new element
// has no parent until the caller appends or inserts it.
std::unique_ptr<XmlNode> XmlNode::makeChild(const QString &localName) const
{
    const qsizetype colon = name.indexOf(u':');
    return element(colon < 0 ? localName : name.left(colon + 1) + localName, ns);
}

// The view points into `name`: it must not be kept past a change of the name or the end of the
// node.
QStringView XmlNode::localName() const
{
    const qsizetype colon = name.indexOf(u':');
    return colon < 0 ? QStringView(name) : QStringView(name).mid(colon + 1);
}

std::unique_ptr<XmlNode> XmlNode::textNode(const QString &text)
{
    auto n = std::make_unique<XmlNode>();
    n->kind = Text;
    n->text = text;
    return n;
}

// An absent attribute and one with an empty value look alike here; hasAttribute tells them apart.
QString XmlNode::attribute(QStringView attr) const
{
    for (const auto &a : attributes)
        if (a.first == attr)
            return a.second;
    return {};
}

bool XmlNode::hasAttribute(QStringView attr) const
{
    for (const auto &a : attributes)
        if (a.first == attr)
            return true;
    return false;
}

QString XmlNode::attributeNs(QStringView nsUri, QStringView local) const
{
    for (const auto &a : attributes) {
        const qsizetype colon = a.first.indexOf(u':');
        // An unprefixed attribute is in no namespace, not even the default one, so it cannot
        // match.
        if (colon < 0 || QStringView(a.first).mid(colon + 1) != local)
            continue;
        const QStringView prefix = QStringView(a.first).left(colon);
        if (prefix != u"xmlns" && namespaceOf(prefix) == nsUri)
            return a.second;
    }
    return {};
}

// Climbs from this node to the top and takes the nearest declaration. It reads the attributes as
// they are now, so it follows edits and moves, whereas `ns` stays what it was when the element was
// made or read.
QString XmlNode::namespaceOf(QStringView prefix) const
{
    if (prefix == u"xml")
        return xmlNamespace();
    for (const XmlNode *n = this; n; n = n->parent) {
        for (const auto &a : n->attributes) {
            const QStringView attr(a.first);
            // The 6 is the length of "xmlns:". For the prefix "r" the attribute must have 7
            // characters, start with "xmlns:" and end in "r".
            if (prefix.isEmpty() ? attr == u"xmlns"
                                 : attr.size() == prefix.size() + 6 && attr.startsWith(u"xmlns:") && attr.mid(6) == prefix)
                return a.second;
        }
    }
    return {};
}

// An existing attribute keeps its place and a new one goes last, so an edit does not reorder the
// rest.
void XmlNode::setAttribute(const QString &attr, const QString &value)
{
    for (auto &a : attributes) {
        if (a.first == attr) {
            a.second = value;
            return;
        }
    }
    attributes.append({attr, value});
}

void XmlNode::removeAttribute(QStringView attr)
{
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        if (attributes.at(i).first == attr) {
            attributes.removeAt(i);
            return;
        }
    }
}

XmlNode *XmlNode::child(QStringView childName) const
{
    for (const auto &c : children)
        if (c->kind == Element && c->sameNamespace(*this) && c->localName() == childName)
            return c.get();
    return nullptr;
}

QVector<XmlNode *> XmlNode::childElements(QStringView childName) const
{
    QVector<XmlNode *> out;
    // With an empty name the namespace test is skipped too, but text, comments and processing
    // instructions are still left out.
    for (const auto &c : children)
        if (c->kind == Element && (childName.isEmpty() || (c->sameNamespace(*this) && c->localName() == childName)))
            out.append(c.get());
    return out;
}

// Recurses once per level. Comments and processing instructions add nothing: the texts "a" and "b"
// with a comment between them give "ab".
QString XmlNode::innerText() const
{
    if (kind == Text || kind == CData)
        return text;
    QString out;
    for (const auto &c : children)
        if (c->kind == Element || c->kind == Text || c->kind == CData)
            out += c->innerText();
    return out;
}

// The node must not be null. The returned pointer stays good while the list grows, since only the
// owning pointers move, not the nodes.
XmlNode *XmlNode::append(std::unique_ptr<XmlNode> node)
{
    node->parent = this;
    children.push_back(std::move(node));
    return children.back().get();
}

XmlNode *XmlNode::insert(int index, std::unique_ptr<XmlNode> node)
{
    node->parent = this;
    // The index counts nodes of every kind, blank text included. With three children, -1 becomes 0
    // and 9 becomes 3, the end.
    index = std::clamp(index, 0, int(children.size()));
    auto it = children.insert(children.begin() + index, std::move(node));
    return it->get();
}

// Hands ownership to the caller, with no parent left. Only a direct child is found; for any other
// node the result is null and nothing changes.
std::unique_ptr<XmlNode> XmlNode::take(const XmlNode *node)
{
    const int i = indexOf(node);
    if (i < 0)
        return nullptr;
    std::unique_ptr<XmlNode> out = std::move(children[size_t(i)]);
    children.erase(children.begin() + i);
    out->parent = nullptr;
    return out;
}

int XmlNode::indexOf(const XmlNode *node) const
{
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == node)
            return int(i);
    return -1;
}

void XmlNode::removeChildren()
{
    children.clear();
}

// The copy has no parent, and append links the copied children to it. It keeps `ns` even where the
// declaration stands on an ancestor that is not copied, so it needs a place where its prefix is
// declared.
std::unique_ptr<XmlNode> XmlNode::clone() const
{
    auto n = std::make_unique<XmlNode>();
    n->kind = kind;
    n->name = name;
    n->ns = ns;
    n->text = text;
    n->attributes = attributes;
    for (const auto &c : children)
        n->append(c->clone());
    return n;
}

bool isSpreadsheetElement(const XmlNode *node, QStringView local)
{
    static const QString transitional = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
    static const QString strict = QStringLiteral("http://purl.oclc.org/ooxml/spreadsheetml/main");
    return node && node->kind == XmlNode::Element && (node->ns == transitional || node->ns == strict) &&
           node->localName() == local;
}

bool XmlDocument::parse(const QByteArray &bytes, QString *error)
{
    QXmlStreamReader r(bytes);
    // With this off, xmlns declarations arrive as ordinary attributes and names keep their
    // prefixes, so both can be written back. The scopes do the resolving instead.
    r.setNamespaceProcessing(false);
    prolog.clear();
    root.reset();
    NamePool names;
    NamespaceScopes scopes;
    XmlNode *current = nullptr;
    int depth = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            hasDeclaration = true;
            standalone = r.isStandaloneDocument();
            break;
        case QXmlStreamReader::StartElement: {
            // The root has depth 1, so an element at level 256 is still read and one at 257 is
            // refused.
            if (++depth > kMaxXmlDepth) {
                root.reset();
                prolog.clear();
                if (error)
                    *error = QStringLiteral("elements nest deeper than %1 levels").arg(kMaxXmlDepth);
                return false;
            }
            auto e = XmlNode::element(names.take(r.qualifiedName()));
            const QXmlStreamAttributes attributes = r.attributes();
            e->attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute &a : attributes) {
                e->attributes.append({names.take(a.qualifiedName()), a.value().toString()});
                const QStringView attr = a.qualifiedName();
                // "xmlns:x" declares the prefix "x", the text after six characters; plain "xmlns"
                // has five and declares the empty prefix.
                if (attr == u"xmlns" || attr.startsWith(u"xmlns:"))
                    scopes.declare(attr.size() > 5 ? attr.mid(6) : QStringView(), e->attributes.back().second, depth);
            }
            // Comes after the attribute loop because an element's own declarations already apply
            // to its own name.
            e->ns = scopes.resolve(e->name);
            if (current) {
                current = current->append(std::move(e));
            } else if (!root) {
                root = std::move(e);
                current = root.get();
            } else {
                if (error)
                    *error = QStringLiteral("more than one root element");
                return false;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // Must run before the depth is lowered, or the declarations of the enclosing element
            // would be dropped instead.
            scopes.leave(depth);
            --depth;
            current = current ? current->parent : nullptr;
            break;
        case QXmlStreamReader::Characters:
            if (current) {
                auto t = XmlNode::textNode(r.text().toString());
                // The kind is kept so that the section is written back as CDATA, not as escaped
                // text.
                if (r.isCDATA())
                    t->kind = XmlNode::CData;
                current->append(std::move(t));
            }
            break;
        case QXmlStreamReader::Comment: {
            auto c = std::make_unique<XmlNode>();
            c->kind = XmlNode::Comment;
            c->text = r.text().toString();
            // Before the root a comment goes to the prolog; after the root has closed it is
            // dropped.
            if (current)
                current->append(std::move(c));
            else if (!root)
                prolog.push_back(std::move(c));
            break;
        }
        case QXmlStreamReader::ProcessingInstruction: {
            auto p = std::make_unique<XmlNode>();
            p->kind = XmlNode::ProcessingInstruction;
            p->name = r.processingInstructionTarget().toString();
            p->text = r.processingInstructionData().toString();
            if (current)
                current->append(std::move(p));
            else if (!root)
                prolog.push_back(std::move(p));
            break;
        }
        default:
            break;
        }
    }
    // Malformed input may have built part of a tree by now; it is discarded, so a caller never
    // gets half a part.
    if (r.hasError() || !root) {
        root.reset();
        if (error)
            *error = r.hasError() ? r.errorString() : QStringLiteral("no root element");
        return false;
    }
    return true;
}

namespace {

void write(QXmlStreamWriter &w, const XmlNode &n)
{
    switch (n.kind) {
    case XmlNode::Element:
        // An element without children is written as one self-closing tag, even if it was read as a
        // start and an end tag.
        if (n.children.empty()) {
            w.writeEmptyElement(n.name);
            for (const auto &a : n.attributes)
                w.writeAttribute(a.first, a.second);
        } else {
            w.writeStartElement(n.name);
            for (const auto &a : n.attributes)
                w.writeAttribute(a.first, a.second);
            for (const auto &c : n.children)
                write(w, *c);
            w.writeEndElement();
        }
        break;
    case XmlNode::Text:
        w.writeCharacters(n.text);
        break;
    case XmlNode::CData:
        w.writeCDATA(n.text);
        break;
    case XmlNode::Comment:
        w.writeComment(n.text);
        break;
    case XmlNode::ProcessingInstruction:
        w.writeProcessingInstruction(n.name, n.text);
        break;
    }
}

} // namespace

QByteArray XmlDocument::serialize() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Indentation would come back as extra text nodes on the next read.
    w.setAutoFormatting(false);
    if (hasDeclaration && standalone)
        w.writeStartDocument(QStringLiteral("1.0"), true);
    else if (hasDeclaration)
        w.writeStartDocument(QStringLiteral("1.0"));
    for (const auto &p : prolog)
        write(w, *p);
    if (root)
        write(w, *root);
    w.writeEndDocument();
    return out;
}

} // namespace ly::xlsx
