#pragma once
// Helpers of the editor, table-view and filter tests: the print tests'
// working folder, with the data folder in it and modal windows answered by
// the test.
#include "OutputTestSupport.h"
#include "output/PrintJob.h"
#include "platform/db/DbfTable.h"
#include "platform/os/TextCodec.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SystemWindow.h"
#include "shell/TFormVopr.h"
#include "support/TempDir.h"
#include "support/TypeKeys.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

// Types text of any alphabet (QTest's key clicks know only Latin keys).
inline void typeText(QWidget *w, const QString &text) { TypeKeys::send(w, text, TypeKeys::latinCode); }

struct EditorFolder : PrintFolder {
    QStringList dialogs;                        // class names of the modal windows shown
    std::function<void(QDialog *)> answer;      // the test's answer, after recording
    void SetUp() override
    {
        PrintFolder::SetUp();
        InterfaceFontSize = 10;
        DataPath = dir.path() + u'/';
        EditorFile.clear();
        EditorFontName.clear();
        EditorFontSize.clear();
        EditorMode = 0;
        FilterExpression.clear();
        FilterText.clear();
        FilterHeading.clear();
        FilterAccepted = 0;
        PrintRequest = ExcelRequest = SaveWindowRequest = 0;
        SystemWindow::setDialogAnswerer([this](QDialog *d) {
            dialogs << QString::fromLatin1(d->metaObject()->className());
            if (answer)
                answer(d);
        });
    }
    void TearDown() override
    {
        QList<QPointer<QWidget>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->inherits("SystemChild"))
                open << w;
        for (const QPointer<QWidget> &w : open)
            delete w.data();
        PrintFolder::TearDown();
    }
    void writeText(const QString &name, const QString &text) const
    {
        dir.write(name, encodeText(text));
    }
    QString readText(const QString &name) const
    {
        return decodeText(dir.read(name));
    }
    // Answers a question window with its first button.
    static void confirm(QDialog *d)
    {
        if (auto *q = qobject_cast<TFormVopr *>(d))
            q->BitBtn1Click();
    }
};
