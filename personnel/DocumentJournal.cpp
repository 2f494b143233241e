/*
 * Keeps the documents of one data folder in DBF tables: it makes a year's journal from the
 * template, numbers and adds documents, moves deleted ones to the archive and maintains the
 * dictionary of kinds. A document is found by its lich_n and a kind by its n_vid. The functions
 * open the tables they need afresh on each call, so no table stays open between calls. The pieces
 * meet in createDocument, which holds NumberingLock while it finds the next number, draws on the
 * counter and posts the row. The year's table must exist by then, which is what ensureYearTable is
 * for.
 */
#include "DocumentJournal.h"

#include "platform/db/DbfTable.h"
#include "platform/db/FileLock.h"
#include "platform/db/TableUndo.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/DateProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>

namespace DocumentJournal {

namespace {

constexpr int LockWaits = 100;
constexpr int LockWaitMs = 100;
constexpr int CounterTries = 50;
constexpr int CounterWaitMs = 20;

// Returns false whatever happens, so a caller can report and leave in one statement. A null error
// is accepted and the text is then dropped.
bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

QString filePath(const QString &folder, const QString &name)
{
    QString f = folder;
    // The separator goes in only after a non-empty folder that lacks one. With an empty folder the
    // bare name goes to the resolver, since a leading backslash would point at the root.
    if (!f.isEmpty() && !f.endsWith(u'\\') && !f.endsWith(u'/'))
        f += u'\\';
    return PathResolver::resolve(f + name);
}

// The memo file beside a table, if it has one.
QString memoBeside(const QString &tablePath)
{
    // suffix() leaves out the dot, so the base keeps it: "PRIKAZ.DBF" gives "PRIKAZ.", ready for
    // an extension. Both letter cases are tried because they are different files on a
    // case-sensitive file system.
    const QString base = tablePath.left(tablePath.size() - QFileInfo(tablePath).suffix().size());
    for (const char *ext : {"DBT", "dbt", "FPT", "fpt"}) {
        const QString m = base + QLatin1String(ext);
        if (QFileInfo(m).isFile())
            return m;
    }
    return QString();
}

// Copies src to dst only when dst does not exist: the copy is made whole
// and placed without replacing, so if someone else was quicker theirs stays.
bool copyIfMissing(const QString &src, const QString &dst, QString *error)
{
    QString why;
    // errno belongs to the failed copy only until the next system call, so it has to be tested
    // right here, with nothing put in between.
    if (SafeFile::copyNew(src, dst, &why) || errno == EEXIST)
        return true;
    return fail(error, QStringLiteral("Не создана база %1: %2").arg(QFileInfo(dst).fileName(), why));
}

// Leaves t standing on the row it finds, and the callers edit or delete that current row. DBF
// record numbers start at 1, so 0 can mean that there is no such document.
int findRow(DbfTable &t, qint64 lichN)
{
    for (t.first(); !t.eof(); t.next())
        if (t.integer(QStringLiteral("lich_n")) == lichN)
            return t.recNo();
    return 0;
}

// For the name "БАЗА ДОКУМЕНТА" and the value "PRI_2024.DBF" the line is "#БАЗА
// ДОКУМЕНТА.ЗНАЧЕНИЕ.|PRI_2024.DBF|" with a CR LF end.
QString exchangeLine(const QString &name, const QString &value)
{
    return QLatin1Char('#') + name + QStringLiteral(".ЗНАЧЕНИЕ.|") + value + QLatin1Char('|') + QStringLiteral("\r\n");
}

// Empty items are kept, so "a,,b" gives three. kindColumns pairs its lists by position, and
// dropping a blank would shift everything after it.
QStringList items(const QString &list)
{
    QStringList out;
    for (const QString &s : list.split(u','))
        out << s.trimmed();
    return out;
}

} // namespace

QString yearTableName(const QString &year) { return QStringLiteral("PRI_") + year + QStringLiteral(".DBF"); }

bool ensureYearTable(const QString &folder, const QString &year, QString *error)
{
    const QString dst = DbfTable::tablePath(folder, yearTableName(year));
    if (QFileInfo(dst).isFile())
        return true;
    const QString src = DbfTable::tablePath(folder, TemplateTable);
    if (!QFileInfo(src).isFile())
        return fail(error, QStringLiteral("Нет базы %1").arg(TemplateTable));
    const QString memo = memoBeside(src);
    // The memo goes first because the table's presence is what the check at the top takes as
    // finished. If the memo copy fails, no table appears and the next call starts again.
    if (!memo.isEmpty()) {
        // Cuts the three letters of the extension and puts the memo's own suffix there, in the
        // case it was found: "PRI_2024.DBF" with a "DBT" memo becomes "PRI_2024.DBT".
        const QString dstMemo = dst.left(dst.size() - 3) + QFileInfo(memo).suffix();
        if (!QFileInfo(dstMemo).isFile() && !copyIfMissing(memo, dstMemo, error))
            return false;
    }
    return copyIfMissing(src, dst, error);
}

// With a dot as separator 5 March 2024 becomes "05.03.24". An empty separator setting falls back
// to the dot, so the parts never run together.
QString rangeDateText(const QDate &date)
{
    const QString sep = DateSeparatorText.isEmpty() ? QStringLiteral(".") : DateSeparatorText;
    auto two = [](int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); };
    return two(date.day()) + sep + two(date.month()) + sep + two(date.year() % 100);
}

// "1 2/3-k" gives 12: the blank is removed first and the scan stops at the slash. Text that starts
// with anything but a digit gives 0, which cannot raise the maximum in nextDocumentNumber.
qint64 leadingNumber(const QString &nPrik)
{
    QString s = nPrik;
    s.remove(u' ');
    int i = 0;
    while (i < s.size() && s.at(i) >= u'0' && s.at(i) <= u'9')
        ++i;
    bool ok = false;
    // Any 18 digits fit into qint64, whose largest value has 19. A longer run is cut to its first
    // 18 instead of failing the conversion and counting as 0.
    const qint64 n = s.left(qMin(i, 18)).toLongLong(&ok);
    return ok ? n : 0;
}

// A text column that the table lacks reads as empty and a missing grup as 0, so dictionaries with
// fewer columns still load. Only n_vid is read without that check.
Kind kindOfRow(const Dataset &t)
{
    auto text = [&](const char *name) {
        const int i = t.fieldIndex(QLatin1String(name));
        return i >= 0 ? t.text(i).trimmed() : QString();
    };
    Kind kind;
    kind.n_vid = t.integer(QStringLiteral("n_vid"));
    kind.grup = t.fieldIndex(QStringLiteral("grup")) >= 0 ? t.integer(QStringLiteral("grup")) : 0;
    kind.nazv = text("nazv");
    kind.fil = text("fil");
    kind.nam = text("nam");
    kind.raz = text("raz");
    kind.nAvto = text("nAvto");
    kind.frm1 = text("frm1");
    kind.frm2 = text("frm2");
    kind.frm3 = text("frm3");
    kind.frm4 = text("frm4");
    kind.n_spr = text("n_spr");
    return kind;
}

// Takes the first row with this n_vid. The caller's kind is written only on a match and keeps its
// old contents on failure.
bool readKind(const QString &folder, qint64 nVid, Kind *kind, QString *error)
{
    DbfTable t;
    if (!t.open(folder, KindsTable))
        return fail(error, t.errorText());
    for (t.first(); !t.eof(); t.next()) {
        if (t.integer(QStringLiteral("n_vid")) == nVid) {
            *kind = kindOfRow(t);
            return true;
        }
    }
    return fail(error, QStringLiteral("Нет вида документа %1").arg(nVid));
}

// Reads the whole journal and keeps no counter of its own, so the result is unique only while the
// caller holds NumberingLock until its row is posted. With "7", "12-k" and "b/n" in the group and
// year the answer is 13. Success gives at least 1, which leaves 0 to mean failure.
qint64 nextDocumentNumber(const QString &folder, const QString &journalTable, const Kind &kind, int year,
                          QString *error)
{
    if (kind.nAvto.isEmpty())
        return 1;
    // The kind's own number is put in first, so its documents count even when the dictionary pass
    // adds nothing.
    QSet<qint64> set{kind.n_vid};
    if (kind.grup != 0) {
        DbfTable kinds;
        if (!kinds.open(folder, KindsTable)) {
            fail(error, kinds.errorText());
            return 0;
        }
        for (kinds.first(); !kinds.eof(); kinds.next())
            if (kinds.integer(QStringLiteral("grup")) == kind.grup)
                set.insert(kinds.integer(QStringLiteral("n_vid")));
    }
    DbfTable t;
    if (!t.open(folder, journalTable)) {
        fail(error, t.errorText());
        return 0;
    }
    qint64 largest = 0;
    for (t.first(); !t.eof(); t.next()) {
        if (!set.contains(t.integer(QStringLiteral("n_vid"))))
            continue;
        const QDate d = t.date(QStringLiteral("data"));
        // Numbering starts again each year. A row without a valid date belongs to no year and is
        // left out.
        if (!d.isValid() || d.year() != year)
            continue;
        largest = qMax(largest, leadingNumber(t.text(QStringLiteral("n_prik"))));
    }
    return largest + 1;
}

// ---- the numbering lock ----

NumberingLock::NumberingLock(const QString &folder) : m_file(std::make_unique<HeldLockFile>(filePath(folder, LockFile)))
{
}

// Waiting workstations depend on this release, and it also covers the early returns in
// createDocument.
NumberingLock::~NumberingLock() { release(); }

bool NumberingLock::held() const { return m_file->held(); }

bool NumberingLock::acquire(const std::function<void()> &onWait)
{
    // A lock nobody holds any more (its workstation died) is taken over at
    // the first try; a live holder is waited for.
    for (int wait = 0;; ++wait) {
        // With wait running from 0 to LockWaits there are at most 101 tries and 100 pauses of 100
        // ms, about ten seconds of waiting.
        if (m_file->tryTake())
            return true;
        // An empty error text here means the lock is simply held by someone else. A text means the
        // file itself failed, and waiting would not cure that. createDocument draws the same line
        // after a false.
        if (!m_file->errorText().isEmpty() || wait >= LockWaits)
            return false;
        if (wait == 0 && onWait)
            onWait();
        Seams::pause(LockWaitMs);
    }
}

void NumberingLock::release() { m_file->release(); }

QString NumberingLock::errorText() const { return m_file->errorText(); }

// ---- the personal-number counter ----

qint64 allocatePersonalNumber(const QString &folder, CounterError *failure, QString *error)
{
    *failure = CounterError::None;
    DbfTable t;
    bool opened = false;
    // At most 50 tries with 20 ms pauses, so about a second of waiting on top of the opens
    // themselves.
    for (int i = 0; i < CounterTries && !opened; ++i) {
        opened = t.open(folder, CounterTable, OpenMode::Exclusive);
        if (!opened) {
            // Waiting cannot bring back a counter table that is not there, so the loop ends at
            // once.
            if (!QFileInfo(DbfTable::tablePath(folder, CounterTable)).isFile())
                break;
            Seams::pause(CounterWaitMs);
        }
    }
    if (!opened) {
        *failure = CounterError::Busy;
        fail(error, t.errorText());
        return 0;
    }
    if (!t.first() || t.eof()) {
        *failure = CounterError::Damaged;
        fail(error, QStringLiteral("Нет записи в базе %1").arg(CounterTable));
        return 0;
    }
    // The exclusive open makes the read and the write one step for other workstations. A stored 41
    // becomes 42 in the table, and 42 is the number given out.
    const qint64 nom = t.integer(QStringLiteral("nom"));
    if (!t.edit() || !t.setValue(QStringLiteral("nom"), nom + 1) || !t.post()) {
        *failure = CounterError::Damaged;
        fail(error, t.errorText());
        t.cancel();
        return 0;
    }
    // Here nom + 1 is 0, which callers read as failure, so it is reported as such. The row already
    // holds 0 by now, and the next call gives out 1.
    if (nom == -1) {
        *failure = CounterError::Damaged;
        return 0;
    }
    return nom + 1;
}

// ---- documents ----

CreateResult createDocument(const QString &folder, const QString &journalTable, const Kind &kind,
                            const QDate &periodStart, const QString &station, NewDocument *created,
                            QString *error, const std::function<void()> &onWait)
{
    // Held to the end of the function, so the new row is posted before another workstation can
    // look for its maximum. The table below is declared later and therefore destroyed before the
    // lock is released.
    NumberingLock lock(folder);
    if (!lock.acquire(onWait)) {
        if (lock.errorText().isEmpty())
            return CreateResult::Locked;
        fail(error, QStringLiteral("Новый документ не создан: %1").arg(lock.errorText()));
        return CreateResult::Failed;
    }
    // Found before the personal number is drawn, so an unreadable journal or dictionary does not
    // use one up.
    const qint64 number = nextDocumentNumber(folder, journalTable, kind, periodStart.year(), error);
    if (number <= 0)
        return CreateResult::Failed;
    CounterError counter = CounterError::None;
    // The counter has moved on once this succeeds. If the append below fails, the number is
    // skipped rather than given out twice.
    const qint64 lichN = allocatePersonalNumber(folder, &counter, error);
    if (lichN <= 0)
        return counter == CounterError::Busy ? CreateResult::Failed : CreateResult::CounterFailed;
    DbfTable t;
    if (!t.open(folder, journalTable)) {
        fail(error, t.errorText());
        return CreateResult::Failed;
    }
    const QString nPrik = QString::number(number);
    // The chain stops at the first step refused, and cancel() then drops the unfinished row. The
    // date written is periodStart, whose year was also used for the numbering, so the next search
    // counts this row. A station that is not a number is stored as 0.
    const bool ok = t.append() && t.setValue(QStringLiteral("lich_n"), lichN) &&
                    t.setValue(QStringLiteral("n_vid"), kind.n_vid) &&
                    t.setValue(QStringLiteral("data"), periodStart) &&
                    t.setValue(QStringLiteral("d_dol1"), periodStart) &&
                    t.setValue(QStringLiteral("n_prik"), nPrik) &&
                    t.setValue(QStringLiteral("datep"), periodStart) &&
                    t.setValue(QStringLiteral("nm"), station.trimmed().toLongLong()) && t.post();
    if (!ok) {
        fail(error, t.errorText());
        t.cancel();
        return CreateResult::Failed;
    }
    created->lich_n = lichN;
    created->n_prik = nPrik;
    return CreateResult::Created;
}

bool deleteDocument(const QString &folder, const QString &journalTable, qint64 lichN, const QDate &today,
                    const QString &station, QString *error)
{
    DbfTable t;
    if (!t.open(folder, journalTable))
        return fail(error, t.errorText());
    // A document that is already gone counts as deleted. Otherwise t now stands on its row, and
    // the function passed to inOne relies on that position.
    if (!findRow(t, lichN))
        return true;
    const bool archived = QFileInfo(DbfTable::tablePath(folder, ArchiveTable)).isFile();
    // The list has to name each table written below, because the operation is declared to the
    // record journal through it.
    QStringList tables{QFileInfo(t.path()).fileName()};
    if (archived)
        tables << ArchiveTable;
    // The archive copy and the deletion as one operation of the record
    // journal: whichever write the disk refuses, the document is either in
    // the journal and not archived, or archived and gone from the journal.
    return TableUndo::inOne(
        folder, QStringLiteral("UDDOC-XXXXXX.UND"), tables,
        QStringLiteral("Удаление документа не было закончено: документ возвращен в журнал"),
        [&](QString *why) {
            if (archived) {
                DbfTable a;
                if (!a.open(folder, ArchiveTable))
                    return fail(why, a.errorText());
                bool ok = a.append();
                // The archive's own columns drive the copy. Journal columns it lacks are dropped,
                // and those only it has stay as append() left them.
                for (int i = 0; ok && i < a.fieldCount(); ++i) {
                    const QString name = a.field(i).name;
                    if (name.compare(QStringLiteral("datep"), Qt::CaseInsensitive) == 0)
                        ok = a.setValue(i, today);
                    else if (name.compare(QStringLiteral("nm"), Qt::CaseInsensitive) == 0)
                        ok = a.setValue(i, station.trimmed().toLongLong());
                    else if (const int j = t.fieldIndex(name); j >= 0)
                        ok = a.setValue(i, t.value(j));
                }
                if (!ok || !a.post()) {
                    // Taken before cancel(), so the reason reported is that of the failed write.
                    const QString text = a.errorText();
                    a.cancel();
                    return fail(why, text);
                }
            }
            // Reached only after the archive row is posted, or when there is no archive table.
            return t.deleteRecord() || fail(why, t.errorText());
        },
        error);
}

bool setEditMark(const QString &folder, const QString &journalTable, qint64 lichN, const QString &station,
                 QString *error)
{
    DbfTable t;
    if (!t.open(folder, journalTable))
        return fail(error, t.errorText());
    // Another workstation may have deleted the document meanwhile. There is then nothing to mark,
    // and that is no error.
    if (!findRow(t, lichN))
        return true;
    // A blank station writes a null and so clears the mark. " 7 " is stored as 7.
    const QVariant mark = station.trimmed().isEmpty() ? QVariant() : QVariant(station.trimmed().toLongLong());
    if (!t.edit() || !t.setValue(QStringLiteral("sb"), mark) || !t.post()) {
        const QString text = t.errorText();
        t.cancel();
        return fail(error, text);
    }
    return true;
}

bool kindColumns(const Kind &kind, QList<Column> *columns, QString *error)
{
    columns->clear();
    // A kind with any of the three lists empty has no columns of its own. That is success with an
    // empty result, not an error.
    if (kind.fil.isEmpty() || kind.nam.isEmpty() || kind.raz.isEmpty())
        return true;
    const QStringList f = items(kind.fil), n = items(kind.nam), r = items(kind.raz);
    // Entries belong together by position: "data,n_prik", "Date,No" and "80,60" give data titled
    // Date at 80 and n_prik titled No at 60. Unequal lengths would leave some entry without its
    // partner.
    if (f.size() != n.size() || f.size() != r.size())
        return fail(error, QStringLiteral("Вид документа %1: разное число полей, названий и ширин колонок")
                               .arg(kind.n_vid));
    for (int i = 0; i < f.size(); ++i) {
        bool ok = false;
        const int w = r[i].toInt(&ok);
        // Zero is an accepted width. A refusal leaves the columns before the bad one in the list,
        // so callers must go by the return value.
        if (!ok || w < 0)
            return fail(error, QStringLiteral("Вид документа %1: ширина колонки «%2» не число").arg(kind.n_vid).arg(r[i]));
        columns->append({f[i], n[i], w});
    }
    return true;
}

// ---- kinds ----

namespace {

// Posts a row that holds nothing but its new n_vid, and copyKind fills it in afterwards. An empty
// table gives 1, and 0 is left to mean failure.
qint64 appendKind(DbfTable &t, QString *error)
{
    qint64 largest = 0;
    for (t.first(); !t.eof(); t.next())
        largest = qMax(largest, t.integer(QStringLiteral("n_vid")));
    const qint64 n = largest + 1;
    if (!t.append() || !t.setValue(QStringLiteral("n_vid"), n) || !t.post()) {
        fail(error, t.errorText());
        t.cancel();
        return 0;
    }
    return n;
}

} // namespace

qint64 addKind(const QString &folder, QString *error)
{
    DbfTable t;
    if (!t.open(folder, KindsTable)) {
        fail(error, t.errorText());
        return 0;
    }
    return appendKind(t, error);
}

qint64 copyKind(const QString &folder, qint64 nVid, QString *error)
{
    DbfTable t;
    if (!t.open(folder, KindsTable)) {
        fail(error, t.errorText());
        return 0;
    }
    // Read before appendKind, whose scan and append move the current row. The values lie in column
    // order. Should two rows share the n_vid, the later one's values follow behind and the loop
    // below uses only the first row's.
    QVariantList values;
    for (t.first(); !t.eof(); t.next())
        if (t.integer(QStringLiteral("n_vid")) == nVid)
            for (int i = 0; i < t.fieldCount(); ++i)
                values << t.value(i);
    if (values.isEmpty()) {
        fail(error, QStringLiteral("Нет вида документа %1").arg(nVid));
        return 0;
    }
    const qint64 n = appendKind(t, error);
    if (!n)
        return 0;
    const int nVidField = t.fieldIndex(QStringLiteral("n_vid"));
    // Appended rows stand at the end of a DBF table, so last() returns to the row appendKind has
    // just posted.
    bool ok = t.last() && t.edit();
    for (int i = 0; ok && i < t.fieldCount(); ++i) {
        // Skipping n_vid keeps the copy's new number. Blank source values are skipped too, and
        // those columns stay as append() left them.
        if (i == nVidField || values[i].isNull() || values[i].toString().trimmed().isEmpty())
            continue;
        ok = t.setValue(i, values[i]);
    }
    if (!ok || !t.post()) {
        fail(error, t.errorText());
        t.cancel();
        return 0;
    }
    return n;
}

bool deleteKind(const QString &folder, qint64 nVid, QString *error)
{
    DbfTable t;
    if (!t.open(folder, KindsTable))
        return fail(error, t.errorText());
    // Only the first row with this number is deleted, since the return leaves the scan. A kind
    // that is not found counts as deleted.
    for (t.first(); !t.eof(); t.next())
        if (t.integer(QStringLiteral("n_vid")) == nVid)
            return t.deleteRecord() || fail(error, t.errorText());
    return true;
}

bool writeDocumentExchange(qint64 nVid, qint64 lichN, const QString &nPrik, const QDate &from, const QDate &to,
                           const QString &journalTable, bool justCreated)
{
    const QString text = exchangeLine(QStringLiteral("ВИД ДОКУМЕНТА"), QString::number(nVid)) +
                         exchangeLine(QStringLiteral("ЛИЧНЫЙ НОМЕР ДОКУМЕНТА"), QString::number(lichN)) +
                         exchangeLine(QStringLiteral("ПОРЯДКОВЫЙ НОМЕР ДОКУМЕНТА"), nPrik) +
                         exchangeLine(QStringLiteral("ДАТА ОТ"), DateToText(from)) +
                         exchangeLine(QStringLiteral("ДАТА ДО"), DateToText(to)) +
                         exchangeLine(QStringLiteral("РЕЖИМ ДОКУМЕНТА"), QStringLiteral("ДОКУМЕНТ")) +
                         exchangeLine(QStringLiteral("БАЗА ДОКУМЕНТА"), journalTable);
    try {
        // The second file is written only if the first one succeeded. A ProcedureError from either
        // is shown here and turned into false, so it does not reach the caller.
        return WriteTextFile(QStringLiteral("Durp_Rez"), text) &&
               WriteTextFile(QStringLiteral("sav_zap"), justCreated ? QStringLiteral("new") : QString());
    } catch (const ProcedureError &e) {
        Seams::showMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace DocumentJournal
