#pragma once
// The picture viewer "Паспорт" of the card's attached documents: the picture
// CardAttachmentPath stretched over the window, printed on one page in the
// chosen orientation.
#include "shell/SystemWindow.h"

#include <QPixmap>
#include <QSize>

class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;

class TFormVew : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormVew(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QPushButton *BitBtn1 = nullptr;      // "Печать"
    QRadioButton *RadioButton1 = nullptr; // "книжная"
    QRadioButton *RadioButton2 = nullptr; // "альбомная"

    void BitBtn1Click();
    void RadioButton1Click();
    void RadioButton2Click();

    const QPixmap &picture() const { return m_picture; }
    QSize portraitSize() const { return m_portrait; }
    QSize landscapeSize() const { return m_landscape; }

    // Prints the picture over the whole page of the printer (the print
    // dialog is not shown); false when there is nothing to print.
    bool printTo(QPrinter &printer);

    // Replaces the print dialog in tests: returns false to cancel.
    using PrintDialogRunner = std::function<bool(QPrinter &printer)>;
    static void setPrintDialogRunner(PrintDialogRunner runner);

protected:
    void FormCreate() override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QPixmap m_picture;
    QSize m_portrait;
    QSize m_landscape;
};
