/*
 * Shows one picture from the current card attachment path in a dialog and prints it on a single
 * page. The picture is loaded once at creation and kept in m_picture, which feeds both the label
 * and the printer. The two radio buttons choose the window's shape and the page orientation
 * together.
 */
#include "personnel/TFormVew.h"

#include "platform/os/PathResolver.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Holds one runner shared by all dialogs. While it is empty, the normal print dialog is used.
TFormVew::PrintDialogRunner &printDialogRunner()
{
    static TFormVew::PrintDialogRunner runner;
    return runner;
}
} // namespace

void TFormVew::setPrintDialogRunner(PrintDialogRunner runner) { printDialogRunner() = std::move(runner); }

TFormVew::TFormVew(QWidget *parent)
    : SystemDialog(parent)
{
    setObjectName(QStringLiteral("FormVew"));
    setWindowTitle(QStringLiteral("Паспорт"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The label stretches the picture to its own size, and the tiny minimum lets the window shrink
    // below the picture's dimensions.
    Image1->setScaledContents(true);
    Image1->setMinimumSize(1, 1);
    auto *panel = new QWidget(this);
    BitBtn1 = new QPushButton(QStringLiteral("Печать"), panel);
    RadioButton1 = new QRadioButton(QStringLiteral("книжная"), panel);
    RadioButton2 = new QRadioButton(QStringLiteral("альбомная"), panel);
    RadioButton1->setChecked(true);
    auto *row = new QHBoxLayout(panel);
    row->addWidget(BitBtn1);
    row->addWidget(RadioButton1);
    row->addWidget(RadioButton2);
    row->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1, 1);
    layout->addWidget(panel);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    resize(420, 560);
    // Comes last because it needs Image1 and the size set just above.
    FormCreate();
}

void TFormVew::FormCreate()
{
    SystemWindow::applyInterfaceFont(this);
    m_portrait = size();
    // From 420 by 560 this gives 840 by 560: the width doubles and the height stays.
    m_landscape = QSize(2 * m_portrait.width(), m_portrait.height());
    const QString path = PathResolver::resolve(CardAttachmentPath);
    // If there is no such file the picture stays null, the label is empty and printing is refused.
    if (QFileInfo(path).isFile())
        m_picture.load(path);
    Image1->setPixmap(m_picture);
}

void TFormVew::resizeEvent(QResizeEvent *e)
{
    SystemDialog::resizeEvent(e);
    Image1->update();
}

void TFormVew::RadioButton1Click()
{
    resize(m_portrait);
    update();
}

void TFormVew::RadioButton2Click()
{
    resize(m_landscape);
    update();
}

bool TFormVew::printTo(QPrinter &printer)
{
    if (m_picture.isNull())
        return false;
    // Set before painting begins, and again after the dialog, so the radio button overrides an
    // orientation chosen there.
    printer.setPageOrientation(RadioButton2->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The picture is stretched to the whole printable area without keeping its proportions.
    painter.drawPixmap(QRect(0, 0, page.width(), page.height()), m_picture);
    painter.end();
    return true;
}

void TFormVew::BitBtn1Click()
{
    if (m_picture.isNull()) {
        Seams::showMessage(QStringLiteral(" Нет изображения для печати "));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(RadioButton2->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Remains false in headless mode without a runner, so nothing is printed.
    bool accepted = false;
    if (printDialogRunner())
        accepted = printDialogRunner()(printer);
    else if (!Seams::headless()) {
        QPrintDialog dialog(&printer, this);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        printTo(printer);
}
