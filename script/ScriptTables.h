#pragma once
// The ten table aliases of one script run (T1 to T9 and T0) and the found
// mark of the searches. They live as long as the run: closed when the
// statements are split and when the run's window closes, so nothing of an
// alias survives the run.
#include "platform/db/DbfTable.h"

#include <QString>
#include <array>
#include <memory>

class TableAliases
{
public:
    static constexpr int Count = 10;

    struct Alias
    {
        QString name;        // "T1" .. "T0"
        QString fileName;    // as NAME set it
        bool foxPro = false; // after CREATEBEGIN, for the rest of the run
        QString index;       // active index name, "" natural order
        QString filter;      // filter expression
        bool filterOn = false;
        bool exclusive = false; // only inside ADDINDEX and DELETEINDEX
        FieldDefs definitions;  // collected by CREATEADD
        std::unique_ptr<DbfTable> table;

        bool isOpen() const { return table && table->isActive(); }
        // Past the last record; a closed alias counts as at its end.
        bool atEnd() const { return !isOpen() || table->eof(); }
        // False (the table's errorText() says why) when the writes since
        // the last flush could not be flushed.
        [[nodiscard]] bool close();
    };

    TableAliases();
    ~TableAliases();

    // The alias of "T1".."T9","T0" (the first two characters), -1 for any
    // other text.
    static int indexOf(QStringView name);

    Alias &at(int i) { return m_aliases[size_t(i)]; }
    const Alias &at(int i) const { return m_aliases[size_t(i)]; }
    // Every alias closed and its filter removed; the found mark stays.
    void closeAll();
    QString found; // ".T.", ".F." or empty before any search

private:
    std::array<Alias, Count> m_aliases;
};
