#pragma once
// The fill-in program's only window: practically invisible, it does all
// its work when it is first activated and then closes, which ends the
// program.
#include "WordFill.h"

#include <QWidget>

// The main program's Word output has a window of the same name; the
// namespace keeps the two apart in any program that links both.
namespace dokvel {

class TFormWord : public QWidget
{
    Q_OBJECT
public:
    explicit TFormWord(QWidget *parent = nullptr);

    // Where "main.txt" is read and the document written; by default the
    // current folder, inherited from the program that started us.
    void setFolder(const QString &folder) { m_folder = folder; }
    void setOutputFolder(const QString &folder) { m_outputFolder = folder; }

    const WordFill::Result &result() const { return m_result; }

public slots:
    void FormActivate();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    QString m_folder;
    QString m_outputFolder;
    bool m_started = false;
    WordFill::Result m_result;
};

} // namespace dokvel
