#pragma once
// What the card-file list and the common bases view share as windows: the
// employee query behind the grid, its row changes heard only while the
// grid is attached, and the start of the list's print job.
#include "shell/CardDictionary.h"
#include "shell/SystemWindow.h"

#include <QList>
#include <functional>
#include <memory>

class QTableView;
class SqlQuery;

class CardListWindow : public SystemChild
{
    Q_OBJECT
public:
    using SystemChild::SystemChild;
    ~CardListWindow() override;

    // Puts the grid and the query on the row; false when there is none.
    virtual bool goToRow(int row) = 0;
    // The list's print or Excel job.
    virtual void PrintList() = 0;

protected:
    // While the grid is attached, its current row moves the query, then
    // changed (the window's data-change step) runs.
    void followCurrentRow(QTableView *grid, const std::function<void()> &changed);
    // The relayed print command: the job, then both requests cleared.
    void printOnRequest();
    // The print copy over rows with the row changes held (the copy reads the
    // whole list), the list back on its first row, then the job's texts
    // under the caption that row leaves. false, said, when the copy failed.
    bool startListPrint(const QList<CardFieldRow> &rows);

    std::unique_ptr<SqlQuery> m_query;
    bool m_attached = false;
};
