#pragma once
// The print preview "  Предварительный просмотр": shows the print job page
// by page as the print engine lays it out, on a pixel page of
// PreviewPageWidth x PreviewPageHeight (one pixel per logical unit). The
// job is laid out once at opening (at most 101 pages are counted) and the
// pages are drawn from that model.
#include "PrintEngine.h"
#include "shell/SystemWindow.h"

#include <QImage>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolBar;
class QToolButton;

class TFormFilV : public SystemDialog
{
    Q_OBJECT
public:
    explicit TFormFilV(QWidget *parent = nullptr);

    QToolBar *ToolBar1;
    QToolButton *ToolButton1, *ToolButton2, *ToolButton3, *ToolButton4;
    QToolButton *ToolButton5, *ToolButton6, *ToolButton7, *ToolButton8;
    QLabel *Label1, *Label2;
    QScrollArea *ScrollBox1;
    QLabel *Image1;
    QPushButton *Button1; // one pixel beyond the image: widens the scrolling range

    void ToolButton1Click(); // "В начало"
    void ToolButton2Click(); // "В конец"
    void ToolButton3Click(); // "Следущая"
    void ToolButton4Click(); // "Предыдущ."
    void ToolButton5Click(); // "Закрыть"
    void ToolButton6Click(); // "На принтер"
    void ToolButton7Click(); // "Увеличить"
    void ToolButton8Click(); // "Уменьшить"

    int shownPage() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    // The zoom step shown, from 1 (smallest page); the steps are the page
    // fitted to the window's width and the fixed divisors 3.7, 2.5 and 1.0.
    int zoom() const { return m_zoom; }
    int zoomSteps() const { return int(m_divisors.size()); }
    // The step of the page fitted to the width, the one shown at opening.
    int fitZoom() const { return m_fitZoom; }
    double zoomDivisor() const { return m_divisors.value(m_zoom - 1, 1.0); }
    // The page bitmap as drawn last (full size).
    const QImage &pageBitmap() const { return m_bitmap; }
    const LayoutResult &layout() const { return m_layout; }

    // Draws page n (clamped) and shows it.
    void showPage(int n);

protected:
    void FormCreate() override;
    void FormActivate() override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void placeImage();
    // The zoom steps for the present width of the scrolling area.
    void computeZoomSteps();

    LayoutResult m_layout;
    QImage m_bitmap;
    int m_page = 1;
    int m_pageCount = 0;
    int m_zoom = 1;
    int m_fitZoom = 1;
    QList<double> m_divisors;
};
