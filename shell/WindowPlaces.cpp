#include "WindowPlaces.h"

#include "Seams.h"
#include "TextProcedures.h"
#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"

#include <QFileInfo>

namespace {
const QString PlacesTable = QStringLiteral("okna.dbf");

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
    const bool ok = (found ? t.edit() : t.append()) && t.setValue(QStringLiteral("name"), windowName) &&
                    t.setValue(QStringLiteral("Top"), place.top()) && t.setValue(QStringLiteral("Left"), place.left()) &&
                    t.setValue(QStringLiteral("Height"), place.height()) &&
                    t.setValue(QStringLiteral("Width"), place.width()) && t.post();
    if (!ok) {
        Seams::showMessage(t.errorText());
        t.cancel();
    }
}
