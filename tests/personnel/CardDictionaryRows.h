#pragma once
// Rows of the card dictionary written straight into a data folder's table,
// as a clerk's settings would leave them: each row visible, what a test does
// not name left blank.
#include "platform/db/DbfTable.h"
#include "shell/CardDictionary.h"

#include <QString>
#include <gtest/gtest.h>

struct DictionaryRow
{
    QString name;    // the column
    QString type;    // C, S, N, F, D
    QString width;   // of C and S
    QString caption;
    QString base = PersonnelTable;
    QString displayWidth = QStringLiteral("33");
    QString lookup = {};
    QString captionEn = {};
};

inline void appendDictionaryRow(const QString &folder, const DictionaryRow &row)
{
    DbfTable t;
    ASSERT_TRUE(t.open(folder, CardDictionaryTable)) << t.errorText().toStdString();
    ASSERT_TRUE(t.append());
    EXPECT_TRUE(t.setValue(QStringLiteral("file_n"), row.name)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue(QStringLiteral("file_c"), row.caption)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue(QStringLiteral("file_t"), row.type)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue(QStringLiteral("file_w"), row.width)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue(QStringLiteral("file_v"), row.displayWidth)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue(QStringLiteral("file_s"), row.lookup)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue(QStringLiteral("file_ce"), row.captionEn)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue(QStringLiteral("base"), row.base)) << t.errorText().toStdString();
    EXPECT_TRUE(t.setValue(QStringLiteral("vis"), QStringLiteral("*"))) << t.errorText().toStdString();
    ASSERT_TRUE(t.post()) << t.errorText().toStdString();
}
