#include "shell/Startup.h"
#include "shell/Tzelt_o.h"

#include "shell/DocumentRunner.h"
#include "shell/InterfaceLanguage.h"
#include "shell/PasswordDigest.h"
#include "CommandRelay.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/SetupFile.h"
#include "shell/Starter.h"
#include "shell/OrgName.h"
#include "shell/TableWorkers.h"
#include "shell/SystemWindow.h"
#include "shell/TFormParol.h"
#include "shell/TFormSoob.h"
#include "shell/TFormVopr.h"
#include "shell/TZastForm.h"
#include "shell/TableCopy.h"
#include "platform/db/DbfTable.h"
#include "platform/db/FileLock.h"
#include "platform/db/TableNotice.h"
#include "platform/db/TableUndo.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolTip>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

QHash<QString, std::function<void()>> &steps()
{
    static QHash<QString, std::function<void()>> s;
    return s;
}

// DataPath as a real folder, for the table layer.
QString dataFolder() { return PathResolver::resolve(DataPath); }

bool fileExists(const QString &systemPath) { return QFileInfo(PathResolver::resolve(systemPath)).isFile(); }

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// A work file created empty when missing.
void touch(const QString &name)
{
    const QString p = PathResolver::resolve(name);
    QString error;
    if (!QFileInfo::exists(p) && !SafeFile::writeAtomic(p, QByteArray(), &error))
        Seams::showMessage(error);
}

// Tidying only: a work file of older versions that stays is read by nobody.
void removeFile(const QString &systemPath)
{
    const QString p = PathResolver::resolve(systemPath);
    if (QFileInfo(p).isFile())
        QFile::remove(p);
}

// Columns as the table statements of the start-up give them:
// "NAME CHARACTER(n)", "INTEGER", "DATE", "FLOAT(w,d)".
FieldDefs columnsOf(const QString &list)
{
    // Split at the commas outside parentheses: FLOAT(12,2) holds one.
    QStringList cols;
    int depth = 0;
    QString cur;
    for (const QChar c : list) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (c == u',' && depth == 0) {
            cols << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    cols << cur;
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(\w+)\s+(CHARACTER|INTEGER|DATE|FLOAT)\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    FieldDefs defs;
    for (const QString &col : cols) {
        const auto m = re.match(col);
        if (!m.hasMatch())
            continue;
        const QString type = m.captured(2).toUpper();
        if (type == u"CHARACTER")
            defs << FieldDef(m.captured(1), 'C', m.captured(3).toInt());
        else if (type == u"INTEGER")
            defs << FieldDef(m.captured(1), 'N', 11, 0);
        else if (type == u"DATE")
            defs << FieldDef(m.captured(1), 'D', 8);
        else
            defs << FieldDef(m.captured(1), 'F', m.captured(3).toInt(), m.captured(4).toInt());
    }
    return defs;
}

// A table of the start-up, created when missing with its rows (a dBase
// table, as the table statements make them), whole or not at all.
bool createTableIfMissing(const QString &folder, const QString &name, const QString &columns,
                          const QList<QStringList> &rows = {})
{
    if (QFileInfo(DbfTable::tablePath(folder, name)).isFile())
        return false;
    // Not made empty in place of one the new base brings with its rows.
    if (Starter::leftToLayOut(QStringLiteral("data"), folder, name))
        return false;
    QString error;
    bool existed = false;
    if (!Starter::createNewTable(folder, name, columnsOf(columns), rows, &existed, &error)) {
        if (!existed)
            Seams::showMessage(error);
        return false;
    }
    return true;
}

// The starter files a folder lacks; a failure is told, the start goes on
// and the next one lays out what is still missing.
QStringList layOutStarter(const QString &set, const QString &folder)
{
    QString error;
    const QStringList written = Starter::layOut(set, folder, &error);
    if (!error.isEmpty())
        Seams::showMessage(error);
    return written;
}

bool folderHasTable(const QString &folder)
{
    const QDir dir(folder);
    return !dir.entryList({QStringLiteral("*.dbf")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive).isEmpty()
        || !dir.entryList({QStringLiteral("*.DBF")}, QDir::Files | QDir::Hidden | QDir::CaseSensitive).isEmpty()
        || !dir.entryList({QStringLiteral("*.[dD][bB][fF]")}, QDir::Files | QDir::Hidden).isEmpty();
}

// The table is there and has never held a record.
bool tableHasNoRecord(const QString &folder, const QString &name)
{
    DbfTable t;
    return t.open(folder, name) && t.fileRecordCount() == 0;
}

QString digitsOf(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QChar(u'0')); }

} // namespace

// ---- program folder ----

QString ProgramFolderPath()
{
    const QString env = qEnvironmentVariable("VELNOR_HOME");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    return QDir::homePath() + QStringLiteral("/.local/share/velnor");
}

// The home folder stands for the drive of the program folder.
QString DefaultDataPath() { return QStringLiteral("C:\\QZV_ZELT\\NET_ZELT\\"); }

QString DefaultSetupText(const QDate &today)
{
    const QString period = digitsOf(today.month(), 2) + digitsOf(today.year(), 4);
    return QStringLiteral("*^* *^*") + QStringLiteral("!l!") + period + QStringLiteral("!l!")
        + QStringLiteral("!S8Default!S8") + QStringLiteral("iNDiND") + QStringLiteral("S%&") + DefaultDataPath()
        + QStringLiteral("S%&") + QStringLiteral("!!!1!!!");
}

bool GetBdeVersionInfo(QStringList *lines)
{
    if (lines) {
        lines->clear();
        *lines << QStringLiteral("ENGINE VERSION=%1").arg(1) << QStringLiteral("INTERFACE LEVEL=%1").arg(1)
               << QStringLiteral("VERSION DATE=%1").arg(QStringLiteral(__DATE__))
               << QStringLiteral("VERSION TIME=%1").arg(QStringLiteral(__TIME__));
    }
    return true;
}

namespace StartupSteps {
void install(const QString &name, std::function<void()> step) { steps().insert(name, std::move(step)); }
void remove(const QString &name) { steps().remove(name); }
bool run(const QString &name)
{
    const auto it = steps().constFind(name);
    if (it == steps().constEnd() || !*it)
        return false;
    (*it)();
    return true;
}
} // namespace StartupSteps

// ---- backup and service lengths ----

QString RunAutomaticBackup(const QString &setting, const QDate &today, const QString &sourceFolder, bool *failed)
{
    if (failed)
        *failed = false;
    const QString flags = setting.left(5);
    if (!flags.contains(u'1'))
        return setting;
    const int day = today.dayOfWeek();
    if (day >= 6 || flags.mid(day - 1, 1) != u"1")
        return setting;
    const QDate last = QDate::fromString(setting.mid(5, 10), QStringLiteral("dd.MM.yyyy"));
    if (last.isValid() && today <= last)
        return setting;
    // The folder runs to the end of the setting.
    const QString folder = setting.mid(15).trimmed();
    const QString target = folder.isEmpty() ? QString() : PathResolver::resolve(folder);
    bool ok = !target.isEmpty() && QFileInfo(target).isDir();
    if (ok) {
        const QDir src(PathResolver::resolve(sourceFolder));
        for (const QString &pattern : {QStringLiteral("*.dbf"), QStringLiteral("*.sdc")}) {
            const QStringList names = src.entryList({pattern}, QDir::Files, QDir::Name);
            for (const QString &name : names)
                ok = SafeFile::copyAtomic(src.filePath(name), QDir(target).filePath(name)) && ok;
        }
    }
    if (!ok) {
        if (failed)
            *failed = true;
        return setting;
    }
    return flags + dateText(today) + folder;
}

int FullYearsSince(const QDate &start, const QDate &today)
{
    if (!start.isValid() || start > today)
        return 0;
    int years = today.year() - start.year();
    if (today.month() < start.month())
        --years;
    return std::max(years, 0);
}

namespace {

// A value decided from a few fields of a card, once for each of their
// bytes where the bytes tell the values all: fields of plain types without
// a null bit of their own (a few thousand dates and lengths among a
// hundred thousand cards).
class Decided
{
public:
    Decided(const DbfTable &t, std::initializer_list<int> fields)
    {
        int width = 0;
        used = true;
        for (int i : fields) {
            if (i < 0)
                continue;
            const FieldDef f = t.field(i);
            used = used && !t.fieldCanBeNull(i) && std::strchr("CDNFL", f.type);
            spans.push_back({t.fieldOffset(i), f.length});
            width += f.length;
        }
        used = used && width <= int(sizeof key);
    }
    // compute()'s value for the fields' bytes in raw.
    template <class Compute>
    int of(const char *raw, Compute compute)
    {
        if (!used)
            return compute();
        size_t n = 0;
        for (const auto &[offset, length] : spans) {
            std::memcpy(key + n, raw + offset, size_t(length));
            n += size_t(length);
        }
        const std::string_view bytes(key, n);
        auto it = values.find(bytes);
        if (it == values.end())
            it = values.emplace(std::string(bytes), compute()).first;
        return it->second;
    }

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    bool used = false;
    std::vector<std::pair<int, int>> spans; // offset, length
    std::unordered_map<std::string, int, Hash, std::equal_to<>> values;
    char key[64];
};

// Service lengths of every employee, recomputed on the main workstation.
void serviceLengthPass()
{
    // One pass over every card: its writes are flushed once, at the end.
    DbfTable::Operation operation;
    DbfTable t;
    if (!QFileInfo(DbfTable::tablePath(dataFolder(), QStringLiteral("DANN.DBF"))).isFile()
        || !t.open(dataFolder(), QStringLiteral("DANN.DBF"), OpenMode::Shared))
        return;
    const QDate today = Seams::today();
    struct Length {
        const char *result, *start, *days;
    };
    const Length lengths[] = {{"STAG", "NTD", "MNTD"}, {"PSTAG", "NSD", "MNSD"}, {"TSTAG", "NPD", "MNPD"}};
    const QDate reset(2000, 1, 1);
    // Field numbers looked up once, not for every card.
    struct LengthFields {
        int result, start, days;
        bool textField;
    };
    QList<LengthFields> lengthFields;
    for (const Length &l : lengths) {
        const int r = t.fieldIndex(QString::fromLatin1(l.result));
        const int s = t.fieldIndex(QString::fromLatin1(l.start));
        if (r < 0 || s < 0)
            continue;
        lengthFields.append({r, s, t.fieldIndex(QString::fromLatin1(l.days)), t.field(r).kind() == FieldKind::Text});
    }
    QList<int> dateFields;
    for (const char *name : {"DATA_ISP", "DATA_DOG"}) {
        const int i = t.fieldIndex(QString::fromLatin1(name));
        if (i >= 0)
            dateFields.append(i);
    }
    // A table that cannot be written keeps every card as it is, without a
    // word, as each card's edit was refused.
    if (t.isReadOnly())
        return;
    // Each card's new values are decided from the scan, then written a few
    // thousand cards at a time, each set again on the card's bytes as the
    // file then holds them. A card another user holds or edits keeps its
    // values until a later start; one deleted meanwhile stays as it is.
    // A value (a length's years, the reset date) is encoded once by the
    // table and put into every card it goes to; a memo's text takes a
    // block of each card's own, so it is set on each.
    struct Value
    {
        int field;
        QVariant value;
        bool perCard, fits;
        DbfTable::EncodedField encoded;
    };
    std::vector<Value> values;
    const auto valueOf = [&](int field, const QVariant &value) {
        Value v{field, value, t.field(field).kind() == FieldKind::Memo, false, {}};
        // A value that does not fit leaves its field, as the edit did.
        if (!v.perCard)
            v.fits = t.encodeField(field, value, &v.encoded);
        values.push_back(std::move(v));
        return int(values.size() - 1);
    };
    // By result and years: the value's number, -1 while none is composed.
    std::vector<std::vector<int>> yearsValues(size_t(lengthFields.size()));
    std::vector<int> resetValues;
    for (int i : dateFields)
        resetValues.push_back(valueOf(i, reset));
    struct Due
    {
        int recNo;
        size_t from, to; // its values: sets[from, to)
    };
    std::vector<Due> due;
    std::vector<int> sets;
    QList<int> fields;
    for (const LengthFields &l : lengthFields)
        fields << l.result;
    fields += dateFields;
    const auto writeDue = [&] {
        QList<int> recNos;
        recNos.reserve(qsizetype(due.size()));
        for (const Due &c : due)
            recNos << c.recNo;
        const bool ok = t.writeFields(
            recNos, fields,
            [&](int recNo, QByteArray *record) {
                if (DbfTable::isDeletedRecord(record->constData()))
                    return true;
                const auto it = std::lower_bound(due.begin(), due.end(), recNo,
                                                 [](const Due &c, int rec) { return c.recNo < rec; });
                for (size_t k = it->from; k < it->to; ++k) {
                    const Value &v = values[size_t(sets[k])];
                    // A memo's text its file refuses stops the pass, its
                    // message in errorText(), as a card not written does.
                    if (v.perCard) {
                        if (!t.setFieldValue(record, v.field, v.value))
                            return false;
                    } else if (v.fits)
                        t.putEncoded(record, v.encoded);
                }
                return true;
            },
            DbfTable::WhenHeld::Skip);
        due.clear();
        sets.clear();
        return ok;
    };
    // The card's fields read from its bytes where they are dates and
    // numbers (the values the cursor gives), others through the cursor,
    // brought to the card only for them.
    int rec = 0;
    const auto atCard = [&] {
        if (t.recNo() != rec)
            (void)t.goToRecord(rec);
    };
    const auto isDate = [&t](int i) { return t.field(i).type == 'D'; };
    const auto isNumber = [&t](int i) { return t.field(i).type == 'N' || t.field(i).type == 'F'; };
    const auto dateOf = [&](const char *raw, int i) {
        QDate d;
        if (!isDate(i)) {
            atCard();
            return t.date(i);
        }
        return t.fieldDateOf(raw, i, &d) ? d : QDate();
    };
    const auto integerOf = [&](const char *raw, int i) {
        double v = 0;
        if (!isNumber(i)) {
            atCard();
            return t.integer(i);
        }
        return t.fieldNumberOf(raw, i, &v) ? Dataset::integerOf(v) : qint64(0);
    };
    // The length's years, and the years its result's text is (-1: none),
    // by their fields' bytes; whether a date is reset (1), by its bytes.
    std::vector<std::pair<Decided, Decided>> lengthCache;
    for (const LengthFields &l : lengthFields)
        lengthCache.emplace_back(Decided(t, {l.start, l.days}), Decided(t, {l.result}));
    std::vector<Decided> dateCache;
    for (int i : dateFields)
        dateCache.emplace_back(t, std::initializer_list<int>{i});
    const auto yearsOf = [&](const char *raw, const LengthFields &l) {
        QDate start = dateOf(raw, l.start);
        if (start.isValid() && l.days >= 0)
            start = start.addDays(integerOf(raw, l.days));
        return FullYearsSince(start, today);
    };
    // The years the result's text is (a number written as the pass writes
    // it), -1 for any other text.
    const auto resultYearsOf = [&](int i) {
        atCard();
        const QString text = t.text(i).trimmed();
        bool ok = false;
        const int years = text.toInt(&ok);
        return ok && years >= 0 && QString::number(years) == text ? years : -1;
    };
    const auto isDue = [&](const char *raw, int i) {
        const QDate d = dateOf(raw, i);
        return (!d.isValid() || today > d) && d != reset;
    };
    constexpr size_t kCardsAtOnce = 8192;
    t.first(); // the table as others left it, appends included
    for (rec = 1; rec <= t.fileRecordCount(); ++rec) {
        const char *raw = t.rawRecord(rec);
        if (!raw || DbfTable::isDeletedRecord(raw))
            continue;
        const size_t from = sets.size();
        for (qsizetype n = 0; n < lengthFields.size(); ++n) {
            const LengthFields &l = lengthFields[n];
            auto &[byStart, byResult] = lengthCache[size_t(n)];
            const int years = byStart.of(raw, [&] { return yearsOf(raw, l); });
            const int written = byResult.of(raw, [&] { return resultYearsOf(l.result); });
            if (written == years)
                continue;
            std::vector<int> &byYears = yearsValues[size_t(n)];
            if (size_t(years) >= byYears.size())
                byYears.resize(size_t(years) + 1, -1);
            if (byYears[size_t(years)] < 0)
                byYears[size_t(years)] = valueOf(l.result, l.textField ? QVariant(QString::number(years))
                                                                       : QVariant(qint64(years)));
            sets.push_back(byYears[size_t(years)]);
        }
        for (qsizetype n = 0; n < dateFields.size(); ++n) {
            const int i = dateFields[n];
            if (dateCache[size_t(n)].of(raw, [&] { return int(isDue(raw, i)); }))
                sets.push_back(resetValues[size_t(n)]);
        }
        if (sets.size() == from)
            continue; // nothing to write: a second start changes nothing
        due.push_back({rec, from, sets.size()});
        // Cards that cannot be written (a full disk, a folder without the
        // right to write) stop the pass: the next cards would fail alike.
        if (due.size() >= kCardsAtOnce && !writeDue()) {
            Seams::showMessage(t.errorText());
            return;
        }
    }
    if (!due.empty() && !writeDue())
        Seams::showMessage(t.errorText());
}

} // namespace

// ---- the main window's start-up ----

bool Tzelt_o::holdsInstanceLock() const { return Table_sim && Table_sim->isActive(); }

void Tzelt_o::Button2Click()
{
    QStringList lines;
    if (!GetBdeVersionInfo(&lines)) {
        // An engine that cannot be reached would be installed here; ours
        // is linked in.
    }
}

void Tzelt_o::Button3Click() {}

bool Tzelt_o::FormCreate()
{
    // 1-2. Title and formats (numbers and dates never pass through the
    // locale, so only the separators are fixed here).
    QApplication::setApplicationName(QStringLiteral("QZV-Отдел кадров"));
    DateSeparatorText = QStringLiteral(".");

    // 3-4. Engine check.
    Button2Click();
    QStringList version;
    if (!GetBdeVersionInfo(&version)) {
        ShowNotice(QStringLiteral("BDE не установлен!"), QStringLiteral("Программа закрыта"), QString(), QString());
        return false;
    }

    // A program folder that lacks some of the files the installation brings
    // gets them; nothing that exists is touched.
    layOutStarter(QStringLiteral("program"), QDir::currentPath());

    // 5. The local settings file.
    if (QString error; !fileExists(LocalSetupFileName())
                       && !SafeFile::writeAtomic(PathResolver::resolve(LocalSetupFileName()),
                                                 encodeText(DefaultSetupText(Seams::today())), &error))
        Seams::showMessage(error);

    // 13. Single-instance lock, before anything deletes work files: a copy
    // the lock refuses changes nothing.
    if (!fileExists(QStringLiteral("SIM.DBF")))
        createTableIfMissing(QString(), QStringLiteral("SIM.DBF"),
                             QStringLiteral("FILE_N CHARACTER(12), BEG CHARACTER(12), D_BEG DATE, ENDD CHARACTER(12)"));
    Table_sim = std::make_unique<DbfTable>();
    if (!Table_sim->open(QString(), QStringLiteral("sim.dbf"), OpenMode::Exclusive)) {
        Table_sim.reset();
        ShowNotice(QStringLiteral(" Программа запущена "), QStringLiteral(" cм. линейка \"Пуск\""),
                   QStringLiteral(" или не установлен драйвер BDE "), QString());
        return false;
    }
    if (Table_sim->recordCount() == 0 && Table_sim->append()) {
        if (!Table_sim->setValue(QStringLiteral("FILE_N"), QStringLiteral("ZASTAVK.JPG"))
            || !Table_sim->setValue(QStringLiteral("D_BEG"), Seams::today()) || !Table_sim->post()) {
            Seams::showMessage(Table_sim->errorText());
            Table_sim->cancel();
        }
    }

    // 6. Data folder; the default one is laid out on a fresh machine. An
    // existing folder without any table (an unmounted share leaves an
    // empty mount point) is not turned into a new base unasked.
    DataPath = ReadSetupValue(QStringLiteral("S%&"));
    if (!DataPath.isEmpty()) {
        const QString dataDir = PathResolver::resolve(DataPath);
        if (!QFileInfo(dataDir).exists()) {
            if (DataPath.compare(DefaultDataPath(), Qt::CaseInsensitive) == 0) {
                m_dataLaidOut = layOutStarter(QStringLiteral("data"), dataDir);
                m_dataFolderNew = true;
            }
        } else if (QFileInfo(dataDir).isDir()) {
            if (!folderHasTable(dataDir)
                && AskQuestion(QStringLiteral(" В папке данных нет ни одной таблицы "), DataPath,
                               QStringLiteral(" Создать в ней новую базу? "), QString())
                    != 1) {
                m_createBaseTables = false;
                return false;
            }
            // What the folder lacks of a new base is added file by file.
            m_dataLaidOut = layOutStarter(QStringLiteral("data"), dataDir);
        }
    }

    // 7-9. Work files, the journal's left-over numbering lock, the shared
    // settings copy.
    touch(QStringLiteral("zarp_frm"));
    touch(QStringLiteral("soobfrm"));
    {
        // Another workstation may be numbering a document right now: only
        // a lock nobody holds is left over.
        const QFileInfo addDoc(PathResolver::resolve(DataPath + QStringLiteral("add_doc")));
        if (!DataPath.isEmpty() && addDoc.isFile())
            HeldLockFile::removeAbandoned(addDoc.filePath());
    }
    if (!DataPath.isEmpty() && !fileExists(SharedSetupFileName())
        && QFileInfo(PathResolver::resolve(DataPath)).isDir()) {
        // A failed copy is told with its reason (a folder without the right
        // to write, a full disk) before the data folder check below finds
        // the folder unusable.
        if (QString error; !SafeFile::copyAtomic(PathResolver::resolve(LocalSetupFileName()),
                                                 PathResolver::resolve(SharedSetupFileName()), &error))
            Seams::showMessage(error);
    }

    // 10. Interface font.
    InterfaceFontName = ReadSetupValue(QStringLiteral("!S8"));
    if (InterfaceFontName.isEmpty()) {
        InterfaceFontName = QStringLiteral("MS Sans Serif");
        // A default not stored (the message shown) serves this run and is
        // written again at the next start.
        (void)WriteSetupValue(QStringLiteral("!S8"), InterfaceFontName);
    }
    {
        bool ok = false;
        const int size = ReadSetupValue(QStringLiteral("!S9")).trimmed().toInt(&ok);
        InterfaceFontSize = ok && size > 0 ? size : 10;
    }

    // 11-12.
    for (const char *f : {"sort_f1.dbf", "sort_f1.mdx", "sort_f1.cdx", "sort_f2.dbf", "sort_f2.mdx", "sort_f2.cdx"})
        removeFile(QString::fromLatin1(f));
    FirstActivation = 1;

    // 14. Splash picture.
    if (fileExists(QStringLiteral("ZASTAVK.JPG"))) {
        auto *splash = new TZastForm;
        splash->show();
        splash->FormActivate();
    }

    // 15-16.
    const QFont uiFont = SystemWindow::interfaceFont();
    StatusBar1->setFont(uiFont);
    LineBreak = QStringLiteral("\r\n");

    // 17. Accounting period.
    QString period = ReadSetupValue(QStringLiteral("!l!"));
    if (period.left(2).trimmed().isEmpty()) {
        const QDate t = Seams::today();
        period = digitsOf(t.month(), 2) + digitsOf(t.year(), 4);
        // As the font: the current month serves until it is stored.
        (void)WriteSetupValue(QStringLiteral("!l!"), period);
    }
    PeriodMonth = period.mid(0, 2);
    PeriodYear = period.mid(2, 4);
    PeriodStart = QDate(PeriodYear.toInt(), PeriodMonth.toInt(), 1);

    // 18-19.
    PasswordBuffer.clear();
    CardSheet1Saved = 0;
    CardSheet2Saved = 0;
    StationNumber = ReadSetupValue(QStringLiteral("!!!")).trimmed();

    // 20. Data folder check.
    auto dataFolderFound = [] { return !DataPath.isEmpty() && fileExists(SharedSetupFileName()); };
    if (!dataFolderFound()) {
        ShowNotice(QStringLiteral("Сеть не обнаружена"), QStringLiteral("Укажите правильный путь"),
                   QStringLiteral("до сервера"), QString());
        N10Click();
        DataPath = ReadSetupValue(QStringLiteral("S%&"));
        if (!dataFolderFound()) {
            ShowNotice(QStringLiteral(" Сеть повторно не обнаружена "), QStringLiteral(" Работа программы прервана "),
                       QString(), QString());
            return false;
        }
    }

    // An operation of many posts killed part-way on some workstation (a
    // salary change) is put back before anything reads or posts its tables.
    for (const QString &notice : TableUndo::recoverAll(PathResolver::resolve(DataPath)))
        Seams::showMessage(notice);
    // An older version's salary change kept whole copies of the tables:
    // putting them back would erase what other workstations posted since.
    const TableUndo::Recovery older = TableUndo::setAsideOlderCopies(DataPath, QStringLiteral("IZOKL.UND"));
    if (older.found && !older.running)
        Seams::showMessage(older.notice.isEmpty() ? older.error
                                                  : QStringLiteral("Смена окладов прежней версии программы не была "
                                                                   "закончена: её копии DANN.DBF и NAZN.DBF не "
                                                                   "возвращены, изменения других рабочих мест "
                                                                   "сохранены (копии в папке %1)")
                                                        .arg(older.notice)
                                                        + (older.error.isEmpty() ? QString() : u'\n' + older.error));

    // The work copies, dictionaries and base tables laid out from here on
    // are one operation: their files and folders are flushed once, at the
    // end of the start-up.
    DbfTable::Operation startupTables;

    // 21-22.
    DepartmentGroupFilter = ReadSetupValue(QStringLiteral("F%&"));
    menuBar()->setFont(uiFont);
    QToolTip::setFont(uiFont);

    // 23. Interface language.
    {
        const QString code = ReadSetupValue(QStringLiteral("PV5"));
        InterfaceLanguage = LanguageCode(LanguageOfCode(code));
        if (fileExists(QStringLiteral("LANINK.DBF"))) {
            ApplyInterfaceLanguage(*this, LanguageOfCode(InterfaceLanguage));
        } else {
            LoadQtTranslations(LanguageOfCode(InterfaceLanguage));
            CopyTableName = QStringLiteral("LANINK.DBF");
            Button1Click();
        }
    }

    // 24-25.
    createTableIfMissing(dataFolder(), QStringLiteral("PRAZ.DBF"), QStringLiteral("data DATE, name_p CHARACTER(25)"));
    CopyTableName = QStringLiteral("PRAZ.DBF");
    Button1Click();
    touch(QStringLiteral("Delet.sdc"));
    touch(QStringLiteral("a1.txt"));

    // 26. Organisation name in the caption.
    OrganisationTitle = ReadOrgName();
    setWindowTitle(windowTitle() + QStringLiteral("     ") + OrganisationTitle);
    ShowOrganisation(this);

    // 28. Command state.
    CopyTableName.clear();
    CalcValue = CalcOperand = CalcMemory = 0;
    CalcDisplayText = CalcEntryText = QStringLiteral("0");
    Relay::take(Relay::All);
    WorkMode.clear();

    // 29. Print defaults (the print job reads PRINTSET.DBF).
    StartupSteps::run(StartupSteps::PrintDefaults);

    // 30-31. Sort column, today, modes.
    ListSortField = ReadSetupValue(QStringLiteral("iND"));
    StartDate = Seams::today();
    const std::pair<const char *, QString *> modes[] = {{"PV2", &ComplexCalendarsMode},
                                                        {"PV1", &VacancyAccountingMode},
                                                        {"PV4", &SalaryMode},
                                                        {"PV7", &SettingsLocked}};
    for (const auto &[key, var] : modes) {
        *var = ReadSetupValue(QString::fromLatin1(key));
        if (var->isEmpty()) {
            // As the font: the mode off serves until it is stored.
            (void)WriteSetupValue(QString::fromLatin1(key), QStringLiteral("0"));
            *var = QStringLiteral("0");
        }
    }
    if (StationNumber != u"1")
        SettingsLocked = QStringLiteral("1");

    // 32. Automatic backup.
    BackupSetting = ReadSetupValue(QStringLiteral("5%&"));
    {
        const QString source = DataPath.isEmpty() ? QDir::currentPath() + QStringLiteral("/") : DataPath;
        bool failed = false;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString next = RunAutomaticBackup(BackupSetting, Seams::today(), source, &failed);
        QApplication::restoreOverrideCursor();
        if (failed) {
            ShowNotice(QStringLiteral(" Резервная копия не создана "), QStringLiteral(" Проверьте папку копии: "),
                       BackupSetting.mid(15).trimmed(), QString());
        } else if (next != BackupSetting && WriteSetupValue(QStringLiteral("5%&"), next)) {
            // A date of the backup not stored (the message shown) leaves the
            // backup due, so the next start makes it again.
            BackupSetting = next;
        }
    }

    // 33. Search options take the interface font.
    for (QCheckBox *box : {CheckBox1, CheckBox2}) {
        const int design = box->sizeHint().width();
        box->setFont(uiFont);
        box->setFixedWidth(SystemWindow::scaled(design));
    }

    // 34-43. Dictionaries and base tables.
    StartupSteps::run(StartupSteps::CardDictionary);
    if (StationNumber == u"1")
        serviceLengthPass();
    createTableIfMissing(dataFolder(), QStringLiteral("KOD_IND.DBF"),
                         QStringLiteral("kod INTEGER, b_kod CHARACTER(2), bb_k CHARACTER(2), kdol CHARACTER(3)"),
                         {{QStringLiteral("0"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("000")}});
    StartupSteps::run(StartupSteps::AppointmentHistory);
    for (const char *t : {"OTPU.DBF", "DOL.DBF", "POD.DBF", "BPOD.DBF", "INFORG.DBF"}) {
        CopyTableName = QString::fromLatin1(t);
        Button1Click();
    }
    createTableIfMissing(dataFolder(), QStringLiteral("OTCHETK.DBF"),
                         // peri moves with the entries of the report list, NET is shown on
                         // the main workstation.
                         QStringLiteral("name CHARACTER(26), fiel CHARACTER(20), znat CHARACTER(2), "
                                        "peri CHARACTER(20), NET CHARACTER(10)"));
    // Norms laid out by this start get the current year, from the holidays
    // copied above, so the first month's timesheet needs no preparation. A
    // start cut short between the lay-out and that row leaves the book with
    // no row at all: the next one finds it so and adds the year (a book with
    // rows, the clerk's, is never touched).
    if (m_dataLaidOut.contains(QStringLiteral("PROD.DBF"), Qt::CaseInsensitive)
        || tableHasNoRecord(dataFolder(), QStringLiteral("PROD.DBF")))
        StartupSteps::run(StartupSteps::YearNorms);
    for (const char *t : {"KAL.DBF", "PROD.DBF"}) {
        CopyTableName = QString::fromLatin1(t);
        Button1Click();
    }
    StartupSteps::run(StartupSteps::TimesheetDictionary);
    createTableIfMissing(dataFolder(), QStringLiteral("TEL_KN.DBF"),
                         QStringLiteral("Fio CHARACTER(25), tel CHARACTER(9), tel1 CHARACTER(9), da1 CHARACTER(60), "
                                        "note CHARACTER(50)"));
    createTableIfMissing(QString(), QStringLiteral("TAB_FIL.DBF"),
                         QStringLiteral("Tname CHARACTER(25), Tzag CHARACTER(250), tfil1 CHARACTER(250), "
                                        "tfil2 CHARACTER(250)"));
    createTableIfMissing(QString(), QStringLiteral("ERROR.DBF"),
                         QStringLiteral("Kod INTEGER, LK CHARACTER(5), fio CHARACTER(20), error INTEGER, "
                                        "Dbf CHARACTER(16)"));
    // What the start-up wrote is on the disk, or the clerk hears it is not.
    if (!startupTables.finish())
        Seams::showMessage(QStringLiteral("Ошибка записи на диск: таблицы, созданные и скопированные при запуске, "
                                          "могут быть не записаны. Проверьте место на диске и права на запись в "
                                          "папках %1 и %2")
                               .arg(QDir::currentPath(), dataFolder()));
    return true;
}

// ---- activation ----

void Tzelt_o::FormActivate()
{
    if (m_closing)
        return;
    if (ListSortField == u"R") {
        m_closing = true;
        close();
        return;
    }
    MainClientWidth = centralWidget()->width();
    MainClientHeight = centralWidget()->height();
    if (FirstActivation != 1 || m_inFirstActivation)
        return;
    m_inFirstActivation = true;
    auto end = [this] {
        m_inFirstActivation = false;
        FirstActivation = 0;
        m_closing = true;
        close();
        // The activation may come while the window is being shown, before
        // the event loop runs, where closing the last window quits nothing:
        // the quit waits for the loop instead.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    };

    // 4. Start-up password.
    PasswordBuffer = ReadSetupValue(QStringLiteral("#~#"));
    if (!PasswordBuffer.trimmed().isEmpty()) {
        PasswordDialogState = 0;
        EnteredPassword.clear();
        {
            TFormParol dialog(this);
            dialog.exec();
        }
        if (PasswordDialogState == 1) {
            end();
            return;
        }
        // The digest comparison drops the blanks at the ends, as the
        // settings window does when it stores the password.
        const QString typed = EnteredPassword;
        const QString admin = ReadSetupValue(QStringLiteral("#4#")).trimmed();
        const bool accepted = PasswordDigest::matches(typed, PasswordBuffer.trimmed())
            || (!admin.isEmpty() && PasswordDigest::matches(typed, admin)) || PasswordDigest::matchesService(typed);
        if (!accepted) {
            end();
            return;
        }
    }

    // 5-7. Holidays: the warning and the greeting.
    {
        int count = 0;
        QString greeting;
        DbfTable praz;
        if (praz.open(dataFolder(), QStringLiteral("PRAZ.DBF"), OpenMode::Shared)) {
            const int data = praz.fieldIndex(QStringLiteral("data"));
            const int name = praz.fieldIndex(QStringLiteral("name_p"));
            for (praz.first(); data >= 0 && !praz.eof(); praz.next()) {
                const QDate d = praz.date(data);
                if (!d.isValid())
                    continue;
                if (d.year() == StartDate.year() || d.year() == StartDate.year() + 1)
                    ++count;
                if (d >= StartDate && d <= StartDate.addDays(5))
                    greeting = dateText(d) + QStringLiteral(" - ") + (name >= 0 ? praz.text(name).trimmed() : QString());
            }
        }
        if (count < 9)
            ShowNotice(QStringLiteral(" Введите все праздники за год "), QStringLiteral(" Это необходимо для правильного "),
                       QStringLiteral(" расчета табелей "), QString());
        if (!greeting.isEmpty())
            ShowNotice(QStringLiteral(" Поздравляем ") + OrganisationTitle + QStringLiteral("! "),
                       QStringLiteral("    ") + greeting, QString(), QStringLiteral("PRAZ.JPG"));
    }

    // 8-9. The data folder's start script.
    const QString begin = DataPath + QStringLiteral("DOCUM\\FRMK\\BEG_VX.FRM");
    if (fileExists(begin))
        RunFormFile(begin, 0);
    FirstActivation = 0;
    m_inFirstActivation = false;
}

// ---- closing ----

void Tzelt_o::FormClose()
{
    if (m_closeStepsDone)
        return;
    m_closeStepsDone = true;
    // Only the copy that held the lock runs the closing script.
    const bool held = holdsInstanceLock();
    if (Table_sim) {
        if (!Table_sim->close())
            Seams::showMessage(Table_sim->errorText());
        Table_sim.reset();
    }
    const QString end = QStringLiteral("DOCUM\\FRMK\\END_VX.FRM");
    if (held && fileExists(end))
        RunFormFile(PathResolver::resolve(end), 0);
}

// ---- program ----

int RunVelnor(QApplication &app)
{
    const QString folder = ProgramFolderPath();
    // The start-up fills the folder in (Tzelt_o::FormCreate).
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    // The table workers report a busy table in the message window.
    setTableWorkerNotice([](const QString &l1, const QString &l2) { ShowNotice(l1, l2, QString(), QString()); });
    // Damage found while a grid paints or a script reads: told once the
    // event at hand is done, not in the middle of it.
    TableNotice::setDamageNotice([](const QString &message) {
        QMetaObject::invokeMethod(qApp, [message] { Seams::showMessage(message); }, Qt::QueuedConnection);
    });
    Tzelt_o window;
    zelt_o = &window;
    if (!window.FormCreate()) {
        window.FormClose();
        return 1;
    }
    window.showMaximized();
    // A start-up password refused while the window was shown ends here.
    if (window.closing())
        return 1;
    return app.exec();
}
