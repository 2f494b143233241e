#pragma once
// The Word output: the print job as an editable document instead of
// printed pages. It reads the job's directive lines in order like the print
// engine but keeps only their text, fonts and tables, writes a .docx into
// the output folder and hands it to the desktop. The worker does its whole
// job while it is created and is never shown.
//
// Sizes: the document starts at 8 points and every size the job or the
// print settings give is used three points smaller.
#include "platform/office/DocxDocument.h"

#include <QString>
#include <QWidget>

class TFormWord : public QWidget
{
    Q_OBJECT
public:
    explicit TFormWord(QWidget *parent = nullptr);

    // The document written by the run; empty when the run failed.
    QString outputFile() const { return m_file; }
    // The document as built (also after a failed run, up to the failure).
    const DocxDocument &document() const { return m_doc; }

    // The document file of the latest complete run.
    static QString lastOutputFile();

private:
    void FormCreate();
    void run();
    void textBlock(QString block);
    // nameColumns leading columns that name the rows start every part.
    QList<DocxTable> fitTableToPage(const DocxTable &t, int nameColumns = 0);
    void tableBlock(const QString &line);
    void typeText(const QString &text);
    void flushParagraph();

    DocxDocument m_doc;
    DocxParagraph m_paragraph;
    bool m_paragraphOpen = false;
    DocxFont m_font;
    DocxFont m_tableFont; // inline table font of the next table
    QString m_file;
};
