#pragma once
// Query window "Параметры": up to seven "@ЗАПРОС." lines of ScriptText
// become labelled rows (text, date, number, list); "  Продолжить  " writes
// the answers, one record per row, into the work table "QUES.DBF".
#include "shell/SystemWindow.h"

#include <QList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TMaskEditN;

class TFormQues : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormQues(QWidget *parent = nullptr);

    static constexpr int Slots = 7;
    QLabel *Label[Slots];
    QLineEdit *Edit[Slots];
    QDateEdit *DateTimePicker[Slots];
    TMaskEditN *MaskEditN[Slots];
    QComboBox *ComboBox[Slots];
    QPushButton *BitBtn1;

    // "  Продолжить  ": ConfirmFlag := 1, the answers go to "QUES.DBF".
    void BitBtn1Click();

    // One "@ЗАПРОС." line read at position of its directive.
    struct QueryLine
    {
        QString caption, kind, width, value;
    };
    static QueryLine readLine(const QString &text, qsizetype directive);
    // The items of a "СПИСОК" default that is no table reference.
    static QStringList listItems(const QString &value);

    // Rows that get a record: the kind and the slot (from 0).
    struct Answered
    {
        QString kind;
        int slot;
    };
    const QList<Answered> &answeredRows() const { return m_answered; }
    // The text a row answers with, as it will be written.
    QString answerOf(const Answered &row) const;

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool buildRow(const QueryLine &q, int slot, int *rightEdge);
    bool fillList(QComboBox *box, const QString &value);
    void focusAfter(int slot);
    QList<Answered> m_answered;
    bool m_tableReady = false;
};

// ScriptText := text; asks the query modally (ConfirmFlag and "QUES.DBF"
// carry the answer) and returns the empty text.
QString ShowQueryForm(const QString &text);
