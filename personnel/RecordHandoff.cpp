#include "RecordHandoff.h"

#include "platform/db/Dataset.h"
#include "platform/db/FieldKind.h"
#include "platform/os/PathResolver.h"
#include "platform/os/SafeFile.h"
#include "shell/DateProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

const QString BufferFile = QStringLiteral("doc_buf");
const QString FormResultFile = QStringLiteral("doc_frm");

bool fileExists(const QString &systemPath) { return QFileInfo(PathResolver::resolve(systemPath)).isFile(); }

const QString ValueMarker = QStringLiteral(".ЗНАЧЕНИЕ.");

// Numbers without decimals are whole numbers for the form, whatever width
// the engine gives them.
bool isWholeNumberField(const FieldDef &def)
{
    const FieldKind kind = def.kind();
    return kind == FieldKind::SmallInt || kind == FieldKind::Integer || (def.type == 'N' && def.decimals == 0);
}

struct FormValue
{
    QString name;
    QString value;
};

// The card's reading of the answer: a name runs from after "#" to the next
// ".ЗНАЧЕНИЕ.", the value lies between the next two "|", and the next line
// starts at the first "#" after the value. A line of another property thus
// gives a name that is no field, and the apply stops there.
QList<FormValue> cardValueLines(const QString &text)
{
    QList<FormValue> values;
    qsizetype at = text.indexOf(QLatin1Char('#'));
    while (at >= 0) {
        const qsizetype m = text.indexOf(ValueMarker, at + 1, Qt::CaseInsensitive);
        if (m < 0) {
            values << FormValue{text.mid(at + 1).trimmed(), QString()};
            break;
        }
        const qsizetype open = text.indexOf(QLatin1Char('|'), m + ValueMarker.size());
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('|'), open + 1);
        const QString value = open < 0 ? QString() : close < 0 ? text.mid(open + 1) : text.mid(open + 1, close - open - 1);
        values << FormValue{text.mid(at + 1, m - at - 1).trimmed(), value};
        at = open < 0 ? -1 : text.indexOf(QLatin1Char('#'), open + 1);
    }
    return values;
}

// The staff schedule's and the journal's reading: one value line a line;
// other lines are passed over.
QList<FormValue> plainValueLines(const QString &text)
{
    QList<FormValue> values;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype m = line.indexOf(ValueMarker, 1, Qt::CaseInsensitive);
        if (m < 0)
            continue;
        const qsizetype open = line.indexOf(QLatin1Char('|'), m + ValueMarker.size());
        if (open < 0)
            continue;
        const qsizetype close = line.indexOf(QLatin1Char('|'), open + 1);
        values << FormValue{line.mid(1, m - 1).trimmed(),
                            close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1)};
    }
    return values;
}

// The value as its field stores it; false with the message when the field
// cannot take it.
bool storedValue(const Dataset &row, int field, QString value, QVariant *stored, QString *error)
{
    const FieldDef def = row.field(field);
    const FieldKind kind = def.kind();
    if ((isNumeric(kind) || def.type == 'N' || def.type == 'F') && AllTrim(value).isEmpty())
        value = QStringLiteral("0");
    if (isWholeNumberField(def)) {
        const qsizetype dot = value.indexOf(QLatin1Char('.'));
        const QString whole = AllTrim(dot < 0 ? value : value.left(dot));
        static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
        if (!digits.match(whole).hasMatch()) {
            *error = QStringLiteral("«%1» не является целым числом (поле %2 таблицы %3)")
                         .arg(value, def.name, row.displayName());
            return false;
        }
        bool ok = false;
        const qint64 n = whole.toLongLong(&ok);
        if (!ok) {
            *error = QStringLiteral("Значение %1 не помещается в поле %2 таблицы %3").arg(whole, def.name, row.displayName());
            return false;
        }
        *stored = n;
        return true;
    }
    switch (kind) {
    case FieldKind::Float:
        *stored = TextToNumber(value);
        return true;
    case FieldKind::Date:
        // An empty date stays empty; a malformed one stops the apply.
        if (AllTrim(value).isEmpty()) {
            *stored = QVariant();
            return true;
        }
        try {
            *stored = TextToDate(value);
        } catch (const ProcedureError &e) {
            *error = QString::fromUtf8(e.what());
            return false;
        }
        return true;
    case FieldKind::Text:
    case FieldKind::Memo:
        *stored = value;
        return true;
    default:
        // Other kinds take nothing from a form.
        return false;
    }
}

} // namespace

bool DiscardRecordForm()
{
    QString error;
    if (SafeFile::removeFile(PathResolver::resolve(FormResultFile), &error))
        return true;
    Seams::showMessage(error);
    return false;
}

bool WriteRecordBuffer(const Dataset &row)
{
    // A form closed without answering must not leave an older answer behind.
    if (!DiscardRecordForm())
        return false;
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    for (int i = 0; i < row.fieldCount(); ++i) {
        const FieldDef def = row.field(i);
        const QString head = QLatin1Char('#') + def.name + QLatin1Char('.');
        text += head + QStringLiteral("ЗНАЧЕНИЕ.|") + row.text(i) + QLatin1Char('|') + crlf;
        if (isWholeNumberField(def)) {
            text += head + QStringLiteral("ТИП.|I|") + crlf;
            continue;
        }
        switch (def.kind()) {
        case FieldKind::Float:
            text += head + QStringLiteral("ТИП.|F|") + crlf;
            break;
        case FieldKind::SmallInt:
        case FieldKind::Integer:
            text += head + QStringLiteral("ТИП.|I|") + crlf;
            break;
        case FieldKind::Date:
            text += head + QStringLiteral("ТИП.|D|") + crlf;
            break;
        case FieldKind::Text:
            text += head + QStringLiteral("ТИП.|C|") + crlf;
            text += head + QStringLiteral("РАЗМЕР.|") + QString::number(def.length) + QLatin1Char('|') + crlf;
            break;
        default:
            break;
        }
    }
    try {
        return WriteTextFile(BufferFile, text);
    } catch (const ProcedureError &e) {
        Seams::showMessage(QString::fromUtf8(e.what()));
        return false;
    }
}

bool ApplyRecordForm(Dataset &row, FormAnswerRule rule)
{
    if (!fileExists(FormResultFile))
        return false;
    QString text;
    try {
        text = ReadTextFile(FormResultFile);
    } catch (const ProcedureError &e) {
        Seams::showMessage(QString::fromUtf8(e.what()));
        return false;
    }
    if (AllTrim(text).isEmpty())
        return false;
    const bool card = rule == FormAnswerRule::Card;
    const QList<FormValue> values = card ? cardValueLines(text) : plainValueLines(text);
    bool editing = false;
    QString error;
    for (const FormValue &v : values) {
        const int field = row.fieldIndex(v.name);
        if (field < 0) {
            if (!card)
                continue;
            const QString name = v.name.section(QLatin1Char('\r'), 0, 0).section(QLatin1Char('\n'), 0, 0);
            error = QStringLiteral("Поле %1 не найдено в таблице %2").arg(name, row.displayName());
            break;
        }
        QVariant stored;
        if (!storedValue(row, field, v.value, &stored, &error)) {
            if (error.isEmpty())
                continue;
            break;
        }
        if (!editing) {
            if (!row.edit()) {
                error = row.errorText();
                break;
            }
            editing = true;
        }
        if (!row.setValue(field, stored)) {
            error = row.errorText();
            break;
        }
    }
    if (!error.isEmpty()) {
        // The card keeps what came before the error; the staff schedule
        // posts once and so keeps nothing. "doc_frm" stays for a look.
        if (editing) {
            if (!card || !row.post())
                row.cancel();
        }
        Seams::showMessage(error);
        return false;
    }
    if (editing && !row.post()) {
        Seams::showMessage(row.errorText());
        row.cancel();
        return false;
    }
    // Stored: an answer file that stays is told, and the next hand-off
    // deletes it before its form runs.
    (void)DiscardRecordForm();
    return editing;
}
