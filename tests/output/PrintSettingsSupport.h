#pragma once
// Helpers of the print settings and office output tests: the stored print
// defaults, the documents handed to the desktop.
#include "OutputTestSupport.h"
#include "output/PrintDefaults.h"

#include <QStringList>

struct OutputFolder : PrintFolder {
    QStringList opened;
    void SetUp() override
    {
        PrintFolder::SetUp();
        // the working folder always has its settings file
        dir.write("setup.sdc", QByteArray());
        Seams::setDocumentOpener([this](const QString &f) {
            opened << f;
            return true;
        });
    }
    void TearDown() override
    {
        Seams::setDocumentOpener({});
        PrintFolder::TearDown();
    }
    // PRINTSET.DBF with rows given as "mark|value".
    void printSet(const QStringList &rows)
    {
        QList<QVariantList> values;
        for (const QString &r : rows)
            values << QVariantList{r.section(u'|', 0, 0), r.section(u'|', 1)};
        table("PRINTSET.DBF", {{"VKL", 'C', 1}, {"ZNACH", 'C', 40}}, values);
    }
    // The shipped defaults.
    void defaultPrintSet()
    {
        printSet({"|Times New Roman", "|Нормальный", "|10", "|0", "*|", "|", "*|", "|", "|1", "|0", "|0", "|P", "|"});
    }
};
