#pragma once
// Progress window "  Индикатор выполнения " of a silent run with
// "@ИНДИКАТОР": a bar, a status line, six script lines and "Прервать". It
// has no close box; the interpreter closes it when the run ends.
#include "shell/SystemWindow.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The file-copy animation of the window's top strip.
class TAnimate : public QWidget
{
    Q_OBJECT
public:
    explicit TAnimate(QWidget *parent = nullptr);
    void setActive(bool on);
    bool active() const;
    int frame() const { return m_frame; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QTimer *m_timer;
    int m_frame = 0;
};

class TFormIndikat : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormIndikat(QWidget *parent = nullptr);
    ~TFormIndikat() override;

    TAnimate *Animate1;
    QProgressBar *ProgressBar1;
    QPushButton *BitBtn1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;

    // "Прервать": the running script stops after its statement.
    void BitBtn1Click();

    // The bar as the platform's bar keeps it: a range, a position held
    // inside it and a step that wraps to the minimum past the maximum.
    void setMaximum(int n);
    void setPosition(int n);
    void setStep(int n) { m_step = n; }
    void stepIt();
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    int position() const { return m_pos; }
    int step() const { return m_step; }

    void setStatus(const QString &text);
    // Line 2 to 7; other numbers do nothing.
    void setLine(int line, const QString &text, bool makeVisible);
    QLabel *line(int n) const;

    // Closes the window for good (the user cannot).
    void closeWindow();

protected:
    void FormCreate() override;
    void FormCloseQuery(bool &canClose) override { canClose = m_closing; }
    void EscapePressed() override {}

private:
    void showBar();
    int m_min = 0, m_max = 100, m_pos = 0, m_step = 10;
    bool m_closing = false;
};
