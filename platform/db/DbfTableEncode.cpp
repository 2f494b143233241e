// Values stored into a record's bytes: numbers right-aligned and refused
// when too wide, texts in the table's page, dates, logical, Visual FoxPro
// fields and null bits; the blank record; the field copy between tables.
#include "DbfTableInternal.h"

#include "platform/os/NumberText.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <cmath>

namespace {

// A number as the table writes it for a field of that width and decimals:
// right-aligned, no leading zeros, the decimals in full, at most 15 digits,
// no "-0". Read and written again it gives the same bytes, since such a
// value is read to within far less than half its last decimal.
bool plainNumber(const char *p, int len, int decimals)
{
    // A false here costs only speed: FieldCopy::apply then parses the number and writes it afresh.
    // With two decimals "  12.50" passes, while " 012.50", "12.5" and "12.50 " do not.
    int i = 0;
    while (i < len && p[i] == ' ')
        ++i;
    const bool negative = i < len && p[i] == '-';
    if (negative)
        ++i;
    const int start = i;
    while (i < len && p[i] >= '0' && p[i] <= '9')
        ++i;
    const int whole = i - start;
    // An all-blank field ends here with no digit, so it is never copied as a number. A single zero
    // before the point is allowed, as in "0.50".
    if (whole == 0 || (whole > 1 && p[start] == '0'))
        return false;
    // Past the test above, two or more whole digits cannot begin with a zero, so the number is
    // already known to be nonzero.
    bool nonZero = whole > 1 || p[start] != '0';
    if (decimals > 0) {
        if (i >= len || p[i] != '.')
            return false;
        ++i;
        for (int k = 0; k < decimals; ++k, ++i) {
            if (i >= len || p[i] < '0' || p[i] > '9')
                return false;
            nonZero = nonZero || p[i] != '0';
        }
    }
    // The scan must end exactly at the field's end, which turns away trailing blanks and surplus
    // decimals. "-0.00" fails on its sign, because putNumber would write it as "0.00".
    return i == len && whole + decimals <= 15 && (nonZero || !negative);
}

// "yyyymmdd" of a date of years 1 to 9999.
void putDate(char *p, int y, int m, int d)
{
    // Filled from the last digit back, so a short year gets its leading zeros: the year 987
    // becomes "0987".
    for (int k = 3; k >= 0; --k, y /= 10)
        p[k] = char('0' + y % 10);
    p[4] = char('0' + m / 10);
    p[5] = char('0' + m % 10);
    p[6] = char('0' + d / 10);
    p[7] = char('0' + d % 10);
}

} // namespace

// A number right-aligned in its field; a value too wide for it is
// refused rather than cut.
bool DbfTable::Impl::putNumber(char *p, const FieldDef &f, double x) const
{
    char buf[NumberText::kFixedCapacity];
    int n = NumberText::formatFixedTo(buf, x, f.decimals);
    // A small negative value can come out as "-0.00". Its sign is dropped before the width is
    // tested, so the remaining "0.00" still fits a field four wide.
    if (n > 0 && buf[0] == '-' && std::all_of(buf + 1, buf + n, [](char c) { return c == '0' || c == '.'; })) {
        std::memmove(buf, buf + 1, size_t(n - 1));
        --n;
    }
    if (n > f.length)
        return fail(QStringLiteral("Значение %1 не помещается в поле %2 таблицы %3")
                        .arg(NumberText::format(x), f.name, name()));
    // Nothing is written to the field until the width has been accepted, so a refused value leaves
    // the old bytes in place. A value of 12.5 in a field 7 wide with 2 decimals becomes two blanks
    // and "12.50".
    std::memset(p, ' ', size_t(f.length - n));
    std::memcpy(p + f.length - n, buf, size_t(n));
    return true;
}

// Text in the table's page; a character the page has not is refused
// with a message naming the field, never stored as "?".
bool DbfTable::Impl::encodeFor(const FieldDef &f, const QString &text, QByteArray *out) const
{
    QChar bad;
    // The whole text is tested, before any cut to the field's width, so a character that would
    // have been cut off anyway is still refused.
    if (encodeTextExact(text, L.codePage, out, &bad))
        return true;
    return fail(QStringLiteral("Символ «%1» нельзя записать в поле %2 таблицы %3: его нет в кодовой странице %4")
                    .arg(bad, f.name, name())
                    .arg(int(L.codePage)));
}

// Both setFieldValue and encodeField store through here, and it relies on them for a valid index
// and a record of full length. It settles what counts as empty and handles the null bit;
// setValueOf writes the bytes by type.
bool DbfTable::Impl::setField(QByteArray *rec, int i, const QVariant &v)
{
    const FieldDef &f = L.fields[i];
    // Qt's invalid date is its "no date": the empty date, as a read gives.
    const bool noDate = (v.typeId() == QMetaType::QDate && !v.toDate().isValid())
                        || (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid());
    // A text of blanks empties a number, date or logical field instead of failing as unreadable.
    // In C and M fields it is a text like others and is kept as given.
    const bool null = v.isNull() || noDate
                      || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty() && f.type != 'C'
                          && f.type != 'M');
    if (L.nullBits.value(i, -1) >= 0) {
        // A nullable field of Visual FoxPro: null is its bit, with the
        // field's bytes blank.
        const bool wasNull = isNull(rec->constData(), i);
        // The bit is cleared before the value is stored, since a field whose bit stays set reads
        // as null whatever its bytes hold. The earlier state is kept in wasNull for a refusal.
        DbfTypes::setFlagBit(rec->data(), L, L.nullBits[i], false);
        // Only a null variant sets the bit. An invalid date or a blank text given to a number
        // field goes on to setValueOf, which stores an empty value with the bit cleared. As this
        // branch returns first, a nullable field can be made null even when setValueOf refuses its
        // type.
        if (v.isNull()) {
            const QByteArray blank = q->blankRecord();
            std::memcpy(rec->data() + L.offsets[i], blank.constData() + L.offsets[i], size_t(f.length));
            DbfTypes::setFlagBit(rec->data(), L, L.nullBits[i], true);
            return true;
        }
        if (!setValueOf(rec, i, v, null)) {
            DbfTypes::setFlagBit(rec->data(), L, L.nullBits[i], wasNull);
            return false;
        }
        return true;
    }
    return setValueOf(rec, i, v, null);
}

// A value given for a number field: a text in the system's notation
// (a comma taken for the point) or a number; false when it is neither.
bool DbfTable::Impl::numberOf(const QVariant &v, double *x)
{
    // "12,5" is read as 12.5. Infinity and NaN are refused even when the conversion succeeds, so
    // callers get a finite number whenever this returns true.
    bool ok = true;
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        s.replace(QLatin1Char(','), QLatin1Char('.'));
        const auto n = NumberText::parse(s);
        ok = n.has_value();
        *x = n.value_or(0);
    } else {
        *x = v.toDouble(&ok);
    }
    return ok && std::isfinite(*x);
}

// Writes the field's bytes according to its type and never touches the null bits, which are
// setField's work. The null argument means an empty value: blanks for N, F, D and L, zeros for T,
// Y, B and I, and an empty text for M.
bool DbfTable::Impl::setValueOf(QByteArray *rec, int i, const QVariant &v, bool null)
{
    const FieldDef &f = L.fields[i];
    char *p = rec->data() + L.offsets[i];
    const int len = f.length;
    switch (f.type) {
    case 'C': {
        QString t = v.toString();
        QByteArray b;
        if (!encodeFor(f, t, &b))
            return false;
        // A letter of several bytes is never cut in half: UTF-8 is cut
        // before the first byte of the character that does not fit.
        if (L.codePage == CodePage::Utf8 && b.size() > len) {
            // b is longer than len, so b[cut] exists on the first pass. With len 4 and the bytes
            // 61 62 63 C3 A9, b[4] is a continuation byte, so cut drops to 3; b[3] begins the
            // letter, and "abc" is kept whole.
            qsizetype cut = len;
            while (cut > 0 && (quint8(b[cut]) & 0xC0) == 0x80)
                --cut;
            b.truncate(cut);
        }
        // For the other multi-byte pages a byte alone does not tell where a character starts, so
        // whole characters are taken off the text and it is encoded again until it fits. Three
        // characters of two bytes in a field of 5 leave two characters and one blank. A surrogate
        // pair goes as one.
        while (multiByte && b.size() > len && !t.isEmpty()) {
            t.chop(t.size() > 1 && t.back().isLowSurrogate() ? 2 : 1);
            encodeTextExact(t, L.codePage, &b);
        }
        // The blanks go in first, so a shorter text leaves nothing of the old value behind it. In
        // a single-byte page a text too long is cut here without a message, unlike a number, which
        // is refused.
        std::memset(p, ' ', size_t(len));
        std::memcpy(p, b.constData(), size_t(qMin<qsizetype>(b.size(), len)));
        return true;
    }
    case 'T': {
        if (null) {
            std::memset(p, 0, 8);
            return true;
        }
        QDateTime dt;
        if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
        else {
            // The order matters: date with time first, then a date alone, taken as midnight, and
            // ISO form last. A text that matches none leaves dt invalid for putDateTime.
            const QString s = v.toString().trimmed();
            dt = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            if (!dt.isValid())
                dt = QDateTime(QDate::fromString(s, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
            if (!dt.isValid())
                dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        }
        if (!DbfTypes::putDateTime(p, dt))
            return fail(QStringLiteral("«%1» не дата и время (поле %2 таблицы %3)").arg(v.toString(), f.name, name()));
        return true;
    }
    case 'Y':
    case 'B': {
        // An empty value skips the reading and is stored as the zero x starts with, as these
        // fields have no blank form of their own here.
        double x = 0;
        if (!null && !numberOf(v, &x))
            return fail(QStringLiteral("«%1» не число (поле %2 таблицы %3)").arg(v.toString(), f.name, name()));
        if (f.type == 'B') {
            DbfTypes::putFloat64(p, x);
            return true;
        }
        if (!DbfTypes::putCurrency(p, x))
            return fail(QStringLiteral("Значение %1 не помещается в поле %2 таблицы %3")
                            .arg(NumberText::format(x), f.name, name()));
        return true;
    }
    case 'N':
    case 'F': {
        if (null) {
            std::memset(p, ' ', size_t(len));
            return true;
        }
        double x = 0;
        if (!numberOf(v, &x))
            return fail(QStringLiteral("«%1» не число (поле %2 таблицы %3)").arg(v.toString(), f.name, name()));
        return putNumber(p, f, x);
    }
    case 'D': {
        if (null) {
            std::memset(p, ' ', 8);
            return true;
        }
        QDate dt;
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            dt = v.toDate();
        else
            dt = QDate::fromString(v.toString().trimmed(), QStringLiteral("dd.MM.yyyy"));
        // The field has four digits for the year, so a date that Qt holds as valid but that lies
        // outside the years 1 to 9999 is refused, not cut.
        int y = 0, m = 0, dd = 0;
        dt.getDate(&y, &m, &dd);
        if (!dt.isValid() || y < 1 || y > 9999)
            return fail(QStringLiteral("«%1» не дата (поле %2 таблицы %3)").arg(v.toString(), f.name, name()));
        putDate(p, y, m, dd);
        return true;
    }
    case 'L': {
        if (null) {
            p[0] = ' ';
            return true;
        }
        bool b = v.toBool();
        // A text is judged by this list and not by Qt's own rule for texts, so "yes" or "0" stores
        // F. Case and surrounding blanks do not matter.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed().toUpper();
            b = t == QLatin1String("T") || t == QLatin1String(".T.") || t == QLatin1String("TRUE")
                || t == QLatin1String("Y") || t == QLatin1String("1");
        }
        p[0] = b ? 'T' : 'F';
        return true;
    }
    case 'I': {
        bool ok = true;
        double x = 0;
        if (!null) {
            // An unreadable text becomes NaN, so the one range test below refuses it together with
            // infinities and numbers too large.
            if (v.typeId() == QMetaType::QString)
                x = NumberText::parse(v.toString().trimmed()).value_or(std::nan(""));
            else
                x = v.toDouble(&ok);
        }
        // The range is tested before rounding: 2147483647.4 is refused though it would round to a
        // value that fits. This keeps the narrowing to 32 bits below free of overflow.
        if (!ok || !std::isfinite(x) || x < -2147483648.0 || x > 2147483647.0)
            return fail(QStringLiteral("Значение %1 не помещается в поле %2 таблицы %3")
                            .arg(v.toString(), f.name, name()));
        // Halves round away from zero: 2.5 is stored as 3 and -2.5 as -3.
        putLe32(p, quint32(qint32(std::llround(x))));
        return true;
    }
    case 'M':
        return writeMemo(f, p, len, null ? QString() : v.toString());
    default:
        // Types without a case above, such as G, P, W, V, Q and O, can be read but not stored from
        // a value.
        return fail(QStringLiteral("Поле %1 таблицы %2 нельзя изменить").arg(f.name, name()));
    }
}

// Gives a record in which no field is null. setField takes a nulled field's bytes from it, and
// encodeField and blankField cut their bytes out of it.
QByteArray DbfTable::blankRecord() const
{
    QByteArray r(d->L.recordLength, ' ');
    // Binary fields are blank as zeros, as their writer leaves them; so is
    // _NullFlags (no field null).
    for (int i = 0; i < d->L.fields.size(); ++i) {
        const FieldDef &f = d->L.fields[i];
        // A memo reference of 4 bytes is a binary block number and is blank as zero; a wider one
        // is text and stays blanks.
        const bool binary = f.type == 'I' || (f.length == 4 && (f.type == 'M' || f.type == 'G' || f.type == 'W'))
                            || (d->L.foxPro && (f.type == 'T' || f.type == 'Y' || f.type == 'B'));
        if (binary)
            std::memset(r.data() + d->L.offsets[i], 0, size_t(f.length));
    }
    if (d->L.nullFlagsOffset >= 0)
        std::memset(r.data() + d->L.nullFlagsOffset, 0, size_t(d->L.nullFlagsLength));
    return r;
}

bool DbfTable::setFieldValue(QByteArray *record, int index, const QVariant &value)
{
    if (!record || record->size() != d->L.recordLength)
        return d->fail(QStringLiteral("Неверная длина записи таблицы %1").arg(d->name()));
    if (index < 0 || index >= d->L.fields.size())
        return d->fail(QStringLiteral("Нет поля номер %1 в таблице %2").arg(index + 1).arg(d->name()));
    return d->setField(record, index, value);
}

// Does the conversion once so that putEncoded can place the result into many records by copying
// bytes. The value is stored into a blank record and the field's bytes and flag bits are cut out
// of it, so the rules and refusals are those of setField.
bool DbfTable::encodeField(int index, const QVariant &value, EncodedField *out)
{
    *out = EncodedField();
    if (index < 0 || index >= d->L.fields.size())
        return d->fail(QStringLiteral("Нет поля номер %1 в таблице %2").arg(index + 1).arg(d->name()));
    const FieldDef &f = d->L.fields[index];
    if (fieldKind(f) == FieldKind::Memo)
        return d->fail(QStringLiteral("Поле %1 таблицы %2 хранит примечание: его значение пишется в каждую запись")
                           .arg(f.name, d->name()));
    QByteArray scratch = blankRecord();
    if (!d->setField(&scratch, index, value))
        return false;
    out->m_field = index;
    out->m_bytes = scratch.mid(d->L.offsets[index], f.length);
    // Bit 10, for example, is byte 1 of the flags with mask 4. The bit is recorded when clear as
    // well as when set, since putEncoded must also clear a bit left by the old value. A field
    // without such a bit has -1 and is skipped.
    for (const int bit : {d->L.nullBits.value(index, -1), d->L.lengthBits.value(index, -1)}) {
        if (bit < 0 || d->L.nullFlagsOffset < 0 || bit / 8 >= d->L.nullFlagsLength)
            continue;
        const int at = d->L.nullFlagsOffset + bit / 8;
        const quint8 mask = quint8(1u << (bit % 8));
        out->m_flags.append({at, mask, quint8(quint8(scratch[at]) & mask)});
    }
    return true;
}

// The flag bits are recorded as clear, so the field becomes blank but not null, where setField
// with a null value would set the null bit. Memo fields are allowed here, unlike in encodeField:
// their blank is an empty reference and writes nothing to the memo file.
DbfTable::EncodedField DbfTable::blankField(int index) const
{
    EncodedField e;
    if (index < 0 || index >= d->L.fields.size())
        return e;
    e.m_field = index;
    e.m_bytes = blankRecord().mid(d->L.offsets[index], d->L.fields[index].length);
    for (const int bit : {d->L.nullBits.value(index, -1), d->L.lengthBits.value(index, -1)})
        if (bit >= 0 && d->L.nullFlagsOffset >= 0 && bit / 8 < d->L.nullFlagsLength)
            e.m_flags.append({d->L.nullFlagsOffset + bit / 8, quint8(1u << (bit % 8)), 0});
    return e;
}

// Works out once which bytes and flag bits a choice of fields covers, so that takeFields and
// putFields can move them as a few blocks. Numbers of fields that do not exist are passed over.
DbfTable::FieldSet DbfTable::fieldSet(const QList<int> &fields) const
{
    FieldSet set;
    QList<std::pair<int, int>> spans;
    // Keyed by byte, so the bits of several fields in one flag byte merge into one mask and that
    // byte is saved once.
    QMap<int, quint8> flags;
    for (const int i : fields) {
        if (i < 0 || i >= d->L.fields.size())
            continue;
        spans.append({d->L.offsets[i], d->L.fields[i].length});
        for (const int bit : {d->L.nullBits.value(i, -1), d->L.lengthBits.value(i, -1)})
            if (bit >= 0 && d->L.nullFlagsOffset >= 0 && bit / 8 < d->L.nullFlagsLength)
                flags[d->L.nullFlagsOffset + bit / 8] |= quint8(1u << (bit % 8));
    }
    std::sort(spans.begin(), spans.end());
    for (const auto &[at, length] : std::as_const(spans)) {
        // Sorted spans that touch or overlap become one: offset 1 with length 10 and offset 11
        // with length 5 give offset 1 with length 15. The larger end is kept, so a field listed
        // twice does no harm.
        if (!set.m_spans.isEmpty() && set.m_spans.last().first + set.m_spans.last().second >= at)
            set.m_spans.last().second = qMax(set.m_spans.last().second, at + length - set.m_spans.last().first);
        else
            set.m_spans.append({at, length});
    }
    for (auto it = flags.cbegin(); it != flags.cend(); ++it)
        set.m_flags.append({it.key(), it.value()});
    return set;
}

// The layout is all spans in order, then one masked byte for each flag entry; putFields reads it
// back in the same order, so the two must change together. The record must be a full one of this
// table, as only a null pointer is tested.
QByteArray DbfTable::takeFields(const char *record, const FieldSet &set) const
{
    QByteArray taken;
    if (!record)
        return taken;
    for (const auto &[at, length] : set.m_spans)
        taken.append(record + at, length);
    for (const auto &[at, mask] : set.m_flags)
        taken.append(char(quint8(record[at]) & mask));
    return taken;
}

void DbfTable::putFields(QByteArray *record, const FieldSet &set, const QByteArrayView &taken) const
{
    if (!record || record->size() != d->L.recordLength)
        return;
    // The length is the only check that the bytes were taken with this set. When it differs, the
    // record is left untouched and nothing is reported.
    qsizetype need = set.m_flags.size();
    for (const auto &span : set.m_spans)
        need += span.second;
    if (taken.size() != need)
        return;
    char *r = record->data();
    const char *from = taken.data();
    for (const auto &[at, length] : set.m_spans) {
        std::memcpy(r + at, from, size_t(length));
        from += length;
    }
    // Only the bits of the set's fields are replaced. With the byte 0101, mask 0001 and a taken
    // bit of 0, the result is 0100, and the neighbour's bit stays.
    for (const auto &[at, mask] : set.m_flags)
        r[at] = char((quint8(r[at]) & ~mask) | (quint8(*from++) & mask));
}

// The value must have been encoded by a table of the same layout, because its offsets and flag
// positions are used as they stand. An unusable record or value is ignored without a message.
void DbfTable::putEncoded(QByteArray *record, const EncodedField &value) const
{
    if (value.m_field < 0 || !record || record->size() != d->L.recordLength)
        return;
    char *r = record->data();
    std::memcpy(r + d->L.offsets[value.m_field], value.m_bytes.constData(), size_t(value.m_bytes.size()));
    for (const EncodedField::Flag &f : value.m_flags)
        r[f.offset] = char((quint8(r[f.offset]) & ~f.mask) | f.bits);
}

// Prepares one pair of fields so that apply can run for many records without choosing the way each
// time. Both tables are held by plain pointers and must outlive the result, and the offsets and
// lengths hold only while their layouts stay as they are.
DbfTable::FieldCopy DbfTable::fieldCopy(const DbfTable &source, int from, int to)
{
    FieldCopy c;
    c.source = &source;
    c.target = this;
    c.from = from;
    c.to = to;
    if (from < 0 || from >= source.d->L.fields.size() || to < 0 || to >= d->L.fields.size())
        return c;
    const FieldDef &a = source.d->L.fields[from];
    const FieldDef &b = d->L.fields[to];
    c.fromOffset = source.d->L.offsets[from];
    c.fromLength = a.length;
    c.toOffset = d->L.offsets[to];
    c.toLength = b.length;
    c.fromFloat = fieldKind(a) == FieldKind::Float;
    const auto number = [](char t) { return t == 'N' || t == 'F'; };
    // Null bits and Far East pages take the long way.
    if (source.d->L.nullFlagsOffset >= 0 || d->L.nullFlagsOffset >= 0 || source.d->multiByte || d->multiByte)
        return c;
    if (a.type == 'C' && b.type == 'C') {
        c.way = FieldCopy::Way::Text;
        // Each source byte is taken through its character to the byte of the target page.
        // sameBytes survives only if all 256 bytes map to themselves, which lets apply copy texts
        // without the table.
        for (int k = 0; k < 256; ++k) {
            const QChar ch(source.d->u16[k]);
            QByteArray one;
            c.fits[size_t(k)] = encodeTextExact(QStringView(&ch, 1), d->L.codePage, &one);
            c.bytes[size_t(k)] = c.fits[size_t(k)] ? one.at(0) : '?';
            c.sameBytes = c.sameBytes && c.bytes[size_t(k)] == char(k);
        }
    } else if (number(a.type) && number(b.type)) {
        c.way = FieldCopy::Way::Number;
        // Equal width and decimals are what allow a number's bytes to be copied as they are. An N
        // field and an F field may be paired.
        c.sameShape = a.length == b.length && a.decimals == b.decimals;
        c.decimals = b.decimals;
    } else if (a.type == 'D' && b.type == 'D') {
        c.way = FieldCopy::Way::Date;
    } else if (a.type == 'L' && b.type == 'L') {
        c.way = FieldCopy::Way::Logical;
    }
    return c;
}

// A null source value counts as success and leaves the target field as it was, so the record
// should hold the wanted default, such as a blank record, beforehand. The short ways in apply keep
// to the same rule.
bool DbfTable::FieldCopy::general(const char *sourceRecord, QByteArray *record) const
{
    const QVariant v = source->fieldValue(sourceRecord, from);
    return v.isNull() || target->setFieldValue(record, to, v);
}

bool DbfTable::FieldCopy::apply(const char *sourceRecord, QByteArray *record) const
{
    // A record of the wrong length goes the long way too, where setFieldValue refuses it with a
    // message if there is a value to store.
    if (way == Way::General || !sourceRecord || record->size() != target->d->L.recordLength)
        return general(sourceRecord, record);
    const char *s = sourceRecord + fromOffset;
    char *p = record->data() + toOffset;
    switch (way) {
    case Way::Text: {
        // Bytes of the same page into a field as wide, with no NUL among
        // them: the field as it stands (its trailing blanks are blanks).
        if (sameBytes && fromLength == toLength && !std::memchr(s, 0, size_t(fromLength))) {
            std::memcpy(p, s, size_t(fromLength));
            return true;
        }
        int n = fromLength;
        // Trailing blanks eight at a time: most fields are mostly blank.
        static constexpr quint64 kBlanks = 0x2020202020202020ULL;
        quint64 word;
        while (n >= 8 && (std::memcpy(&word, s + n - 8, 8), word == kBlanks))
            n -= 8;
        // NULs at the end are trimmed here as well, since the loop above stops at the first eight
        // bytes that are not all blanks.
        while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0'))
            --n;
        n = qMin(n, toLength);
        if (sameBytes) {
            std::memcpy(p, s, size_t(n));
        } else {
            for (int k = 0; k < n; ++k) {
                if (!fits[quint8(s[k])])
                    return general(sourceRecord, record); // refused with its message
                p[k] = bytes[quint8(s[k])];
            }
        }
        std::memset(p + n, ' ', size_t(toLength - n));
        return true;
    }
    case Way::Number: {
        // Without this test a number written differently, such as "007", would be copied as it
        // stands, where the long way writes it right-aligned as "7".
        if (sameShape && plainNumber(s, fromLength, decimals)) {
            std::memcpy(p, s, size_t(fromLength));
            return true;
        }
        double v = 0;
        if (!parseNumber(s, fromLength, &v))
            return true;
        // An integer field gives a whole number as plainValue does: 3.7 becomes 3, and a value too
        // large for 64 bits counts as null, leaving the target alone.
        if (!fromFloat) {
            if (!(std::fabs(v) < 9.0e18))
                return true;
            v = double(qint64(v));
        }
        if (!std::isfinite(v))
            return general(sourceRecord, record);
        return target->d->putNumber(p, target->d->L.fields[to], v);
    }
    case Way::Date: {
        // Digits alone are not enough: "20230230" names no day, counts as null and leaves the
        // target as it was.
        int y, m, dd;
        if (dateDigits(s, &y, &m, &dd) && QDate::isValid(y, m, dd))
            std::memcpy(p, s, 8); // a valid date writes its digits again
        return true;
    }
    case Way::Logical:
        // The letters are brought to T or F, as setValueOf writes them; a blank or another byte is
        // null and changes nothing.
        switch (s[0]) {
        case 'T': case 't': case 'Y': case 'y': p[0] = 'T'; return true;
        case 'F': case 'f': case 'N': case 'n': p[0] = 'F'; return true;
        default: return true;
        }
    case Way::General:
        break;
    }
    return general(sourceRecord, record);
}
