#include "print/XlsxXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace ly::xlsx {

XmlNode::~XmlNode()
{
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto &c : n->children)
            pending.push_back(std::move(c));
        n->children.clear();
    }
}

namespace {

// Names repeat in every row and cell of a sheet: the nodes share one copy of
// each of the first names met (a part has a few dozen), and a part with more
// just has its own copies of the rest.
class NamePool {
public:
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

} // namespace

std::unique_ptr<XmlNode> XmlNode::element(const QString &name)
{
    auto n = std::make_unique<XmlNode>();
    n->kind = Element;
    n->name = name;
    return n;
}

std::unique_ptr<XmlNode> XmlNode::textNode(const QString &text)
{
    auto n = std::make_unique<XmlNode>();
    n->kind = Text;
    n->text = text;
    return n;
}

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
        if (c->kind == Element && c->name == childName)
            return c.get();
    return nullptr;
}

QVector<XmlNode *> XmlNode::childElements(QStringView childName) const
{
    QVector<XmlNode *> out;
    for (const auto &c : children)
        if (c->kind == Element && (childName.isEmpty() || c->name == childName))
            out.append(c.get());
    return out;
}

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

XmlNode *XmlNode::append(std::unique_ptr<XmlNode> node)
{
    node->parent = this;
    children.push_back(std::move(node));
    return children.back().get();
}

XmlNode *XmlNode::insert(int index, std::unique_ptr<XmlNode> node)
{
    node->parent = this;
    index = std::clamp(index, 0, int(children.size()));
    auto it = children.insert(children.begin() + index, std::move(node));
    return it->get();
}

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

std::unique_ptr<XmlNode> XmlNode::clone() const
{
    auto n = std::make_unique<XmlNode>();
    n->kind = kind;
    n->name = name;
    n->text = text;
    n->attributes = attributes;
    for (const auto &c : children)
        n->append(c->clone());
    return n;
}

bool XmlDocument::parse(const QByteArray &bytes, QString *error)
{
    QXmlStreamReader r(bytes);
    r.setNamespaceProcessing(false);
    prolog.clear();
    root.reset();
    NamePool names;
    XmlNode *current = nullptr;
    int depth = 0;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            hasDeclaration = true;
            standalone = r.isStandaloneDocument();
            break;
        case QXmlStreamReader::StartElement: {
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
            for (const QXmlStreamAttribute &a : attributes)
                e->attributes.append({names.take(a.qualifiedName()), a.value().toString()});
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
            --depth;
            current = current ? current->parent : nullptr;
            break;
        case QXmlStreamReader::Characters:
            if (current) {
                auto t = XmlNode::textNode(r.text().toString());
                if (r.isCDATA())
                    t->kind = XmlNode::CData;
                current->append(std::move(t));
            }
            break;
        case QXmlStreamReader::Comment: {
            auto c = std::make_unique<XmlNode>();
            c->kind = XmlNode::Comment;
            c->text = r.text().toString();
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
