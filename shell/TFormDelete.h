#pragma once
// Delete confirmation "            Удалить ?". The caller may put 3 into
// ConfirmFlag (and a file name into WorkMode) for the file caption, runs it
// modally and reads ConfirmFlag: 1 delete, 0 keep. The window only hides
// when closed and stays allocated until the program ends: create it with
// Create().
#include "SystemWindow.h"

class QFrame;
class QLabel;
class QPushButton;

class TFormDelete : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormDelete(QWidget *parent = nullptr);
    // A confirmation that lives until the program ends.
    static TFormDelete *Create();
    // Asks once, modally; the answer stands in ConfirmFlag.
    static void Ask();

    QFrame *Bevel1, *Bevel2;
    QLabel *Image1;
    QPushButton *BitBtnNoDel, *BitBtnDel;

    void BitBtnDelClick();
    void BitBtnNoDelClick();

protected:
    void FormCreate() override;
    void FormActivate() override;
    void EscapePressed() override { BitBtnNoDelClick(); }
};
