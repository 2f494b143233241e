/*
 * Checks that ReadMonthNames takes the names from a table in the given folder and falls back to
 * MonthNameUpper's names when that table is missing or damaged. The cases share one temporary
 * folder and run in order, each changing what the one before left there.
 */
#include "DialogTestSupport.h"
#include "shell/DateProcedures.h"
#include "shell/MonthNames.h"
#include "shell/Seams.h"
#include "support/TempDir.h"

#include <QDate>
#include <QFile>
#include <gtest/gtest.h>

namespace {
QStringList upperNames()
{
    QStringList names;
    for (int m = 1; m <= 12; ++m)
        names << MonthNameUpper(QDate(2000, m, 1));
    return names;
}
} // namespace

TEST(MonthNamesTest, FromTableAndFallback)
{
    TempDir dir;
    Seams::setMessageHandler([](const QString &) {});
    const QString folder = dir.path() + u'/';
    EXPECT_EQ(ReadMonthNames(folder), upperNames()); // missing
    dir.write(QStringLiteral("nammec.dbf"), QByteArray("\x03\x01\x01\x01garbage"));
    EXPECT_EQ(ReadMonthNames(folder), upperNames()); // damaged
    QFile::remove(dir.file(QStringLiteral("nammec.dbf")));
    starterTable(QStringLiteral("data"), QStringLiteral("nammec.dbf"), dir.path(), QStringLiteral("NamMec.DBF"));
    const QStringList names = ReadMonthNames(folder);
    ASSERT_EQ(names.size(), 12);
    EXPECT_EQ(names[2], QStringLiteral("МАРТ"));
    EXPECT_EQ(names[11], QStringLiteral("ДЕКАБРЬ"));
    // The handler outlives this test, so the silent one is taken out again.
    Seams::setMessageHandler({});
}
