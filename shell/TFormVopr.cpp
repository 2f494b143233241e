/*
 * Runs a modal question window whose input and output both travel through the shared Dialog
 * variables. AskQuestion fills in the lines and the picture, then builds the form; the constructor
 * creates the widgets and has FormCreate load the texts and fit the widths. A button writes
 * DialogAnswer and ends exec, after which AskQuestion reads the answer back. The variables must
 * therefore be set before the form is constructed.
 */
#include "TFormVopr.h"

#include "ProgramState.h"
#include "Seams.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include <cstdio>

namespace {
// The label is inset by 2 pixels on each side to clear the frame: 257 x 25 leaves 253 x 21.
// FormCreate uses the same margin of 4 when it resizes.
QFrame *questionLinePanel(QWidget *parent, const char *name, int top, QLabel **label, const char *labelName)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setGeometry(154, top, 257, 25);
    *label = new QLabel(panel);
    (*label)->setObjectName(QLatin1String(labelName));
    (*label)->setAlignment(Qt::AlignCenter);
    (*label)->setGeometry(2, 2, 253, 21);
    return panel;
}
} // namespace

TFormVopr::TFormVopr(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormVopr"));
    setWindowTitle(QStringLiteral("Выбор ответа"));
    setClientSize(424, 147);
    setHeadlessAutoClose(true);

    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel4->setGeometry(7, 7, 138, 130);
    Image1 = new QLabel(Panel4);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(2, 2, 134, 126);
    Image1->setScaledContents(true);
    Image1->setAlignment(Qt::AlignCenter);

    Panel1 = questionLinePanel(this, "Panel1", 8, &Label1, "Label1");
    Panel2 = questionLinePanel(this, "Panel2", 42, &Label2, "Label2");
    Panel3 = questionLinePanel(this, "Panel3", 75, &Label3, "Label3");

    BitBtn1 = new QPushButton(QStringLiteral("  Подтвердить  "), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(154, 109, 130, 26);
    BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    BitBtn2 = new QPushButton(QStringLiteral("  Отказаться  "), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(298, 109, 120, 26);
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // Enter presses the button that has the focus.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormVopr::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormVopr::BitBtn2Click);
    setTabOrder(BitBtn2, BitBtn1);

    // Must follow the widgets, since it writes to them. Called from a constructor, the virtual
    // method runs in this class's version, not a derived one.
    FormCreate();
    // Focus starts on the refusing button, so an Enter pressed at once refuses.
    BitBtn2->setFocus();
}

void TFormVopr::FormCreate()
{
    const QFont font = SystemWindow::interfaceFont();
    setFont(font);

    // Any other language value keeps the Russian texts set by the constructor.
    if (InterfaceLanguage == u"E") {
        setWindowTitle(QStringLiteral("Question"));
        BitBtn1->setText(QStringLiteral("OK"));
        BitBtn2->setText(QStringLiteral("Cancel"));
    } else if (InterfaceLanguage == u"U") {
        setWindowTitle(QStringLiteral("Жавоб"));
        BitBtn1->setText(QStringLiteral("Ха"));
        BitBtn2->setText(QStringLiteral("Иук"));
    }

    // The fallback replaces the name in the shared variable itself, not just in this window.
    if (!SystemWindow::pictureExists(DialogPicture))
        DialogPicture = QStringLiteral("mouse.jpg");
    // A missing default picture leaves the frame empty.
    Image1->setPixmap(SystemWindow::loadPicture(DialogPicture));

    DialogAnswer = 0;

    QLabel *labels[] = {Label1, Label2, Label3};
    const QString lines[] = {DialogLine1, DialogLine2, DialogLine3};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setFont(font);
        labels[i]->setText(lines[i]);
    }

    // With unscaled widths of 130 and 120 the second button starts at 154 + 130 + 10 = 294 and the
    // panels are 260 wide: both rows end at 414 and the window gets 424.
    const int b1w = SystemWindow::scaled(130);
    BitBtn1->setFixedWidth(b1w);
    BitBtn1->move(154, 109);
    const int b2left = BitBtn1->x() + b1w + 10;
    const int b2w = SystemWindow::scaled(120);
    BitBtn2->setFixedWidth(b2w);
    BitBtn2->move(b2left, 109);
    // A line longer than the design width widens the lines and the window
    // instead of losing its ends: the clerk reads the whole question.
    int panelWidth = b1w + b2w + 10;
    const QFontMetrics metrics(font);
    for (const QString &line : lines)
        panelWidth = qMax(panelWidth, metrics.horizontalAdvance(line) + 12);
    QFrame *panels[] = {Panel1, Panel2, Panel3};
    for (int i = 0; i < 3; ++i) {
        panels[i]->resize(panelWidth, 25);
        labels[i]->resize(panels[i]->width() - 4, 21);
    }
    setOuterWidth(qMax(b2left + b2w + 10, Panel1->x() + panelWidth + 10));
}

void TFormVopr::BitBtn1Click()
{
    DialogAnswer = 1;
    done(QDialog::Accepted);
}

// Escape lands here too, so it answers 2 and not the 0 of the close box.
void TFormVopr::BitBtn2Click()
{
    DialogAnswer = 2;
    done(QDialog::Rejected);
}

void TFormVopr::FormClose(CloseAction &action)
{
    action = CloseAction::Free;
}

int AskQuestion(const QString &line1, const QString &line2, const QString &line3, const QString &picture)
{
    DialogAnswer = 0;
    DialogLine1 = line1;
    DialogLine2 = line2;
    DialogLine3 = line3;
    DialogPicture = picture;
    if (Seams::headless() && !SystemWindow::hasDialogAnswerer())
        std::fprintf(stderr, "%s\n%s\n%s\n(no answer)\n\n", qPrintable(line1), qPrintable(line2), qPrintable(line3));
    TFormVopr form;
    form.exec();
    return DialogAnswer;
}
