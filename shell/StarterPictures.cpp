/*
 * Draws the pictures of a new installation in memory and hands them out as file bytes. The lay-out
 * walks the table of pictures, keeps the entries of its own set that the set does not ship as
 * files, and passes each entry's kind and file name to the drawing call. The kind picks the
 * painter, while the name decides only the file format. Nothing here touches the disk; the caller
 * places the bytes.
 */
#include "StarterPictures.h"

#include <QBuffer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace StarterPictures {

namespace {

// The extension alone picks the format, in either case: "FOTO/EMPTY.BMP" and "check.bmp" become
// BMP, and any other name, such as "MOUSE.JPG", becomes JPEG.
QByteArray encodePicture(const QImage &img, const QString &name)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    const bool bmp = name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive);
    img.save(&buf, bmp ? "BMP" : "JPG", 90);
    return bytes;
}

// The splash picture: the program's title on a calm ground.
QImage drawSplash()
{
    QImage img(543, 378, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 378);
    g.setColorAt(0, QColor(0x2f, 0x5f, 0x98));
    g.setColorAt(1, QColor(0x16, 0x30, 0x52));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(0xf4, 0xf1, 0xe8), 2));
    // Inset 12 pixels on each side: 543 - 24 = 519 and 378 - 24 = 354, so a new picture size needs
    // these numbers changed too.
    p.drawRect(QRectF(12, 12, 519, 354));
    QFont f = p.font();
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(20, 110, 503, 70), Qt::AlignCenter, QStringLiteral("QZV-Отдел кадров"));
    f.setPixelSize(20);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(20, 190, 503, 40), Qt::AlignCenter, QStringLiteral("Картотека · Штаты · Табели · Документы"));
    return img;
}

// The grid's markers, 12 pixels square: a tick for entered timesheet data,
// a cross for a dismissed employee, a folder mark for a user's book.
QImage drawMarker(const QString &kind)
{
    QImage img(12, 12, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the ground must be filled before painting.
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == u"CHECK") {
        p.setPen(QPen(QColor(0x1f, 0x8a, 0x2f), 2.2));
        p.drawPolyline(QPolygonF({QPointF(2, 6.5), QPointF(5, 9.5), QPointF(10, 2.5)}));
    } else if (kind == u"DISMISSED") {
        p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 2.2));
        p.drawLine(QPointF(2.5, 2.5), QPointF(9.5, 9.5));
        p.drawLine(QPointF(9.5, 2.5), QPointF(2.5, 9.5));
    } else {
        p.setPen(QPen(QColor(0x8a, 0x5a, 0x10), 1));
        p.setBrush(QColor(0xf0, 0xc0, 0x40));
        p.drawRect(QRectF(1.5, 3.5, 9, 7));
        // The folder's tab: it spans 2 to 3.5 downwards and so rests on the top edge of the body.
        p.drawRect(QRectF(1.5, 2, 4, 1.5));
    }
    return img;
}

// The picture shown for an employee without a photograph.
QImage drawNoPhoto()
{
    QImage img(120, 150, QImage::Format_RGB32);
    img.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xb8, 0xb8, 0xb8));
    p.drawEllipse(QPointF(60, 55), 26, 30);
    // Angles are in sixteenths of a degree, so this is the upper half of an ellipse centred at y =
    // 142: shoulders from y = 92 down to 142, inside the 150 pixel height.
    p.drawChord(QRectF(18, 92, 84, 100), 0, 180 * 16);
    return img;
}

// Pictures of the dialogs: a question mark for questions, an exclamation
// for messages, a cross for deletion, a star for holidays.
QImage drawSign(const QString &kind)
{
    QImage img(138, 130, QImage::Format_RGB32);
    img.fill(QColor(0xf4, 0xf1, 0xe8));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour(0x2f, 0x6f, 0xb0);
    QString sign = QStringLiteral("?");
    if (kind == u"SOOB")
        colour = QColor(0xd0, 0x8a, 0x10), sign = QStringLiteral("!");
    else if (kind == u"DEL")
        colour = QColor(0xb0, 0x30, 0x30), sign = QStringLiteral("×");
    else if (kind == u"PRAZ")
        colour = QColor(0xc0, 0x20, 0x50), sign = QString();
    p.setPen(QPen(colour.darker(140), 3));
    p.setBrush(colour);
    if (kind == u"PRAZ") {
        QPainterPath star;
        // Ten corners 36 degrees apart, alternating between radius 56 and 24, make five points. As
        // y grows downwards, -M_PI / 2 is the top: i = 0 gives (69, 11), i = 1 about (83.1, 47.6).
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 24 : 56;
            const double a = -M_PI / 2 + i * M_PI / 5;
            const QPointF pt(69 + r * std::cos(a), 67 + r * std::sin(a));
            i ? star.lineTo(pt) : star.moveTo(pt);
        }
        star.closeSubpath();
        p.drawPath(star);
    } else {
        p.drawEllipse(QPointF(69, 65), 52, 52);
        QFont f = p.font();
        f.setPixelSize(72);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The box is the circle's bounding square (69 - 52 = 17, 65 - 52 = 13, side 104), which
        // centres the sign in it.
        p.drawText(QRect(17, 13, 104, 104), Qt::AlignCenter, sign);
    }
    return img;
}

} // namespace

QByteArray draw(const QString &kind, const QString &name)
{
    if (kind == u"SPLASH")
        return encodePicture(drawSplash(), name);
    if (kind == u"NOPHOTO")
        return encodePicture(drawNoPhoto(), name);
    if (kind == u"CHECK" || kind == u"DISMISSED" || kind == u"BOOK")
        return encodePicture(drawMarker(kind), name);
    // Any other kind ends here, and one drawSign does not know gets the blue question mark;
    // "MOUSE" relies on this.
    return encodePicture(drawSign(kind), name);
}

// Each name is also the entry the lay-out records in the folder's list, so a renamed picture
// counts as new and is laid out again beside the old one.
const QList<Picture> &pictures()
{
    static const QList<Picture> list = {
        {QStringLiteral("program"), QStringLiteral("MOUSE.JPG"), QStringLiteral("MOUSE")},
        {QStringLiteral("program"), QStringLiteral("SOOB.JPG"), QStringLiteral("SOOB")},
        {QStringLiteral("program"), QStringLiteral("PRAZ.JPG"), QStringLiteral("PRAZ")},
        {QStringLiteral("program"), QStringLiteral("ZASTAVK.JPG"), QStringLiteral("SPLASH")},
        {QStringLiteral("program"), QStringLiteral("check.bmp"), QStringLiteral("CHECK")},
        {QStringLiteral("program"), QStringLiteral("skrprv.bmp"), QStringLiteral("DISMISSED")},
        {QStringLiteral("program"), QStringLiteral("glav.bmp"), QStringLiteral("BOOK")},
        {QStringLiteral("data"), QStringLiteral("FOTO/EMPTY.BMP"), QStringLiteral("NOPHOTO")},
    };
    return list;
}

} // namespace StarterPictures
