#pragma once
// The pictures a new installation brings, drawn rather than shipped.
#include <QByteArray>
#include <QList>
#include <QString>

namespace StarterPictures {

struct Picture
{
    QString set, name, kind;
};
// Every drawn picture: its starter set ("program" or "data"), its path
// inside the set's folder, and what it shows.
const QList<Picture> &pictures();
// The picture's file bytes (BMP or JPEG by the name).
QByteArray draw(const QString &kind, const QString &name);

} // namespace StarterPictures
