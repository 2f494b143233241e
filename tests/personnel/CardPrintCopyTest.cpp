// The print copy of a list: a copy that cannot be finished leaves the
// former one standing as it was.
#include "personnel/CardList.h"
#include "support/CurrentFolder.h"
#include "platform/db/DbfTable.h"
#include "platform/os/SafeFile.h"
#include "shell/CardDictionary.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

CardFieldRow printColumn(const char *name, const char *type, const char *width = "")
{
    CardFieldRow r;
    r.file_n = QString::fromLatin1(name);
    r.file_c = QString::fromLatin1(name);
    r.file_t = QString::fromLatin1(type);
    r.file_w = QString::fromLatin1(width);
    return r;
}

} // namespace

// A value the copy refuses (a salary too wide for the copy's number)
// ends it with the copy's message, and the former copy stays whole under
// its name, with no scratch file left beside it.
TEST(CardPrintCopy, AValueTheCopyRefusesLeavesTheFormerCopy)
{
    CurrentFolder here;
    const QString folder = here.dir.path();
    ASSERT_TRUE(DbfTable::create(folder, QStringLiteral("LIST.DBF"),
                                 {FieldDef(QStringLiteral("FIO"), 'C', 20), FieldDef(QStringLiteral("OKLAD"), 'N', 18, 2)}));
    DbfTable list;
    ASSERT_TRUE(list.open(folder, QStringLiteral("LIST.DBF"), OpenMode::Exclusive));
    for (const auto &[fio, oklad] : {std::pair{"Первый", 100.5}, std::pair{"Второй", 200.0}}) {
        ASSERT_TRUE(list.append());
        ASSERT_TRUE(list.setValue(0, QString::fromUtf8(fio)) && list.setValue(1, oklad));
        ASSERT_TRUE(list.post()) << list.errorText().toStdString();
    }
    const QList<CardFieldRow> columns{printColumn("FIO", "C", "20"), printColumn("OKLAD", "F", "12")};
    QString error;
    ASSERT_TRUE(CardList::buildPrintCopyOf(columns, list, &error)) << error.toStdString();
    QByteArray former;
    ASSERT_TRUE(SafeFile::readAll(QStringLiteral("DANN_C.DBF"), &former));

    ASSERT_TRUE(list.moveToRow(1) && list.edit() && list.setValue(1, 123456789012345.0));
    ASSERT_TRUE(list.post()) << list.errorText().toStdString();
    error.clear();
    EXPECT_FALSE(CardList::buildPrintCopyOf(columns, list, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("не помещается"))) << error.toStdString();
    QByteArray now;
    ASSERT_TRUE(SafeFile::readAll(QStringLiteral("DANN_C.DBF"), &now));
    EXPECT_TRUE(now == former);
    const QStringList left = QDir(folder).entryList({QStringLiteral("DANN_C*")}, QDir::Files);
    EXPECT_EQ(left, QStringList{QStringLiteral("DANN_C.DBF")});
    EXPECT_TRUE(SafeFile::leftovers(folder, {QStringLiteral("DANN_C.DBF")}).isEmpty());
}
