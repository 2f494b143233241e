// The day codes and totals a month table's rows repeat, encoded once and
// put into many records, in a Visual FoxPro table of nullable fields: each
// record gets the bytes and the null bits setFieldValue gives, and reads
// back its values, not nulls.
#include "support/QStringPrinter.h"
#include "support/TempDir.h"
#include "support/VfpTable.h"
#include "timesheet/TimesheetTables.h"

#include <gtest/gtest.h>

TEST(TimesheetEncodedValues, NullableFieldsGetTheirNullBitsAsSetFieldValueGives)
{
    TempDir tmp;
    tmp.write(u"T.DBF"_qs, vfpTable({{"KOD", 'N', 6, 0, false},
                                     {"D1", 'C', 2, 0, true},
                                     {"D2", 'C', 2, 0, true},
                                     {"TOT", 'N', 6, 1, true},
                                     {"NOTE", 'C', 3, 0, false}},
                                    4));
    DbfTable t;
    ASSERT_TRUE(t.open(tmp.path(), u"T.DBF"_qs, OpenMode::Exclusive)) << t.errorText().toStdString();
    ASSERT_FALSE(t.isReadOnly()) << t.readOnlyReason().toStdString();
    const int d1 = t.fieldIndex(u"D1"_qs), d2 = t.fieldIndex(u"D2"_qs), tot = t.fieldIndex(u"TOT"_qs);
    ASSERT_TRUE(t.fieldCanBeNull(d1) && t.fieldCanBeNull(tot));
    // The same values in record after record: the first encodes them, the
    // others take them as encoded.
    struct Put
    {
        int field;
        QString text;
    };
    const QList<Put> puts{{d1, u"Я"_qs}, {d2, u"Б"_qs}, {tot, u"8,5"_qs}};
    EncodedValues encoded;
    for (int rec = 1; rec <= 4; ++rec) {
        SCOPED_TRACE(rec);
        QByteArray viaCache(t.rawRecord(rec), t.recordLength()), viaSet = viaCache;
        ASSERT_TRUE(t.fieldIsNull(viaCache.constData(), d1));
        for (const Put &p : puts) {
            // The last record gets a null total first: its bit then goes.
            if (rec == 4 && p.field == tot) {
                ASSERT_TRUE(t.setFieldValue(&viaCache, tot, QVariant()));
                ASSERT_TRUE(t.fieldIsNull(viaCache.constData(), tot));
            }
            ASSERT_TRUE(encoded.put(t, &viaCache, p.field, p.text)) << t.errorText().toStdString();
            ASSERT_TRUE(t.setFieldValue(&viaSet, p.field, p.text));
        }
        EXPECT_EQ(viaCache, viaSet);
        ASSERT_TRUE(t.writeRecord(rec, viaCache)) << t.errorText().toStdString();
    }
    ASSERT_TRUE(t.close());

    ASSERT_TRUE(t.open(tmp.path(), u"T.DBF"_qs));
    for (int rec = 1; rec <= 4; ++rec) {
        SCOPED_TRACE(rec);
        const char *r = t.rawRecord(rec);
        EXPECT_FALSE(t.fieldIsNull(r, d1));
        EXPECT_FALSE(t.fieldIsNull(r, tot));
        EXPECT_EQ(t.fieldText(r, d1), u"Я"_qs);
        EXPECT_EQ(t.fieldText(r, d2), u"Б"_qs);
        EXPECT_EQ(t.fieldValue(r, tot).toDouble(), 8.5);
    }
}
