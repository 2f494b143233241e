#pragma once
// About box "  О программе ...": product title and version, the author line
// up to the current year, a description with the maker's telephones, and
// links to the support site and to a mail to the makers. The texts are
// data of the installation (its configuration file).
#include "SystemWindow.h"

class QFrame;
class QLabel;
class QPushButton;

class TFormOpro : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormOpro(QWidget *parent = nullptr);

    QLabel *ProductName, *Copyright, *Comments, *SiteLink, *MailLink;
    QFrame *Bevel1;
    QPushButton *OKButton;

protected:
    void FormCreate() override;
    void FormClose(CloseAction &action) override { action = CloseAction::Free; }
};
