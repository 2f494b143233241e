// Index tags: their definitions kept in our .MDX or .CDX file, the order
// built from the table and kept in step with its writes, choosing the
// active tag and seeking a key in it.
#include "DbfTableInternal.h"

#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <functional>

// The (last) tag of that name, -1 when there is none.
int DbfTable::Impl::tagNamed(const QString &name) const
{
    // Names are compared exactly, so callers pass them trimmed and in upper case, as the tags
    // store them. No stored name is empty, so the empty name activeIndex gives for no active tag
    // comes back as -1.
    int found = -1;
    for (size_t i = 0; i < tags.size(); ++i)
        if (tags[i].def.name == name)
            found = int(i);
    return found;
}

// The order of the tag's entries, for sorts and searches.
auto DbfTable::Impl::inOrder(const Tag &t) const
{
    // The lambda refers to t and does not copy it, so it is only good while that tag stays in
    // place.
    return [this, &t](const Entry &a, const Entry &b) { return less(t, a, b); };
}

// Equal keys fall back to the record number, so no two records tie and a binary search can find
// one exact entry. The number rises in a descending tag too: negating c leaves 0 as it is, so
// records 3 and 7 with the same key stand as 3, 7 either way.
bool DbfTable::Impl::less(const Tag &t, const Entry &a, const Entry &b) const
{
    int c;
    if (t.key.isNumeric())
        c = a.num < b.num ? -1 : (a.num > b.num ? 1 : 0);
    else
        c = a.text.compare(b.text);
    if (t.def.descending)
        c = -c;
    return c != 0 ? c < 0 : a.rec < b.rec;
}

// The key comes from the bytes at r, not from the table, so a record's former bytes give its
// former entry. Only num or text is filled, the one that less compares for this tag.
Entry DbfTable::Impl::entryOf(const Tag &t, const char *r, int rec) const
{
    Entry e;
    e.rec = rec;
    const QVariant k = t.key.keyOf([this, r](int f) { return value(r, f); });
    if (t.key.isNumeric())
        e.num = k.toDouble();
    else
        e.text = k.toString();
    return e;
}

// Reads the whole table once. Until then removeEntry and insertEntry skip the tag, which loses
// nothing, as the build takes the records as they stand by that time.
void DbfTable::Impl::build(Tag &t)
{
    if (t.built)
        return;
    t.entries.clear();
    t.entries.reserve(size_t(L.recordCount));
    for (int rec = 1; rec <= L.recordCount; ++rec) {
        const char *r = raw(rec);
        if (!r)
            break;
        t.entries.push_back(entryOf(t, r, rec));
    }
    std::sort(t.entries.begin(), t.entries.end(), inOrder(t));
    t.built = true;
    posValid = false;
}

// oldRecord must be the record's bytes from before the change, since the entry is searched for by
// the key they give. Positions after the entry shift, hence posValid.
void DbfTable::Impl::removeEntry(Tag &t, const char *oldRecord, int rec)
{
    if (!t.built)
        return;
    const Entry e = entryOf(t, oldRecord, rec);
    auto it = std::lower_bound(t.entries.begin(), t.entries.end(), e, inOrder(t));
    if (it != t.entries.end() && it->rec == rec) {
        t.entries.erase(it);
    } else {
        // Should not happen; fall back to a search by number.
        auto jt = std::find_if(t.entries.begin(), t.entries.end(), [rec](const Entry &x) { return x.rec == rec; });
        if (jt != t.entries.end())
            t.entries.erase(jt);
    }
    posValid = false;
}

// Inserting at the lower bound keeps the entries sorted without a new sort. Nothing checks for an
// entry the record already has, so a changed record goes through removeEntry first.
void DbfTable::Impl::insertEntry(Tag &t, const char *record, int rec)
{
    if (!t.built)
        return;
    const Entry e = entryOf(t, record, rec);
    auto it = std::lower_bound(t.entries.begin(), t.entries.end(), e, inOrder(t));
    t.entries.insert(it, e);
    posValid = false;
}

bool DbfTable::Impl::isOurIndexFile(const QString &p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) && f.readLine(64).trimmed() == kIndexMagic;
}

// ".CDX" for FoxPro, ".MDX" for dBase; a table opened as the other type
// still finds its tags in our file of the other name.
QString DbfTable::Impl::indexPath() const
{
    // For a FoxPro table ORDERS.DBF: ORDERS.CDX if it exists, whoever wrote it; else ORDERS.MDX if
    // it starts with our first line; else ORDERS.CDX again, as the name for a new file.
    const QFileInfo fi(path);
    const bool fox = format == TableFormat::FoxPro;
    const QString own = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + (fox ? QStringLiteral(".CDX") : QStringLiteral(".MDX")));
    if (QFile::exists(own))
        return own;
    const QString other = PathResolver::resolveIn(fi.absolutePath(), fi.completeBaseName() + (fox ? QStringLiteral(".MDX") : QStringLiteral(".CDX")));
    return isOurIndexFile(other) ? other : own;
}

// Reads definitions only; the tags start unbuilt. A missing or unreadable file just leaves the
// table without tags, while one with another first line also sets indexForeign.
void DbfTable::Impl::loadIndexFile()
{
    tags.clear();
    active = -1;
    indexForeign = false;
    QFile f(indexPath());
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.read(1 << 20);
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines[0].trimmed() != kIndexMagic) {
        indexForeign = true;
        return;
    }
    // A tag's line is TAG, name, expression and direction, parted by tabs. D means descending and
    // anything else ascending. Other lines are passed over, among them the empty piece after the
    // last newline.
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> parts = lines[i].split('\t');
        if (parts.size() < 4 || parts[0] != "TAG")
            continue;
        Tag t;
        t.def.name = QString::fromUtf8(parts[1]).trimmed().toUpper();
        t.def.expression = QString::fromUtf8(parts[2]).trimmed();
        t.def.descending = parts[3].trimmed() == "D";
        // A tag that no longer fits the table's fields is dropped.
        if (t.def.name.isEmpty() || !t.key.parse(t.def.expression, L.fields))
            continue;
        tags.push_back(std::move(t));
    }
}

// Writes the whole list anew in the form loadIndexFile reads; the sorted entries are not saved.
// With no tags left, an existing file is cut down to its first line, but none is created.
bool DbfTable::Impl::saveIndexFile()
{
    const QString p = indexPath();
    if (tags.empty() && !QFile::exists(p))
        return true;
    QByteArray out(kIndexMagic);
    out += '\n';
    for (const Tag &t : tags)
        out += "TAG\t" + t.def.name.toUtf8() + '\t' + t.def.expression.toUtf8() + '\t'
               + (t.def.descending ? "D" : "A") + '\n';
    QString err;
    if (!SafeFile::writeAtomic(p, out, &err))
        return fail(QStringLiteral("Ошибка записи индекса %1: %2").arg(p, err));
    indexForeign = false;
    // The header may still promise a production index of dBase or a
    // structural one of FoxPro; ours is neither, so other programs must
    // not look for one.
    if ((L.flags & 0x01) && writable && !readOnly) {
        // Only the lowest bit is cleared, so flags 0x03 become 0x02. L.flags changes only once the
        // byte is written; after a failed write the next save tries again.
        const char zero = char(L.flags & ~0x01);
        if (pwriteAll(fd, &zero, 1, 28)) {
            L.flags = quint8(zero);
            dataDirty = true;
            // A failed flush marks the table's flushes broken: the next
            // write or close that counts on it fails and says so.
            (void)settle();
        }
    }
    return true;
}

// The definitions stay, so each tag can be built again from the table's current records.
void DbfTable::Impl::dropIndexes()
{
    for (Tag &t : tags) {
        t.built = false;
        t.entries.clear();
    }
}

// An empty name leaves no tag active. The name is looked up before browseMode, so an unknown one
// changes nothing.
bool DbfTable::setActiveIndex(const QString &name)
{
    if (d->fd < 0)
        return d->fail(QStringLiteral("Таблица не открыта"));
    const QString want = name.trimmed().toUpper();
    int idx = -1;
    if (!want.isEmpty()) {
        idx = d->tagNamed(want);
        if (idx < 0)
            return d->fail(QStringLiteral("Индекс %1 не найден в таблице %2").arg(name.trimmed(), d->name()));
    }
    if (!d->browseMode())
        return false;
    // The record is remembered by number because its position differs from one order to another;
    // posOfRec can only be asked after ensureOrder has set up the new one. If the record is no
    // longer visible, the table goes to the first row.
    const int keep = d->cur;
    d->active = idx;
    d->posValid = false;
    d->invalidateRows();
    d->ensureOrder();
    if (keep > 0 && d->visible(keep)) {
        d->setCurrent(d->posOfRec(keep));
        d->eof = d->bof = false;
    } else {
        first();
    }
    emit dataReset();
    return true;
}

QString DbfTable::activeIndex() const
{
    return d->active >= 0 ? d->tags[size_t(d->active)].def.name : QString();
}

// A tag of the same name is replaced in its place, others are added at the end. The expression is
// parsed before d->tags is touched, so a bad one leaves the list as it was.
bool DbfTable::addIndex(const QString &name, const QString &expression, bool descending)
{
    if (!d->checkWritable())
        return false;
    const QString n = name.trimmed().toUpper();
    if (n.isEmpty() || n.size() > 10)
        return d->fail(QStringLiteral("Недопустимое имя индекса «%1»").arg(name));
    Tag t;
    t.def.name = n;
    t.def.expression = expression.trimmed();
    t.def.descending = descending;
    QString err;
    if (!t.key.parse(t.def.expression, d->L.fields, &err))
        return d->fail(QStringLiteral("Ошибка в выражении индекса «%1» таблицы %2: %3").arg(expression.trimmed(), d->name(), err));
    // active is an index into tags, so it is found again by name once the list is rebuilt.
    const QString keepActive = activeIndex();
    auto old = std::move(d->tags);
    d->tags.clear();
    bool replaced = false;
    for (Tag &o : old) {
        if (o.def.name == n) {
            d->tags.push_back(std::move(t));
            replaced = true;
        } else {
            d->tags.push_back(std::move(o));
        }
    }
    if (!replaced)
        d->tags.push_back(std::move(t));
    d->active = d->tagNamed(keepActive);
    d->posValid = false;
    d->invalidateRows();
    return d->saveIndexFile();
}

bool DbfTable::deleteIndex(const QString &name)
{
    if (!d->checkWritable())
        return false;
    const QString n = name.trimmed().toUpper();
    for (size_t i = 0; i < d->tags.size(); ++i) {
        if (d->tags[i].def.name != n)
            continue;
        const QString keepActive = activeIndex();
        d->tags.erase(d->tags.begin() + qptrdiff(i));
        // Erasing shifts the tags behind: with the third of three active and the first deleted,
        // active goes from 2 to 1.
        d->active = d->tagNamed(keepActive);
        d->posValid = false;
        d->invalidateRows();
        if (keepActive == n)
            emit dataReset();
        return d->saveIndexFile();
    }
    return d->fail(QStringLiteral("Индекс %1 не найден в таблице %2").arg(name.trimmed(), d->name()));
}

QList<IndexDef> DbfTable::indexes() const
{
    QList<IndexDef> out;
    for (const Tag &t : d->tags)
        out.append(t.def);
    return out;
}

// An exact search that finds nothing returns false and leaves the current row alone. With nearest,
// the first visible entry at or after the key is taken, and the last row when there is none.
bool DbfTable::seek(const QVariant &key, bool nearest)
{
    if (d->fd < 0)
        return d->fail(QStringLiteral("Таблица не открыта"));
    if (d->active < 0)
        return d->fail(QStringLiteral("Для поиска по ключу в таблице %1 не выбран индекс").arg(d->name()));
    if (!d->browseMode())
        return false;
    d->ensureOrder();
    const Tag &t = d->tags[size_t(d->active)];
    const auto &e = t.entries;
    const bool desc = t.def.descending;
    size_t lo = 0;
    std::function<int(const Entry &)> cmp; // entry against key, in key order
    if (t.key.isNumeric()) {
        double k = 0;
        if (key.typeId() == QMetaType::QString) {
            const auto v = NumberText::parse(key.toString().trimmed());
            if (!v)
                return d->fail(QStringLiteral("«%1» не число").arg(key.toString()));
            k = *v;
        } else {
            k = key.toDouble();
        }
        cmp = [k](const Entry &x) { return x.num < k ? -1 : (x.num > k ? 1 : 0); };
    } else {
        // Year, month, day with leading zeros makes text order the order of dates: 5 March 2024
        // becomes 20240305.
        const QString k = key.typeId() == QMetaType::QDate ? key.toDate().toString(QStringLiteral("yyyyMMdd"))
                                                           : key.toString();
        // Only as much of the entry as the key is long is compared, so IV finds IVANOV, and an
        // empty key matches every entry. Cutting the texts does not disturb their order, which the
        // search below relies on.
        cmp = [k](const Entry &x) { return QStringView(x.text).left(k.size()).compare(k); };
    }
    // First entry not before the key in the index's own order.
    lo = size_t(std::partition_point(e.begin(), e.end(), [&](const Entry &x) {
                    const int c = cmp(x);
                    return desc ? c > 0 : c < 0;
                }) - e.begin());
    for (size_t i = lo; i < e.size(); ++i) {
        if (!nearest && cmp(e[i]) != 0)
            break;
        // Entries cover hidden records too, so these are stepped over. Equal keys stand together,
        // which is why an exact search may end at the first different one.
        if (d->visible(e[i].rec)) {
            d->setCurrent(int(i));
            d->eof = d->bof = false;
            emit currentChanged();
            return true;
        }
    }
    if (nearest) {
        last();
        return true;
    }
    return false;
}
