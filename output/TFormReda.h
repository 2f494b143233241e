#pragma once
// Text editor ("Редактор форм"): one plain text file (a script's report, a
// file a script opens, a form description), saved on request, searched,
// its markup coloured, printed through the print settings window as one
// "@ТЕКСТ" line. OpenTextEditor is its only creator.
#include "shell/SystemWindow.h"

#include <QFont>
#include <QHash>
#include <functional>

class QComboBox;
class QFontComboBox;
class QLabel;
class QMenu;
class QAction;
class QTextEdit;
class QToolButton;
class QDialog;
class QLineEdit;

class TFormReda : public SystemChild
{
    Q_OBJECT
public:
    explicit TFormReda(QWidget *parent = nullptr);
    ~TFormReda() override;

    QLabel *LabelCaret;
    QToolButton *ToolButton1;  // "Открыть": colours the markup
    QToolButton *ToolButton2;  // "Сохранить"
    QToolButton *ToolButton3;  // "Поиск F7"
    QToolButton *ToolButton10; // "Печать F5"
    QToolButton *ToolButtonCut, *ToolButtonCopy, *ToolButtonPaste;
    QFontComboBox *FontBox;
    QComboBox *StyleBox;
    QComboBox *SizeBox;
    QTextEdit *RichEdit1;
    QMenu *PopupMenu1;
    QAction *ItemUndo, *ItemOpen, *ItemSave, *ItemFind, *ItemPrint, *ItemSelectAll, *ItemCut, *ItemCopy,
        *ItemPaste, *ItemDelete;

    void ToolButton2Click();  // save
    void ToolButton10Click(); // print command
    void ToolButton3Click();  // opens the find dialog
    void ColorizeMarkup();
    // The find dialog's "find next" with this text.
    bool FindDialog1Find(const QString &text);
    void FontBoxExit();
    void StyleBoxExit();
    void SizeBoxExit();
    void RefreshCaret();

    // Whether the file was found and loaded at creation.
    bool fileLoaded() const { return m_loaded; }
    // Missing file or mode 3: the window closes without staying open.
    bool closesAtOnce() const { return m_closing; }
    QString fileName() const { return m_file; }
    // The key of the editor's okna.dbf row.
    QString layoutKey() const;
    int mode() const { return m_mode; }

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormCloseQuery(bool &canClose) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void print(bool fromCommand);
    void loadLayout();
    void saveLayout();
    void applyFont();
    void watchBox(QComboBox *box, void (TFormReda::*act)());
    void boxesShown();
    bool eventFilter(QObject *watched, QEvent *e) override;
    QWidget *frame();

    QHash<const QComboBox *, QString> m_actedText;      // what each box last acted on
    QHash<const QObject *, std::function<void()>> m_boxExit; // by the box and its line edit

    QString m_file;
    QFont m_font;
    int m_mode = 0;
    bool m_loaded = false;
    bool m_closing = false;
    bool m_colouring = false;
    QDialog *m_findDialog = nullptr;
    QLineEdit *m_findEdit = nullptr;
};

// Last search text of every editor window, upper case.
extern QString EditorFindText;

// The shared launcher: stores file, font, size and mode in EditorFile...
// EditorMode, creates the editor and shows it without waiting, then puts
// EditorMode back to 0. A blank file means the file named in "out_file";
// "@МОДАЛЬНЫЙ РЕЖИМ" there opens a top-level window. Always 0.
int OpenTextEditor(const QString &file, const QString &fontName, const QString &fontSize, int mode);

// Value of a key of "out_file": the text after the key up to the next "#",
// trimmed of blanks and control characters; empty without a "#" after it.
QString OutFileKeyValue(const QString &text, const QString &key);
