#pragma once
// Choice window "Варианты для выбора": built from a description of items
// separated by "@" (caption, size, six text lines, a picture and seven
// buttons), answers with the number of the pressed button.
#include "shell/SystemWindow.h"

#include <QPushButton>

class QFrame;
class QLabel;

// A button with a picture left, right, above or below its caption.
class TBitBtn : public QPushButton
{
    Q_OBJECT
public:
    enum Layout { GlyphLeft, GlyphRight, GlyphTop, GlyphBottom };
    using QPushButton::QPushButton;
    void setGlyph(const QPixmap &glyph);
    QPixmap glyph() const { return m_glyph; }
    void setLayout(Layout l);
    Layout layout() const { return m_layout; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPixmap m_glyph;
    Layout m_layout = GlyphLeft;
};

class TFormVarf : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormVarf(QWidget *parent = nullptr);

    QFrame *Panel1;
    QLabel *Image1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    TBitBtn *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4, *BitBtn5, *BitBtn6, *BitBtn7;

    QLabel *line(int n) const;   // 1 to 6
    TBitBtn *button(int n) const; // 1 to 7

    // Button n: DialogAnswer := n, the window closes.
    void buttonClick(int n);

    // Whether the building ran to its end (no failed item).
    bool builtWhole() const { return m_builtWhole; }
    // A button pressed by the description ("НАЖАТЬ."): the answer is given
    // and the window need not be shown.
    bool pressedWhileBuilding() const { return m_pressed; }
    // Sums of the building (for the automatic size).
    int buttonsWidth() const { return m_buttonsWidth; }
    int linesWidth() const { return m_linesWidth; }

protected:
    void FormCreate() override;
    void FormActivate() override;
    void FormClose(CloseAction &action) override;

private:
    bool applyItem(const QString &item);
    void alignLine(const QString &item);
    int m_focusButton = 0;
    bool m_builtWhole = true;
    bool m_pressed = false;
    bool m_pictureLoaded = false;
    int m_buttonsWidth = 0;
    int m_linesWidth = 0;
};

// DialogAnswer := 0, DialogLine1 := description; shows the window modally
// and returns DialogAnswer (1 to 7, 0 when closed without a button).
int ChooseVariant(const QString &description);
