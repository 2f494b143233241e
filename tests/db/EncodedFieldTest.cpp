// Values encoded once and put into many records, and fields taken from one
// record into others, in a Visual FoxPro table of nullable fields: the
// field's bytes and its null bit go together, the other fields' bits stay.
#include "platform/db/DbfTable.h"
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/VfpTable.h"

#include <gtest/gtest.h>

namespace {

class EncodedFields : public testing::Test
{
protected:
    void SetUp() override
    {
        tmp.write(u"T.DBF"_qs, vfpTable({{"KOD", 'N', 6, 0, false},
                                         {"D1", 'C', 2, 0, true},
                                         {"D2", 'C', 2, 0, true},
                                         {"TOT", 'N', 6, 1, true},
                                         {"DAY", 'D', 8, 0, true}},
                                        2));
        ASSERT_TRUE(t.open(tmp.path(), u"T.DBF"_qs, OpenMode::Exclusive)) << t.errorText().toStdString();
        ASSERT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
        d1 = t.fieldIndex(u"D1"_qs);
        d2 = t.fieldIndex(u"D2"_qs);
        tot = t.fieldIndex(u"TOT"_qs);
        day = t.fieldIndex(u"DAY"_qs);
        nulls = QByteArray(t.rawRecord(1), t.recordLength());
    }
    TempDir tmp;
    DbfTable t;
    int d1 = -1, d2 = -1, tot = -1, day = -1;
    QByteArray nulls; // every nullable field null
};

} // namespace

TEST_F(EncodedFields, AnEncodedValueGivesTheBytesAndBitsOfSetFieldValue)
{
    const struct
    {
        const char *what;
        const char16_t *field;
        QVariant value;
    } cases[] = {
        {"a text", u"D1", u"Я"_qs},
        {"an empty text", u"D1", u""_qs},
        {"a number", u"TOT", 8.5},
        {"a number as text", u"TOT", u"12,5"_qs},
        {"an empty number", u"TOT", u""_qs},
        {"a date", u"DAY", QDate(2024, 5, 17)},
        {"null", u"TOT", QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const int field = t.fieldIndex(QString::fromUtf16(c.field));
        DbfTable::EncodedField e;
        ASSERT_TRUE(t.encodeField(field, c.value, &e)) << t.errorText().toStdString();
        // Into a record where it is null and into one where it holds a value.
        QByteArray valued = nulls;
        ASSERT_TRUE(t.setFieldValue(&valued, field, field == day ? QVariant(QDate(2001, 1, 1)) : QVariant(u"7"_qs)));
        for (const QByteArray &start : {nulls, valued}) {
            QByteArray put = start, set = start;
            t.putEncoded(&put, e);
            ASSERT_TRUE(t.setFieldValue(&set, field, c.value));
            EXPECT_EQ(put, set);
            EXPECT_EQ(t.fieldIsNull(put.constData(), field), t.fieldIsNull(set.constData(), field));
            EXPECT_TRUE(t.fieldIsNull(put.constData(), d2)) << "another field's bit stays";
        }
    }
    // A value that does not fit is refused with its message.
    DbfTable::EncodedField e;
    EXPECT_FALSE(t.encodeField(tot, 12345678.0, &e));
    EXPECT_FALSE(t.errorText().isEmpty());
}

TEST_F(EncodedFields, FieldsTakenFromOneRecordIntoAnotherCarryTheirNullBits)
{
    QByteArray from = nulls;
    ASSERT_TRUE(t.setFieldValue(&from, d1, u"Я"_qs));
    ASSERT_TRUE(t.setFieldValue(&from, tot, 3.5));
    const DbfTable::FieldSet set = t.fieldSet({tot, d1});
    const QByteArray taken = t.takeFields(from.constData(), set);

    QByteArray into = nulls;
    ASSERT_TRUE(t.setFieldValue(&into, d2, u"Б"_qs)); // not in the set: stays
    t.putFields(&into, set, taken);
    EXPECT_FALSE(t.fieldIsNull(into.constData(), d1));
    EXPECT_FALSE(t.fieldIsNull(into.constData(), tot));
    EXPECT_EQ(t.fieldText(into.constData(), d1), u"Я"_qs);
    EXPECT_EQ(t.fieldValue(into.constData(), tot).toDouble(), 3.5);
    EXPECT_EQ(t.fieldText(into.constData(), d2), u"Б"_qs);
    EXPECT_TRUE(t.fieldIsNull(into.constData(), day));

    // Taken null, put null.
    QByteArray valued = from;
    t.putFields(&valued, set, t.takeFields(nulls.constData(), set));
    EXPECT_TRUE(t.fieldIsNull(valued.constData(), d1));
    EXPECT_TRUE(t.fieldIsNull(valued.constData(), tot));

    // The blank of a field: as blankRecord has it, not null.
    QByteArray blanked = from;
    t.putEncoded(&blanked, t.blankField(d1));
    EXPECT_FALSE(t.fieldIsNull(blanked.constData(), d1));
    EXPECT_EQ(blanked.mid(t.fieldOffset(d1), 2), t.blankRecord().mid(t.fieldOffset(d1), 2));
    EXPECT_FALSE(t.fieldIsNull(blanked.constData(), tot)) << "another field's bit stays";
}
