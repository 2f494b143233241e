#pragma once
// Typing into a grid as a clerk does: cells clicked with the mouse, keys
// going where the focus is (the grid, then the cell editor a key opened),
// Enter to end a cell, and real waits between the steps. What the grid
// shows is read back row by row.
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

namespace GridTyping {

// A value typed at a cell of the grid's model.
struct Typed
{
    int row;
    int column;
    QString text;
};

// The waits between Enter and the next click, and between the click and
// the next key: at once, well inside a double click's interval, near its
// end and past it.
inline const QList<int> &Waits()
{
    static const QList<int> waits{0, 50, 150, 400};
    return waits;
}

inline QWidget *focused(QWidget *grid)
{
    QWidget *w = QApplication::focusWidget();
    return w ? w : grid;
}

// Each character as a key to the widget that has the focus when it is typed.
inline void type(QAbstractItemView *grid, const QString &text)
{
    for (const QChar ch : text) {
        QWidget *to = focused(grid);
        const int key = ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(to, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(focused(grid), &release);
    }
}

inline void enter(QAbstractItemView *grid)
{
    QTest::keyClick(focused(grid), Qt::Key_Return);
    QCoreApplication::processEvents();
}

inline void click(QAbstractItemView *grid, int row, int column)
{
    const QModelIndex cell = grid->model()->index(row, column);
    grid->scrollTo(cell);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
}

// Clicks first's cell, types it, Enter; waits, clicks second's cell, waits,
// types it, Enter.
inline void typeTwo(QAbstractItemView *grid, const Typed &first, const Typed &second, int wait)
{
    // Keys reach the focus of the active window only.
    if (!grid->window()->isActiveWindow()) {
        grid->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(grid->window()))
            QApplication::setActiveWindow(grid->window());
    }
    click(grid, first.row, first.column);
    type(grid, first.text);
    enter(grid);
    QTest::qWait(wait);
    click(grid, second.row, second.column);
    QTest::qWait(wait);
    type(grid, second.text);
    enter(grid);
}

// The grid's rows as shown, the columns given joined by "|", trimmed.
inline QStringList shown(const QAbstractItemView *grid, const QList<int> &columns)
{
    QStringList rows;
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (const int c : columns)
            cells << m->index(r, c).data().toString().trimmed();
        rows << cells.join(u'|');
    }
    return rows;
}

// rows with the typed values put in (rows as shown()).
inline QStringList withTyped(QStringList rows, const QList<int> &columns, const QList<Typed> &typed)
{
    for (const Typed &t : typed) {
        QStringList cells = rows[t.row].split(u'|');
        cells[columns.indexOf(t.column)] = t.text;
        rows[t.row] = cells.join(u'|');
    }
    return rows;
}

} // namespace GridTyping
