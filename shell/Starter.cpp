#include "Starter.h"

#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QLinearGradient>
#include <QPainterPath>
#include <QSet>

static void initStarterResources() { Q_INIT_RESOURCE(starter); }

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starter texts are kept in UTF-8 or in Windows Cyrillic.
QString readResource(const QString &path) { return decodeFileText(readBytes(path)); }

// Pictures, tables and pages travel byte for byte; every other file is a
// text of the system and is written in Windows Cyrillic.
bool isBinary(const QString &name)
{
    static const QStringList kinds = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                      QStringLiteral("png"), QStringLiteral("gif"),  QStringLiteral("dbf"),
                                      QStringLiteral("mdx"), QStringLiteral("cdx"),  QStringLiteral("fpt"),
                                      QStringLiteral("dbt"), QStringLiteral("html"), QStringLiteral("htm"),
                                      QStringLiteral("css"), QStringLiteral("qm")};
    return kinds.contains(QFileInfo(name).suffix().toLower());
}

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
        p.drawText(QRect(17, 13, 104, 104), Qt::AlignCenter, sign);
    }
    return img;
}

QByteArray drawPicture(const QString &kind, const QString &name)
{
    if (kind == u"SPLASH")
        return encodePicture(drawSplash(), name);
    if (kind == u"NOPHOTO")
        return encodePicture(drawNoPhoto(), name);
    if (kind == u"CHECK" || kind == u"DISMISSED" || kind == u"BOOK")
        return encodePicture(drawMarker(kind), name);
    return encodePicture(drawSign(kind), name);
}

struct Picture
{
    QString set, name, kind;
};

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

bool exists(const QString &folder, const QString &name)
{
    return QFileInfo::exists(PathResolver::resolveIn(folder, name));
}

// What the start-up has laid out into a folder, kept in the folder: a file
// on it is never laid out again, so one a clerk removed stays removed, while
// a file a newer version brings is laid out the first time. A folder with
// nothing else in it is laid out whole.
class LaidOutList
{
public:
    explicit LaidOutList(const QString &folder) : m_path(PathResolver::resolveIn(folder, ListFileName))
    {
        const QStringList others =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        if (others.isEmpty() || (others.size() == 1 && others[0].compare(ListFileName, Qt::CaseInsensitive) == 0))
            return;
        for (const QString &line : decodeFileText(readBytes(m_path)).split(u'\n', Qt::SkipEmptyParts)) {
            const QString entry = line.trimmed();
            if (!entry.isEmpty() && !contains(entry)) {
                m_entries << entry;
                m_keys.insert(entry.toLower());
            }
        }
    }
    bool contains(const QString &entry) const { return m_keys.contains(entry.toLower()); }
    void add(const QString &entry)
    {
        if (contains(entry))
            return;
        m_entries << entry;
        m_keys.insert(entry.toLower());
        m_changed = true;
    }
    // false with the message when the list cannot be written (the files
    // stay; the next start takes them as there and lists them again).
    bool save(QString *error)
    {
        return !m_changed
               || SafeFile::writeAtomic(m_path, encodeText(m_entries.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")),
                                        error);
    }

private:
    static inline const QString ListFileName = QStringLiteral("starter.sdc");
    QString m_path;
    QStringList m_entries;
    QSet<QString> m_keys;
    bool m_changed = false;
};

} // namespace

namespace Starter {

bool createTableFromText(const QString &text, const QString &folder, const QString &fileName, QString *error)
{
    FieldDefs fields;
    QList<QStringList> rows;
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'#') || (line.isEmpty() && fields.isEmpty()))
            continue;
        if (line.startsWith(QStringLiteral("@FIELDS "))) {
            for (const QString &spec : line.mid(8).split(u'|')) {
                const QStringList parts = spec.split(u' ', Qt::SkipEmptyParts);
                if (parts.size() < 2 || parts[1].size() != 1) {
                    if (error)
                        *error = QStringLiteral("Неверное описание поля ") + spec;
                    return false;
                }
                fields << FieldDef(parts[0], parts[1].at(0).toLatin1(), parts.value(2).toInt(),
                                   parts.value(3).toInt());
            }
            continue;
        }
        if (fields.isEmpty())
            continue;
        if (line.isEmpty() && fields.size() > 1)
            continue;
        rows << line.split(u'|');
    }
    // The line break that ends the text is no row of its own.
    if (!rows.isEmpty() && fields.size() == 1 && text.endsWith(u'\n') && rows.last() == QStringList{QString()})
        rows.removeLast();
    if (fields.isEmpty()) {
        if (error)
            *error = QStringLiteral("Нет описания полей таблицы ") + fileName;
        return false;
    }
    return createTable(folder, fileName, fields, rows, error);
}

bool createTable(const QString &folder, const QString &fileName, const FieldDefs &fields,
                 const QList<QStringList> &rows, QString *error)
{
    if (!DbfTable::create(folder, fileName, fields, TableFormat::DBase, error))
        return false;
    DbfTable t;
    if (!t.open(folder, fileName, OpenMode::Exclusive)) {
        if (error)
            *error = t.errorText();
        return false;
    }
    for (const QStringList &row : rows) {
        if (!t.append())
            return false;
        for (int i = 0; i < fields.size() && i < row.size(); ++i) {
            if (row[i].isEmpty())
                continue;
            const FieldKind k = fields[i].kind();
            if (k == FieldKind::Text || k == FieldKind::Memo)
                t.setValue(i, row[i]);
            else if (k == FieldKind::Date)
                t.setValue(i, QDate::fromString(row[i], QStringLiteral("dd.MM.yyyy")));
            else if (k == FieldKind::Logical)
                t.setValue(i, row[i] == u"T");
            else
                t.setValue(i, NumberText::parse(row[i]).value_or(0));
        }
        if (!t.post()) {
            if (error)
                *error = t.errorText();
            return false;
        }
    }
    return true;
}

QStringList layOut(const QString &set, const QString &folder, QString *error)
{
    initStarterResources();
    QStringList written;
    const QString root = QStringLiteral(":/starter/") + set;
    QDir().mkpath(folder);
    LaidOutList list(folder);
    QString failure;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList sources;
    while (it.hasNext())
        sources << it.next();
    sources.sort();
    for (const QString &src : sources) {
        const QString rel = src.mid(root.size() + 1);
        const QString relDir = QFileInfo(rel).path() == u"." ? QString() : QFileInfo(rel).path();
        const QString name = QFileInfo(rel).fileName();
        if (name == u".keep") {
            // Only the folder is wanted.
            if (!list.contains(relDir + u'/') && QDir().mkpath(PathResolver::resolveIn(folder, relDir)))
                list.add(relDir + u'/');
            continue;
        }
        const bool isTable = name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
                             && name.chopped(4).endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive);
        const QString target = isTable ? name.chopped(4) : name;
        const QString entry = relDir.isEmpty() ? target : relDir + u'/' + target;
        if (list.contains(entry))
            continue; // laid out once already: a file removed since stays removed
        const QString dir = relDir.isEmpty() ? folder : PathResolver::resolveIn(folder, relDir);
        QDir().mkpath(dir);
        if (exists(dir, target)) {
            list.add(entry);
            continue;
        }
        if (isTable) {
            QString e;
            if (!createTableFromText(readResource(src), dir, target, &e)) {
                if (error)
                    *error = e;
                continue;
            }
            written << entry;
            list.add(entry);
            continue;
        }
        // Texts of the system are single-byte Windows Cyrillic.
        const QByteArray bytes = isBinary(name) ? readBytes(src) : encodeText(readResource(src));
        if (SafeFile::writeAtomic(PathResolver::resolveIn(dir, name), bytes, &failure)) {
            written << rel;
            list.add(entry);
        } else if (error) {
            *error = failure;
        }
    }
    for (const Picture &pic : pictures()) {
        if (pic.set != set || list.contains(pic.name))
            continue;
        const QString relDir = QFileInfo(pic.name).path() == u"." ? QString() : QFileInfo(pic.name).path();
        const QString dir = relDir.isEmpty() ? folder : PathResolver::resolveIn(folder, relDir);
        const QString name = QFileInfo(pic.name).fileName();
        if (exists(dir, name)) {
            list.add(pic.name);
            continue;
        }
        QDir().mkpath(dir);
        if (SafeFile::writeAtomic(PathResolver::resolveIn(dir, name), drawPicture(pic.kind, name), &failure)) {
            written << pic.name;
            list.add(pic.name);
        } else if (error) {
            *error = failure;
        }
    }
    if (!list.save(&failure) && error)
        *error = failure;
    return written;
}

} // namespace Starter
