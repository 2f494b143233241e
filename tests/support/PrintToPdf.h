#pragma once
// Printing through the real print settings window into a PDF: the printer
// dialog is answered with a PDF file, the settings window with "Печать",
// and the question about a table wider than the page with printing.
#include "output/TFormPrnast.h"
#include "shell/SystemWindow.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QPrinter>
#include <QTest>

namespace PrintToPdf {

// The printer dialog answered with the PDF file pdf.
inline void printInto(const QString &pdf)
{
    TFormPrnast::setPrintDialogHook([pdf](QPrinter &p) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(pdf);
        return true;
    });
}

// Every window of a print answered so that it prints into pdf.
inline void answerWith(const QString &pdf)
{
    printInto(pdf);
    SystemWindow::setDialogAnswerer([](QDialog *d) {
        if (auto *p = qobject_cast<TFormPrnast *>(d))
            QTest::mouseClick(p->BitBtn1, Qt::LeftButton);
        else if (auto *b = d->findChild<QAbstractButton *>(QStringLiteral("BitBtn1")))
            b->click();
    });
}

} // namespace PrintToPdf
