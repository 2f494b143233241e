#pragma once
// A small XML tree that keeps a Word part exactly as it came (prefixes,
// namespace declarations, blanks inside text), so that editing one table
// leaves the rest of the template untouched.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

class XmlNode
{
public:
    // An element has a qualified name ("w:p"); a text node has none.
    static std::unique_ptr<XmlNode> element(const QString &name);
    static std::unique_ptr<XmlNode> textNode(const QString &text);

    bool isElement() const { return !m_name.isEmpty(); }
    bool is(const char *name) const { return m_name == QLatin1String(name); }
    const QString &name() const { return m_name; }
    XmlNode *parent() const { return m_parent; }

    QString attribute(const QString &name) const;
    bool hasAttribute(const QString &name) const;
    void setAttribute(const QString &name, const QString &value);
    void removeAttribute(const QString &name);
    const QList<QPair<QString, QString>> &attributes() const { return m_attributes; }

    // Text of a text node, or of all text nodes below an element.
    QString text() const;
    // An element's content becomes this one text.
    void setText(const QString &text);

    int childCount() const { return int(m_children.size()); }
    XmlNode *child(int i) const { return m_children[size_t(i)].get(); }
    XmlNode *firstChild(const char *name) const;
    QList<XmlNode *> children(const char *name) const;
    int indexOf(const XmlNode *child) const;

    XmlNode *append(std::unique_ptr<XmlNode> node);
    XmlNode *insert(int index, std::unique_ptr<XmlNode> node);
    std::unique_ptr<XmlNode> take(XmlNode *child);
    void remove(XmlNode *child) { take(child); }
    std::unique_ptr<XmlNode> clone() const;

private:
    QString m_name;
    QString m_text;
    QList<QPair<QString, QString>> m_attributes;
    XmlNode *m_parent = nullptr;
    std::vector<std::unique_ptr<XmlNode>> m_children;
};

class XmlTree
{
public:
    // False (with the reader's message) for text that is not XML.
    bool parse(const QByteArray &xml, QString *error = nullptr);
    QByteArray serialize() const;
    XmlNode *root() const { return m_root.get(); }

private:
    std::unique_ptr<XmlNode> m_root;
    bool m_standalone = false;
};
