#pragma once
// Helpers of the print tests: a working folder of one test as the current
// folder, a fresh print job, small tables and pictures.
#include "output/PrintEngine.h"
#include "output/PrintJob.h"
#include "platform/db/DbfTable.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "support/TempDir.h"
#include "support/WindowGrab.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QImage>
#include <QVariantList>
#include <gtest/gtest.h>
#include <ostream>

// One more column of the print job's table: its field, title and width,
// plain, in the tests' font.
inline void addPrintColumn(const QString &field, const QString &title, int width, int fontSize = 10)
{
    PrintFieldNames << field;
    PrintTitles << title;
    PrintWidths << width;
    PrintStyleCodes << QString();
    PrintFontNames << QStringLiteral("DejaVu Sans");
    PrintFontSizes << fontSize;
}

// Where pictures of the tests go: "pages" beside the test binary.
inline QString pngPath(const QString &name) { return testOutputFolder(QStringLiteral("pages")) + u'/' + name; }

struct PrintFolder : ::testing::Test {
    TempDir dir;
    QString oldCurrent = QDir::currentPath();
    QStringList messages;
    void SetUp() override
    {
        QDir::setCurrent(dir.path());
        ResetPrintJob();
        InterfaceFontName = QStringLiteral("DejaVu Sans");
        Seams::setMessageHandler([this](const QString &m) { messages << m; });
    }
    void TearDown() override
    {
        QDir::setCurrent(oldCurrent);
        Seams::setMessageHandler({});
        SystemWindow::setDialogAnswerer({});
        ResetPrintJob();
    }
    // A table in the working folder with the given rows (values in field order).
    void table(const QString &name, const FieldDefs &fields, const QList<QVariantList> &rows) const
    {
        ASSERT_TRUE(DbfTable::create(dir.path(), name, fields));
        DbfTable t;
        ASSERT_TRUE(t.open(dir.path(), name));
        for (const QVariantList &row : rows) {
            ASSERT_TRUE(t.append());
            for (int i = 0; i < row.size(); ++i)
                EXPECT_TRUE(t.setValue(i, row.at(i))) << t.errorText().toStdString();
            ASSERT_TRUE(t.post());
        }
    }
    void picture(const QString &name, int w = 40, int h = 20, QColor colour = QColor(70, 130, 180)) const
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(colour);
        img.save(dir.file(name));
    }
    // Lays the job out on a logical page (one device unit per logical unit).
    static LayoutResult layout(LayoutMode mode = LayoutMode::Printer, bool landscape = false, int limit = 0)
    {
        return LayoutPrintJob(LayoutTarget::logicalPage(landscape), mode, limit);
    }
    // Saves a page for looking at.
    void savePng(const LayoutResult &r, int index, const QString &name) const
    {
        RenderPrintPage(r.model, index).save(pngPath(name));
    }
};

// Every text item of a page as "text@x,y".
inline QStringList textsAt(const PrintPage &p)
{
    QStringList r;
    for (const PageItem &i : p.texts())
        r << QStringLiteral("%1@%2,%3").arg(i.text).arg(i.rect.x()).arg(i.rect.y());
    return r;
}

// The lines drawn on a page.
inline QList<PageItem> linesOf(const PrintPage &p)
{
    QList<PageItem> r;
    for (const PageItem &i : p.items)
        if (i.kind == PageItem::Kind::Line)
            r << i;
    return r;
}
