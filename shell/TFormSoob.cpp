#include "TFormSoob.h"

#include "TextProcedures.h"
#include "ProgramState.h"
#include "Seams.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <cstdio>

namespace {

// The caption of the main window's "Закрыть" item, which the language
// commands translate; the Russian word while there is no main window.
QString closeCaption()
{
    const auto tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops) {
        if (auto *a = w->findChild<QAction *>(QStringLiteral("S_MenuClo")))
            return a->text().remove(u'&');
    }
    return QStringLiteral("Закрыть");
}

QFrame *linePanel(QWidget *parent, const char *name, int top, QLabel **label, const char *labelName)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setGeometry(112, top, 15, 25);
    *label = new QLabel(panel);
    (*label)->setObjectName(QLatin1String(labelName));
    (*label)->setAlignment(Qt::AlignCenter);
    (*label)->setGeometry(0, 0, 15, 25);
    return panel;
}

} // namespace

TFormSoob::TFormSoob(QWidget *parent) : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormSoob"));
    setWindowTitle(QStringLiteral("Сообщение"));
    setClientSize(141, 140);
    setHeadlessAutoClose(true);

    Bevel3 = new QFrame(this);
    Bevel3->setObjectName(QStringLiteral("Bevel3"));
    Bevel3->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel3->setGeometry(3, 3, 102, 95);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(7, 7, 91, 85);
    Image1->setScaledContents(true);
    Image1->setAttribute(Qt::WA_TranslucentBackground);

    Panel1 = linePanel(this, "Panel1", 8, &Label1, "Label1");
    Panel2 = linePanel(this, "Panel2", 40, &Label2, "Label2");
    Panel3 = linePanel(this, "Panel3", 72, &Label3, "Label3");
    Panel2->hide();
    Panel3->hide();

    BitBtn1 = new QPushButton(QStringLiteral("Закрыть"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(123, 107, 80, 24);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormSoob::BitBtn1Click);

    FormCreate();
    BitBtn1->setFocus();
}

void TFormSoob::FormCreate()
{
    if (!SystemWindow::pictureExists(DialogPicture))
        DialogPicture = QStringLiteral("SOOB.JPG");

    BitBtn1->setText(closeCaption());
    if (InterfaceLanguage == u"E" || InterfaceLanguage == u"U")
        setWindowTitle(QStringLiteral("Message"));

    Image1->setPixmap(SystemWindow::loadPicture(DialogPicture));
    const QFont font = SystemWindow::interfaceFont();
    QLabel *labels[] = {Label1, Label2, Label3};
    const QString lines[] = {DialogLine1, DialogLine2, DialogLine3};
    for (int i = 0; i < 3; ++i) {
        labels[i]->setFont(font);
        labels[i]->setText(lines[i]);
    }

    if (DialogLine2.contains(QStringLiteral("Поздравляем"))) {
        QFont bold = font;
        bold.setBold(true);
        QFont boldItalic = bold;
        boldItalic.setItalic(true);
        Label1->setFont(bold);
        Label2->setFont(boldItalic);
        for (QLabel *l : {Label1, Label2}) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            l->setPalette(p);
        }
    }

    int w = 0;
    for (QLabel *l : labels) {
        const QString t = l->text().isEmpty() ? QStringLiteral(" ") : l->text();
        w = qMax(w, QFontMetrics(l->font()).horizontalAdvance(t));
    }
    setOuterWidth(outerWidth() + w);
    QFrame *panels[] = {Panel1, Panel2, Panel3};
    for (int i = 0; i < 3; ++i) {
        panels[i]->resize(w + 15, 25);
        labels[i]->setGeometry(0, 0, w + 15, 25);
    }

    Panel1->show();
    Panel2->setVisible(!IsBlank(DialogLine2));
    Panel3->setVisible(!IsBlank(DialogLine3));

    BitBtn1->setFont(font);
    const int bw = SystemWindow::scaled(80);
    BitBtn1->setFixedWidth(bw);
    const int frameRight = 3 + 102;
    const int left = frameRight + (outerWidth() - frameRight - bw) / 2;
    int top = 43;
    if (!Panel3->isHidden())
        top = 107;
    else if (!Panel2->isHidden())
        top = 75;
    BitBtn1->move(left, top);
    setOuterHeight(qMax(top + 24 + 40, 98 + 35));
}

int ShowNotice(const QString &line1, const QString &line2, const QString &line3, const QString &picture)
{
    DialogLine1 = line1;
    DialogLine2 = line2;
    DialogLine3 = line3;
    DialogPicture = picture;
    if (Seams::headless() && !SystemWindow::hasDialogAnswerer())
        std::fprintf(stderr, "%s\n%s\n%s\n\n", qPrintable(line1), qPrintable(line2), qPrintable(line3));
    // Only hidden when closed; the instance lives until the program ends.
    auto *form = new TFormSoob;
    SystemWindow::keepUntilExit(form);
    form->exec();
    return 0;
}
