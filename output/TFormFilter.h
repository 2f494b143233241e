#pragma once
// Filter dialog ("Генератор таблиц"): builds a row filter condition by
// condition from the fields the caller offers (FilterFieldNames...), keeps
// named filters in TAB_FIL.DBF, and hands back FilterExpression (the
// engine's filter language), FilterText (for people) and FilterHeading. It
// filters nothing itself; the caller applies the expression.
#include "shell/SystemWindow.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TMaskEditN;

class TFormFilter : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormFilter(QWidget *parent = nullptr);

    QListWidget *ListBox1;        // offered fields
    QLabel *Label1;
    QLineEdit *Edit1;             // "C"
    TMaskEditN *MaskEdit1;        // "N"
    QDateEdit *DateTimePicker1;   // "D"
    QComboBox *ComboBox1;         // "S"
    QPushButton *SpeedButton1, *SpeedButton2, *SpeedButton3, *SpeedButton4; // = <= >= <>
    QLabel *LabelOperator;
    QPushButton *BitBtnAnd, *BitBtnOr, *BitBtnShow;
    QPlainTextEdit *Memo1;        // "Заданное условие"
    QPlainTextEdit *Memo2;        // "Заголовок таблицы"
    QPushButton *BitBtnAccept, *BitBtnCancel, *BitBtnNew;
    QPushButton *BitBtnCreate, *BitBtnSave, *BitBtnLoad, *BitBtnDelete;
    QLineEdit *EditName;          // "Наименование фильтра"
    QListWidget *ListBox2;        // "Список фильтров"

    // Handlers, as the controls call them.
    void ChooseField();           // double click / Enter in the field list
    void OperatorClick(const QString &op);
    void ShowConditionClick();    // "Показать условие"
    void AndClick();
    void OrClick();
    void NewFilterClick();
    void AcceptClick();           // "Установить фильтр"
    void CancelClick();           // "  Отказаться  "
    void CreateClick();
    void SaveClick();
    void LoadClick();
    void DeleteClick();
    void SavedListChoose();       // double click in "Список фильтров"

    QString currentOperator() const { return m_operator; }
    bool pendingInput() const { return m_pending; }

protected:
    void FormCreate() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Join { None, And, Or };
    enum class SavedMode { Load, Delete };
    void hideEditors();
    QWidget *editorOf(const QString &type) const;
    void focusEditor();
    void setOperatorsEnabled(bool on);
    void showSavedMode(SavedMode mode);
    void fillSavedList();
    void setOperatorShown(const QString &op);
    int selectedField() const;

    QString m_operator = QStringLiteral("=");
    Join m_join = Join::None;
    bool m_pending = false;
    SavedMode m_savedMode = SavedMode::Load;
};

// Shows the dialog modally; returns FilterAccepted.
int RunFilterDialog(QWidget *parent = nullptr);
