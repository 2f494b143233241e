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
#include <QPainterPath>

static void initStarterResources() { Q_INIT_RESOURCE(starter); }

namespace {

QString readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// Pictures of the dialogs: a question mark for questions, an exclamation
// for messages, a cross for deletion, a star for holidays.
QByteArray drawPicture(const QString &kind)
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
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPG", 90);
    return bytes;
}

const QList<std::pair<QString, QString>> &pictures()
{
    static const QList<std::pair<QString, QString>> list = {
        {QStringLiteral("MOUSE.JPG"), QStringLiteral("MOUSE")},
        {QStringLiteral("SOOB.JPG"), QStringLiteral("SOOB")},
        {QStringLiteral("PRAZ.JPG"), QStringLiteral("PRAZ")},
    };
    return list;
}

bool exists(const QString &folder, const QString &name)
{
    return QFileInfo::exists(PathResolver::resolveIn(folder, name));
}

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
    if (fields.isEmpty()) {
        if (error)
            *error = QStringLiteral("Нет описания полей таблицы ") + fileName;
        return false;
    }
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
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList sources;
    while (it.hasNext())
        sources << it.next();
    sources.sort();
    for (const QString &src : sources) {
        const QString rel = src.mid(root.size() + 1);
        const QString relDir = QFileInfo(rel).path() == u"." ? QString() : QFileInfo(rel).path();
        const QString name = QFileInfo(rel).fileName();
        const QString dir = relDir.isEmpty() ? folder : PathResolver::resolveIn(folder, relDir);
        QDir().mkpath(dir);
        if (name == u".keep")
            continue; // only the folder is wanted
        if (name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
            && name.chopped(4).endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive)) {
            const QString table = name.chopped(4);
            if (exists(dir, table))
                continue;
            QString e;
            if (!createTableFromText(readResource(src), dir, table, &e)) {
                if (error)
                    *error = e;
                continue;
            }
            written << (relDir.isEmpty() ? table : relDir + u'/' + table);
            continue;
        }
        if (exists(dir, name))
            continue;
        // Texts of the system are single-byte Windows Cyrillic.
        if (SafeFile::writeAtomic(PathResolver::resolveIn(dir, name), encodeText(readResource(src))))
            written << rel;
    }
    if (set == u"program") {
        for (const auto &[name, kind] : pictures()) {
            if (exists(folder, name))
                continue;
            if (SafeFile::writeAtomic(PathResolver::resolveIn(folder, name), drawPicture(kind)))
                written << name;
        }
    }
    return written;
}

} // namespace Starter
