#include "Starter.h"
#include "StarterPictures.h"

#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "platform/os/TextCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>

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

// Every lay-out makes its files in a hidden scratch folder of this name
// and moves each into place once whole, so that a start cut short leaves
// nothing half-made for the next one to take as done.
const QString ScratchTag = QStringLiteral("starter");

enum class Placed { New, Existed, Failed };

bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

bool sameFileBytes(const QString &a, const QString &b)
{
    QByteArray x, y;
    return SafeFile::readAll(a, &x) && SafeFile::readAll(b, &y) && x == y;
}

bool parseTableText(const QString &text, const QString &fileName, FieldDefs *fields, QList<QStringList> *rows,
                    QString *error)
{
    const QStringList lines = text.split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'#') || (line.isEmpty() && fields->isEmpty()))
            continue;
        if (line.startsWith(QStringLiteral("@FIELDS "))) {
            for (const QString &spec : line.mid(8).split(u'|')) {
                const QStringList parts = spec.split(u' ', Qt::SkipEmptyParts);
                if (parts.size() < 2 || parts[1].size() != 1)
                    return setError(error, QStringLiteral("Неверное описание поля ") + spec);
                *fields << FieldDef(parts[0], parts[1].at(0).toLatin1(), parts.value(2).toInt(), parts.value(3).toInt());
            }
            continue;
        }
        if (fields->isEmpty())
            continue;
        if (line.isEmpty() && fields->size() > 1)
            continue;
        *rows << line.split(u'|');
    }
    // The line break that ends the text is no row of its own.
    if (!rows->isEmpty() && fields->size() == 1 && text.endsWith(u'\n') && rows->last() == QStringList{QString()})
        rows->removeLast();
    if (fields->isEmpty())
        return setError(error, QStringLiteral("Нет описания полей таблицы ") + fileName);
    return true;
}

// The table with its rows, in folder (a scratch folder), on disk when true.
bool buildTable(const QString &folder, const QString &fileName, const FieldDefs &fields, const QList<QStringList> &rows,
                QString *error)
{
    if (!DbfTable::create(folder, fileName, fields, TableFormat::DBase, error))
        return false;
    DbfTable t;
    if (!t.open(folder, fileName, OpenMode::Exclusive))
        return setError(error, t.errorText());
    // Flushed once, at the end: nobody sees the table before it is whole.
    DbfTable::Operation rowsAtOnce;
    for (const QStringList &row : rows) {
        if (!t.append())
            return setError(error, t.errorText());
        for (int i = 0; i < fields.size() && i < row.size(); ++i) {
            if (row[i].isEmpty())
                continue;
            const FieldKind k = fields[i].kind();
            bool set;
            if (k == FieldKind::Text || k == FieldKind::Memo)
                set = t.setValue(i, row[i]);
            else if (k == FieldKind::Date)
                set = t.setValue(i, QDate::fromString(row[i], QStringLiteral("dd.MM.yyyy")));
            else if (k == FieldKind::Logical)
                set = t.setValue(i, row[i] == u"T");
            else
                set = t.setValue(i, NumberText::parse(row[i]).value_or(0));
            if (!set)
                return setError(error, t.errorText());
        }
        if (!t.post())
            return setError(error, t.errorText());
    }
    if (!t.flush() || !t.close())
        return setError(error, t.errorText());
    if (!rowsAtOnce.finish())
        return setError(error, QStringLiteral("Не удаётся записать таблицу %1").arg(fileName));
    return true;
}

// Makes the table whole in the scratch folder and moves it into folder, its
// memo first and the table last: only a whole table ever stands under its
// name. Without replace an existing table is left as it is (Existed); a
// memo file without its table is what a start cut short placed, taken when
// it is the same.
Placed makeTable(const SafeFile::ScratchFolder &scratch, const QString &folder, const QString &fileName,
                 const FieldDefs &fields, const QList<QStringList> &rows, bool replace, QString *error)
{
    scratch.clear();
    if (!buildTable(scratch.path(), fileName, fields, rows, error))
        return Placed::Failed;
    const QString table = QFileInfo(DbfTable::tablePath(scratch.path(), fileName)).fileName();
    QStringList files = QDir(scratch.path()).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(table);
    files << table;
    // A table replaced is held exclusively meanwhile: nobody has it open.
    std::unique_ptr<DbfTable> old;
    if (replace && QFileInfo::exists(DbfTable::tablePath(folder, fileName))) {
        old = std::make_unique<DbfTable>();
        if (!old->open(folder, fileName, OpenMode::Exclusive)) {
            setError(error, old->errorText());
            return Placed::Failed;
        }
    }
    for (const QString &f : files) {
        const QString from = scratch.path() + u'/' + f;
        const QString to = PathResolver::resolveIn(folder, f);
        QString e;
        if (replace ? SafeFile::placeOver(from, to, &e) : SafeFile::placeNew(from, to, &e))
            continue;
        if (errno == EEXIST && f == table)
            return Placed::Existed;
        if (errno == EEXIST && sameFileBytes(from, to))
            continue;
        setError(error, QStringLiteral("Не удаётся создать таблицу %1: %2").arg(DbfTable::tablePath(folder, fileName), e));
        return Placed::Failed;
    }
    return Placed::New;
}

Placed makeFile(const SafeFile::ScratchFolder &scratch, const QString &target, const QByteArray &bytes, QString *error)
{
    if (scratch.writeNew(target, bytes, error))
        return Placed::New;
    return errno == EEXIST ? Placed::Existed : Placed::Failed;
}

} // namespace

namespace Starter {

bool createTableFromText(const QString &text, const QString &folder, const QString &fileName, QString *error)
{
    FieldDefs fields;
    QList<QStringList> rows;
    return parseTableText(text, fileName, &fields, &rows, error) && createTable(folder, fileName, fields, rows, error);
}

bool createTable(const QString &folder, const QString &fileName, const FieldDefs &fields,
                 const QList<QStringList> &rows, QString *error)
{
    const SafeFile::ScratchFolder scratch(QFileInfo(DbfTable::tablePath(folder, fileName)).absolutePath(), ScratchTag);
    if (!scratch.isValid())
        return setError(error, scratch.errorText());
    return makeTable(scratch, folder, fileName, fields, rows, true, error) == Placed::New;
}

bool createNewTable(const QString &folder, const QString &fileName, const FieldDefs &fields,
                    const QList<QStringList> &rows, bool *existed, QString *error)
{
    *existed = false;
    if (QFileInfo::exists(DbfTable::tablePath(folder, fileName))) {
        *existed = true;
        return false;
    }
    const SafeFile::ScratchFolder scratch(QFileInfo(DbfTable::tablePath(folder, fileName)).absolutePath(), ScratchTag);
    if (!scratch.isValid())
        return setError(error, scratch.errorText());
    const Placed p = makeTable(scratch, folder, fileName, fields, rows, false, error);
    *existed = p == Placed::Existed;
    return p == Placed::New;
}

bool leftToLayOut(const QString &set, const QString &folder, const QString &fileName)
{
    initStarterResources();
    const QStringList names = QDir(QStringLiteral(":/starter/") + set).entryList(QDir::Files);
    const bool brings = std::any_of(names.begin(), names.end(), [&](const QString &n) {
        return n.compare(fileName, Qt::CaseInsensitive) == 0
            || n.compare(fileName + QStringLiteral(".txt"), Qt::CaseInsensitive) == 0;
    });
    return brings && !LaidOutList(folder).contains(fileName);
}

QStringList layOut(const QString &set, const QString &folder, QString *error)
{
    initStarterResources();
    QStringList written;
    QString firstError;
    auto failed = [&firstError](const QString &e) {
        if (firstError.isEmpty())
            firstError = e;
    };
    auto finish = [&]() {
        if (error)
            *error = firstError;
        return written;
    };
    QString e;
    if (!SafeFile::makePath(folder, &e)) {
        failed(e);
        return finish();
    }
    // What a start cut short left behind goes before anything is looked at.
    SafeFile::ScratchFolder::removeAbandoned(folder, ScratchTag);
    LaidOutList list(folder);
    // Made at the first file to lay out: a folder that lacks nothing (a
    // read-only one too) is only looked at.
    std::unique_ptr<SafeFile::ScratchFolder> scratchFolder;
    using Maker = std::function<Placed(const SafeFile::ScratchFolder &scratch, const QString &dir, QString *error)>;
    // One file of the set: laid out unless listed or there; new or found
    // there meanwhile, it goes on the list.
    auto layOne = [&](const QString &relDir, const QString &name, const QString &entry, const QString &shown,
                      const Maker &make) {
        if (list.contains(entry))
            return; // laid out once already: a file removed since stays removed
        const QString dir = relDir.isEmpty() ? folder : PathResolver::resolveIn(folder, relDir);
        QString why;
        if (!SafeFile::makePath(dir, &why)) {
            failed(why);
            return;
        }
        if (exists(dir, name)) {
            list.add(entry);
            return;
        }
        if (!scratchFolder)
            scratchFolder = std::make_unique<SafeFile::ScratchFolder>(folder, ScratchTag);
        if (!scratchFolder->isValid()) {
            failed(scratchFolder->errorText());
            return;
        }
        const Placed p = make(*scratchFolder, dir, &why);
        if (p == Placed::Failed) {
            failed(why);
            return;
        }
        if (p == Placed::New)
            written << shown;
        list.add(entry);
    };

    const QString root = QStringLiteral(":/starter/") + set;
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
            QString why;
            if (list.contains(relDir + u'/'))
                continue;
            if (SafeFile::makePath(PathResolver::resolveIn(folder, relDir), &why))
                list.add(relDir + u'/');
            else
                failed(why);
            continue;
        }
        const bool isTable = name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)
                             && name.chopped(4).endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive);
        const QString target = isTable ? name.chopped(4) : name;
        const QString entry = relDir.isEmpty() ? target : relDir + u'/' + target;
        if (isTable) {
            layOne(relDir, target, entry, entry, [&](const SafeFile::ScratchFolder &scratch, const QString &dir, QString *why) {
                FieldDefs fields;
                QList<QStringList> rows;
                if (!parseTableText(readResource(src), target, &fields, &rows, why))
                    return Placed::Failed;
                return makeTable(scratch, dir, target, fields, rows, false, why);
            });
        } else {
            layOne(relDir, name, entry, rel, [&](const SafeFile::ScratchFolder &scratch, const QString &dir, QString *why) {
                // Texts of the system are single-byte Windows Cyrillic.
                const QByteArray bytes = isBinary(name) ? readBytes(src) : encodeText(readResource(src));
                return makeFile(scratch, PathResolver::resolveIn(dir, name), bytes, why);
            });
        }
    }
    // A picture the set ships is not drawn: whichever came first would win.
    QSet<QString> shipped;
    for (const QString &src : sources)
        shipped.insert(src.mid(root.size() + 1).toLower());
    for (const StarterPictures::Picture &pic : StarterPictures::pictures()) {
        if (pic.set != set || shipped.contains(pic.name.toLower()))
            continue;
        const QString relDir = QFileInfo(pic.name).path() == u"." ? QString() : QFileInfo(pic.name).path();
        const QString name = QFileInfo(pic.name).fileName();
        layOne(relDir, name, pic.name, pic.name, [&](const SafeFile::ScratchFolder &scratch, const QString &dir, QString *why) {
            return makeFile(scratch, PathResolver::resolveIn(dir, name), StarterPictures::draw(pic.kind, name), why);
        });
    }
    if (!list.save(&e))
        failed(e);
    return finish();
}

} // namespace Starter
