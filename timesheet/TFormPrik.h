#pragma once
// "Приказы": the window of the timesheet menu's " ... по группам". It shows a
// fixed tree of the kinds of orders and does nothing else; what the item
// should do for groups is not decided yet.
#include "shell/SystemWindow.h"

class QPushButton;
class QTreeWidget;

class TFormPrik : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormPrik(QWidget *parent = nullptr);

    static void Register();

    QTreeWidget *TreeView1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // "Закрыть"

protected:
    void FormCreate() override;
};
