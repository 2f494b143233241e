/*
 * Measures text against column widths with font metrics rather than looking at painted pixels. The
 * range of rows in view is settled first; then each readable column has its title and those rows'
 * values measured, and misfits gather in column order. The grid is only read, so its widths must
 * be final before the call.
 */
#include "GridReadability.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace {

// A two-line title needs the width of its longer line, not of both together.
int widestLine(const QFontMetrics &m, const QString &text)
{
    int w = 0;
    for (const QString &line : text.split(u'\n'))
        w = qMax(w, m.horizontalAdvance(line));
    return w;
}

} // namespace

QStringList CutGridTexts(const QTableView *grid)
{
    QStringList cut;
    const QAbstractItemModel *model = grid->model();
    if (!model)
        return cut;
    const QStyle *style = grid->style();
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->horizontalHeader());
    // Qt insets item text by the focus margin plus one pixel per side: with a margin of 2, 50 px
    // of text needs 56.
    const int cellMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const QFontMetrics headerMetrics(grid->horizontalHeader()->font());

    int top = grid->rowAt(0);
    int bottom = grid->rowAt(grid->viewport()->height() - 1);
    // Without usable row positions the range is estimated: 300 px at 30 px a row gives rows 0 to
    // 10.
    if (!grid->isVisible() || top < 0) {
        top = 0;
        bottom = grid->viewport()->height() / qMax(1, grid->verticalHeader()->defaultSectionSize());
    }
    // rowAt() gives -1 when the rows end above the viewport's bottom edge.
    if (bottom < 0)
        bottom = model->rowCount() - 1;
    // An empty model makes this -1, so only titles are measured.
    bottom = qMin(bottom, model->rowCount() - 1);

    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid->isColumnHidden(c) || grid->columnWidth(c) <= 1)
            continue;
        const int width = grid->columnWidth(c);
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int titleNeed = widestLine(headerMetrics, title) + 2 * headerMargin;
        if (titleNeed > width)
            cut << QStringLiteral("column %1 title \"%2\" needs %3 px, has %4").arg(c).arg(title).arg(titleNeed).arg(width);
        for (int r = top; r <= bottom; ++r) {
            const QModelIndex i = model->index(r, c);
            const QString text = i.data(Qt::DisplayRole).toString().trimmed();
            if (text.isEmpty())
                continue;
            const QVariant font = i.data(Qt::FontRole);
            const QFontMetrics m(font.isValid() ? font.value<QFont>() : grid->font());
            const int need = widestLine(m, text) + 2 * cellMargin;
            if (need > width)
                cut << QStringLiteral("column %1 row %2 \"%3\" needs %4 px, has %5").arg(c).arg(r).arg(text).arg(need).arg(width);
        }
    }
    return cut;
}
