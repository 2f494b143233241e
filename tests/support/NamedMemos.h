#pragma once
// Tables whose records carry their own name in a memo, for the tests of
// writes under a failing disk: a record that shows another record's memo
// tells that a table and its memo file went apart.
#include "platform/db/DbfTable.h"

#include <QStringList>
#include <gtest/gtest.h>

struct NamedMemos
{
    // The memo grows with the name, so that memos of different names take
    // different numbers of blocks.
    int dotsPerLetter;

    QString memoOf(const QString &name) const
    {
        return QStringLiteral("memo of ") + name + QString(name.size() * dotsPerLetter, u'.');
    }

    // The table made afresh with a record for each name.
    void create(const QString &folder, const QString &table, const QStringList &names) const
    {
        QString error;
        ASSERT_TRUE(DbfTable::create(folder, table,
                                     {FieldDef(QStringLiteral("NAME"), 'C', 10), FieldDef(QStringLiteral("NOTE"), 'M', 10)},
                                     TableFormat::DBase, &error))
            << error.toStdString();
        DbfTable t;
        ASSERT_TRUE(t.open(folder, table, OpenMode::Exclusive)) << t.errorText().toStdString();
        for (const QString &n : names)
            ASSERT_TRUE(append(t, n)) << t.errorText().toStdString();
    }

    bool append(DbfTable &t, const QString &name) const
    {
        return t.append() && t.setValue(QStringLiteral("NAME"), name)
               && t.setValue(QStringLiteral("NOTE"), memoOf(name)) && t.post();
    }

    // The name of each record ("<name> with another memo" where the memo is
    // not its own); the open's message when the table does not open, the
    // reason when it opens damaged (*opened false in both).
    QStringList read(const QString &folder, const QString &table, bool *opened = nullptr) const
    {
        DbfTable t;
        const bool whole = t.open(folder, table) && !t.isDamaged();
        if (opened)
            *opened = whole;
        if (!t.isActive())
            return {t.errorText()};
        if (!whole)
            return {t.readOnlyReason()};
        QStringList out;
        for (t.first(); !t.eof(); t.next()) {
            const QString n = t.text(QStringLiteral("NAME")).trimmed();
            out << (t.text(QStringLiteral("NOTE")) == memoOf(n) ? n : n + QStringLiteral(" with another memo"));
        }
        return out;
    }
};
