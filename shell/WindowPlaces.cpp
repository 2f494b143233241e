/*
 * Keeps window rectangles in rows of a table and turns them into positions for MDI sub-windows.
 * Reading and writing share one row search, which leaves the table standing on the row that is
 * then read or edited. An opening place starts from the default, is overwritten by the stored row
 * and is then fitted to MainClientWidth and MainClientHeight. Showing a sub-window applies such a
 * rectangle and finally activates the window.
 */
#include "WindowPlaces.h"

#include "ProgramState.h"
#include "Seams.h"
#include "TextProcedures.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {
const QString PlacesTable = QStringLiteral("okna.dbf");

// On true the table stays on the matching row, which the callers rely on. With duplicate names the
// first row wins; only the stored name goes through AllTrim, so windowName must come unpadded.
bool findRow(DbfTable &t, const QString &windowName)
{
    for (t.first(); !t.eof(); t.next())
        if (AllTrim(t.text(QStringLiteral("name"))).compare(windowName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

bool ReadWindowPlace(const QString &windowName, QRect *place, const QString &folder)
{
    const QString path = folder.isEmpty() ? PathResolver::resolve(PlacesTable)
                                          : PathResolver::resolveIn(folder, PlacesTable);
    // With no file yet, place keeps the caller's value.
    if (!QFileInfo(path).isFile())
        return false;
    DbfTable t;
    if (!t.open(folder, PlacesTable) || !findRow(t, windowName))
        return false;
    *place = QRect(int(t.integer(QStringLiteral("Left"))), int(t.integer(QStringLiteral("Top"))),
                   int(t.integer(QStringLiteral("Width"))), int(t.integer(QStringLiteral("Height"))));
    return place->width() > 0 && place->height() > 0;
}

void WriteWindowPlace(const QString &windowName, const QRect &place, const QString &folder)
{
    DbfTable t;
    if (!t.open(folder, PlacesTable)) {
        Seams::showMessage(t.errorText());
        return;
    }
    const bool found = findRow(t, windowName);
    // The chain stops at the first step that fails, so post() runs only after every field was set.
    const bool ok = (found ? t.edit() : t.append()) && t.setValue(QStringLiteral("name"), windowName) &&
                    t.setValue(QStringLiteral("Top"), place.top()) && t.setValue(QStringLiteral("Left"), place.left()) &&
                    t.setValue(QStringLiteral("Height"), place.height()) &&
                    t.setValue(QStringLiteral("Width"), place.width()) && t.post();
    if (!ok) {
        Seams::showMessage(t.errorText());
        t.cancel();
    }
}

QRect FitIntoClientArea(const QRect &place, const QSize &client)
{
    if (client.width() <= 0 || client.height() <= 0)
        return place;
    QRect r = place;
    // Size is cut before position, so the upper bounds below cannot fall under 0. For example,
    // 400x300 at (700, 500) in a 1000x600 client keeps its size and moves to (600, 300).
    r.setWidth(qMin(r.width(), client.width()));
    r.setHeight(qMin(r.height(), client.height()));
    r.moveLeft(qBound(0, r.left(), client.width() - r.width()));
    r.moveTop(qBound(0, r.top(), client.height() - r.height()));
    return r;
}

QRect OpeningPlace(const QString &windowName, const QRect &defaultPlace, const QString &folder)
{
    QRect place = defaultPlace;
    ReadWindowPlace(windowName, &place, folder);
    return FitIntoClientArea(place, QSize(MainClientWidth, MainClientHeight));
}

QRect FullClientPlace()
{
    // A width of 1000 gives 990, while 210 or less gives 800.
    const int width = MainClientWidth > 210 ? MainClientWidth - 10 : 800;
    const int height = MainClientHeight > 160 ? MainClientHeight - 10 : 560;
    return QRect(1, 1, width, height);
}

void ShowSubWindowAt(QMdiSubWindow *sub, const QRect &place, SubWindowPlace of)
{
    QMdiArea *area = sub->mdiArea();
    const bool maximised = sub->isMaximized();
    if (maximised)
        sub->setWindowState(sub->windowState() & ~Qt::WindowMaximized);
    QRect frame = place;
    // Without an area the invalid QSize() makes the fit return the grown rectangle unchanged.
    if (of == SubWindowPlace::OfTheWindow && !place.isEmpty())
        frame = FitIntoClientArea(QRect(place.topLeft(), place.size().grownBy(sub->contentsMargins())),
                                  area ? area->viewport()->size() : QSize());
    if (!frame.isEmpty())
        sub->setGeometry(frame);
    sub->show();
    if (maximised && !sub->isMaximized())
        sub->showMaximized();
    if (area)
        area->setActiveSubWindow(sub);
}
