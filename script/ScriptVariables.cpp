// The values of a run: variables by slot, their lookup and assignment,
// and arrays kept as one list of elements in order of creation with, per
// array, the first element of each index.
#include "ScriptRun.h"
#include "ScriptRunParts.h"

#include "ScriptProcs.h"
#include "shell/TextProcedures.h"

#include <algorithm>
#include <optional>

using namespace ScriptRunParts;

namespace {

ScriptValue trimmedValue(const ScriptValue &v)
{
    if (v.isPendingNumber() || v.isString())
        return v;
    const QString &t = v.text();
    if (t.isEmpty() || (t.front() != u' ' && t.back() != u' '))
        return v;
    return ScriptValue(ScriptProcs::trimBlanks(t));
}

} // namespace

// ---------------------------------------------------------------- values

int ScriptRun::nameId(const QString &name)
{
    const auto it = m_nameIds.constFind(name);
    if (it != m_nameIds.constEnd())
        return *it;
    const int id = int(m_vars.size());
    m_vars.push_back(Variable{name, ScriptValue(), false});
    m_nameIds.insert(name, id);
    return id;
}

ScriptRun::Variable *ScriptRun::findVariable(const QString &name)
{
    const auto it = m_nameIds.constFind(name);
    if (it == m_nameIds.constEnd() || !m_vars[size_t(*it)].defined)
        return nullptr;
    return &m_vars[size_t(*it)];
}

const ScriptRun::Variable *ScriptRun::findVariable(const QString &name) const
{
    return const_cast<ScriptRun *>(this)->findVariable(name);
}

QString ScriptRun::substituteIndex(const QString &ref) const
{
    const qsizetype p = ref.indexOf(IndexOpen);
    QString out = ref;
    const QString index = ref.mid(p + 1);
    if (index.isEmpty() || !((index.at(0) >= u'0' && index.at(0) <= u'9') || index.at(0) == u'-')) {
        const qsizetype close = index.indexOf(IndexClose);
        const QString name = ScriptProcs::trimBlanks(close < 0 ? index : index.left(close));
        if (const Variable *v = findVariable(name))
            out = ref.left(p + 1) + v->value.text() + IndexClose;
    }
    out.remove(u' ');
    return out;
}

ScriptValue ScriptRun::lookup(const ScriptValue &v, int hint, bool indexed, int ref)
{
    if (hint >= 0) {
        const Variable &var = m_vars[size_t(hint)];
        return trimmedValue(var.defined ? var.value : v);
    }
    if (ref >= 0) {
        if (const int e = elementAt(ref); e >= 0)
            return trimmedValue(m_elems[size_t(e)].value);
    }
    const QString &t = v.text();
    if (indexed || t.contains(IndexOpen)) {
        if (const int e = elementOfKey(substituteIndex(t)); e >= 0)
            return trimmedValue(m_elems[size_t(e)].value);
        return trimmedValue(v);
    }
    if (const Variable *var = findVariable(t))
        return trimmedValue(var->value);
    return trimmedValue(v);
}

void ScriptRun::assign(const Tok &target, ScriptValue value)
{
    // A number whose text is not written yet, into a name: its number is
    // all there is to store.
    if (double x; value.readPending(x) && target.nameId >= 0 && !target.indexed) {
        storeWhole(definedVariable(target.nameId), x);
        return;
    }
    if (!value.isEmpty() && !startsValue(value.first()))
        value = lookup(value, -1, false);
    // A name slot never holds the code of "[" (compile marks those indexed).
    if (target.nameId >= 0 && !target.indexed) {
        Variable &var = definedVariable(target.nameId);
        var.value = std::move(value);
        value.leaveRoom(m_room); // the value it held, let go here
        lastIsVariable(target.nameId);
        return;
    }
    const QString &t = target.v.text();
    if (!target.indexed && !t.contains(IndexOpen)) {
        const int id = nameId(t);
        Variable &var = definedVariable(id);
        var.value = std::move(value);
        lastIsVariable(id);
        return;
    }
    int e = target.ref >= 0 ? elementAt(target.ref) : -1;
    if (e < 0) {
        const QString key = substituteIndex(t);
        e = elementOfKey(key);
        if (e < 0) {
            m_host.showNotice(QStringLiteral("Элемент массива ") + key + QStringLiteral(" не найден"),
                              QStringLiteral("Строка будет пропущена"), QString(), QString());
            return;
        }
    }
    m_elems[size_t(e)].value = value;
    lastIs(std::move(value));
}

void ScriptRun::assignName(const QString &name, const ScriptValue &value)
{
    Tok t;
    t.v = ScriptValue(name);
    t.indexed = name.contains(IndexOpen);
    assign(t, value);
}

// ---------------------------------------------------------------- arrays
//
// Keys are never built to find an element: an array knows, per index, the
// first element of the list that has it, and how many elements it has.
// A key text (a reference after index substitution) names the element
// whose array name is the text before its last code of "[" and whose index
// is the decimal text between that and the closing code, since an index
// holds neither code.

int ScriptRun::arrayIdOfName(const QString &name)
{
    if (const auto it = m_arrayIds.constFind(name); it != m_arrayIds.constEnd())
        return m_lastArray = *it;
    const QString trimmed = AllTrim(name);
    int group;
    if (const auto g = m_groupIds.constFind(trimmed); g != m_groupIds.constEnd()) {
        group = *g;
    } else {
        group = int(m_groupCounts.size());
        m_groupCounts.push_back(0);
        m_groupIds.insert(trimmed, group);
    }
    const int id = int(m_arrays.size());
    m_arrays.push_back(ArrayInfo{name, group, 0, {}});
    m_arrayIds.insert(name, id);
    return id;
}

qint64 ScriptRun::arrayCount(const QString &name) const
{
    const auto it = m_arrayIds.constFind(name);
    return it == m_arrayIds.constEnd() ? 0 : m_arrays[size_t(*it)].count;
}

QString ScriptRun::elementKey(const Element &e) const
{
    return m_arrays[size_t(e.array)].name + IndexOpen + QString::number(e.index) + IndexClose;
}

// Out of the execution loop: inline there, its reading of the index
// costs the loop's other instructions more than the call.
int ScriptRun::elementAt(int ref) const
{
    return elementHere(ref);
}

// An element at another place than the end of its array: the index
// grows to it, or a first element of that index is kept.
void ScriptRun::placeElement(ArrayInfo &a, qint64 index, int at)
{
    if (index > qint64(a.first.size()))
        a.first.growTo(size_t(index) + 1, -1);
    if (a.first[size_t(index)] < 0)
        a.first[size_t(index)] = at;
}

// Removes every element whose key begins with the name and the code of "[".
void ScriptRun::removeArray(const QString &name)
{
    const QString prefix = name + IndexOpen;
    std::vector<char> gone(m_arrays.size());
    for (size_t i = 0; i < m_arrays.size(); ++i)
        gone[i] = m_arrays[i].name == name || m_arrays[i].name.startsWith(prefix);
    const auto e = std::remove_if(m_elems.begin(), m_elems.end(),
                                  [&](const Element &x) { return gone[size_t(x.array)] != 0; });
    if (e != m_elems.end()) {
        m_elems.erase(e, m_elems.end());
        rebuildElementIndex();
    }
}

void ScriptRun::rebuildElementIndex()
{
    for (ArrayInfo &a : m_arrays) {
        a.count = 0;
        a.first.clear();
    }
    std::fill(m_groupCounts.begin(), m_groupCounts.end(), 0);
    for (size_t i = 0; i < m_elems.size(); ++i) {
        const Element &e = m_elems[i];
        ArrayInfo &a = m_arrays[size_t(e.array)];
        ++a.count;
        ++m_groupCounts[size_t(a.group)];
        if (e.index >= qint64(a.first.size()))
            a.first.growTo(size_t(e.index) + 1, -1);
        if (a.first[size_t(e.index)] < 0)
            a.first[size_t(e.index)] = int(i);
    }
}

namespace {

// An index as keys write it: decimal digits without a leading zero.
std::optional<qint64> keyIndex(QStringView t)
{
    if (t.isEmpty() || t.size() > 15 || (t.size() > 1 && t.front() == u'0'))
        return std::nullopt;
    qint64 k = 0;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        k = k * 10 + (c.unicode() - u'0');
    }
    return k;
}

} // namespace

int ScriptRun::elementOfKey(const QString &key) const
{
    if (key.size() < 3 || key.back() != IndexClose)
        return -1;
    const qsizetype open = key.lastIndexOf(IndexOpen);
    if (open < 0)
        return -1;
    const auto k = keyIndex(QStringView(key).sliced(open + 1, key.size() - open - 2));
    if (!k)
        return -1;
    const auto it = m_arrayIds.constFind(key.left(open));
    if (it == m_arrayIds.constEnd())
        return -1;
    const ArrayInfo &a = m_arrays[size_t(*it)];
    return *k < qint64(a.first.size()) ? a.first[size_t(*k)] : -1;
}

// A reference token of the form name, "[", index, "]" with a plain name
// and an index that is digits or a variable name gets an entry; others
// (nested brackets, quoted parts) are read the general way.
int ScriptRun::elementRef(const QString &t)
{
    if (const auto it = m_refIds.constFind(t); it != m_refIds.constEnd())
        return *it;
    const qsizetype open = t.indexOf(IndexOpen);
    if (open <= 0 || t.size() < open + 3 || t.back() != IndexClose || t.count(IndexOpen) != 1 ||
        t.count(IndexClose) != 1 || t.contains(u' ') || t.contains(Quote))
        return -1;
    const QString index = t.sliced(open + 1, t.size() - open - 2);
    ElementRef r;
    r.array = arrayId(t.left(open));
    const QChar c = index.front();
    if ((c >= u'0' && c <= u'9') || c == u'-')
        r.literal = keyIndex(index).value_or(-1);
    else
        r.indexVar = nameId(index);
    const int id = int(m_refs.size());
    m_refs.push_back(r);
    m_refIds.insert(t, id);
    return id;
}
