/*
 * Reads an XML part into a tree of nodes and writes it back. XmlTree::parse appends a node for
 * each element and text event below the current one, and serialize walks the tree in the same
 * order; other events, such as comments, are dropped. A node with an empty name is text. Parents
 * own their children while the pointer back to the parent is raw, so append, insert and take
 * change both together.
 */
#include "XmlTree.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

std::unique_ptr<XmlNode> XmlNode::element(const QString &name)
{
    auto n = std::make_unique<XmlNode>();
    n->m_name = name;
    return n;
}

std::unique_ptr<XmlNode> XmlNode::textNode(const QString &text)
{
    auto n = std::make_unique<XmlNode>();
    n->m_text = text;
    return n;
}

// A missing attribute and one with an empty value both read as empty text; hasAttribute() tells
// them apart.
QString XmlNode::attribute(const QString &name) const
{
    for (const auto &a : m_attributes)
        if (a.first == name)
            return a.second;
    return QString();
}

bool XmlNode::hasAttribute(const QString &name) const
{
    for (const auto &a : m_attributes)
        if (a.first == name)
            return true;
    return false;
}

// An existing attribute is changed in its place and a new one goes last, so the written order
// stays stable.
void XmlNode::setAttribute(const QString &name, const QString &value)
{
    for (auto &a : m_attributes)
        if (a.first == name) {
            a.second = value;
            return;
        }
    m_attributes << qMakePair(name, value);
}

void XmlNode::removeAttribute(const QString &name)
{
    m_attributes.removeIf([&](const auto &a) { return a.first == name; });
}

// Joins the text depth first, in document order, with nothing put between the pieces.
QString XmlNode::text() const
{
    if (!isElement())
        return m_text;
    QString r;
    for (const auto &c : m_children)
        r += c->text();
    return r;
}

// Destroys all children, so pointers to them become invalid. Meant for elements: a text node would
// go on returning its own m_text.
void XmlNode::setText(const QString &text)
{
    m_children.clear();
    append(textNode(text));
}

XmlNode *XmlNode::firstChild(const char *name) const
{
    for (const auto &c : m_children)
        if (c->is(name))
            return c.get();
    return nullptr;
}

QList<XmlNode *> XmlNode::children(const char *name) const
{
    QList<XmlNode *> r;
    for (const auto &c : m_children)
        if (c->is(name))
            r << c.get();
    return r;
}

int XmlNode::indexOf(const XmlNode *child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return int(i);
    return -1;
}

// Takes ownership of a node that must not be null; the returned pointer is good as long as the
// node lives in the tree.
XmlNode *XmlNode::append(std::unique_ptr<XmlNode> node)
{
    node->m_parent = this;
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

XmlNode *XmlNode::insert(int index, std::unique_ptr<XmlNode> node)
{
    node->m_parent = this;
    // An index out of range is moved to the nearest end: -1 inserts first, one past the count
    // inserts last.
    index = std::clamp(index, 0, childCount());
    return m_children.insert(m_children.begin() + index, std::move(node))->get();
}

// Hands the subtree to the caller, or gives null when the node is not a direct child. Dropping the
// result destroys the subtree, which is how remove() works.
std::unique_ptr<XmlNode> XmlNode::take(XmlNode *child)
{
    const int i = indexOf(child);
    if (i < 0)
        return nullptr;
    std::unique_ptr<XmlNode> r = std::move(m_children[size_t(i)]);
    m_children.erase(m_children.begin() + i);
    r->m_parent = nullptr;
    return r;
}

// A deep copy without a parent; append() sets the parent pointers inside it to the copied nodes.
std::unique_ptr<XmlNode> XmlNode::clone() const
{
    auto n = std::make_unique<XmlNode>();
    n->m_name = m_name;
    n->m_text = m_text;
    n->m_attributes = m_attributes;
    for (const auto &c : m_children)
        n->append(c->clone());
    return n;
}

// Builds the tree in a local root and replaces m_root only on success, so a failed parse keeps the
// earlier tree.
bool XmlTree::parse(const QByteArray &xml, QString *error)
{
    QXmlStreamReader r(xml);
    // Prefixes stay as written; declarations come as plain attributes.
    r.setNamespaceProcessing(false);
    std::unique_ptr<XmlNode> root;
    XmlNode *current = nullptr;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            m_standalone = r.isStandaloneDocument();
            break;
        case QXmlStreamReader::StartElement: {
            auto n = XmlNode::element(r.qualifiedName().toString());
            for (const auto &a : r.attributes())
                n->setAttribute(a.qualifiedName().toString(), a.value().toString());
            if (!current) {
                if (root)
                    break;
                root = std::move(n);
                current = root.get();
            } else {
                current = current->append(std::move(n));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // The end of the root sets current to null, after which characters outside the root
            // are skipped.
            if (current)
                current = current->parent();
            break;
        case QXmlStreamReader::Characters:
            if (current)
                current->append(XmlNode::textNode(r.text().toString()));
            break;
        default:
            break;
        }
    }
    // The reader also reports its end after an error, so a broken document leaves the loop
    // normally and is caught here.
    if (r.hasError() || !root) {
        if (error)
            *error = r.hasError() ? r.errorString() : QStringLiteral("empty document");
        return false;
    }
    m_root = std::move(root);
    return true;
}

namespace {
void writeNode(QXmlStreamWriter &w, const XmlNode *n)
{
    if (!n->isElement()) {
        w.writeCharacters(n->text());
        return;
    }
    // The writer closes an empty element by itself, hence the return below before
    // writeEndElement(). "<a></a>" therefore comes back as "<a/>". Attributes have to follow the
    // start at once, before any content.
    if (n->childCount() == 0)
        w.writeEmptyElement(n->name());
    else
        w.writeStartElement(n->name());
    for (const auto &a : n->attributes())
        w.writeAttribute(a.first, a.second);
    if (n->childCount() == 0)
        return;
    for (int i = 0; i < n->childCount(); ++i)
        writeNode(w, n->child(i));
    w.writeEndElement();
}
} // namespace

QByteArray XmlTree::serialize() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument(QStringLiteral("1.0"), m_standalone);
    if (m_root)
        writeNode(w, m_root.get());
    w.writeEndDocument();
    return out;
}
