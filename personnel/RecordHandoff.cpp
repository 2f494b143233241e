#include "RecordHandoff.h"

#include "platform/db/Dataset.h"
#include "platform/db/FieldKind.h"
#include "platform/os/PathResolver.h"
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

} // namespace

void DiscardRecordForm()
{
    QFile::remove(PathResolver::resolve(FormResultFile));
}

bool WriteRecordBuffer(const Dataset &row)
{
    // A form closed without answering must not leave an older answer behind.
    DiscardRecordForm();
    QString text;
    const QString crlf = QStringLiteral("\r\n");
    for (int i = 0; i < row.fieldCount(); ++i) {
        const FieldDef def = row.field(i);
        const QString head = QLatin1Char('#') + def.name + QLatin1Char('.');
        text += head + QStringLiteral("ЗНАЧЕНИЕ.|") + row.text(i) + QLatin1Char('|') + crlf;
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

bool ApplyRecordForm(Dataset &row)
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
    const QString marker = QStringLiteral(".ЗНАЧЕНИЕ.");
    bool editing = false;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1Char('#')))
            continue;
        const int m = line.indexOf(marker, 1, Qt::CaseInsensitive);
        if (m < 0)
            continue;
        const QString name = line.mid(1, m - 1);
        const int field = row.fieldIndex(name);
        if (field < 0)
            continue;
        const int open = line.indexOf(QLatin1Char('|'), m + marker.size());
        if (open < 0)
            continue;
        const int close = line.indexOf(QLatin1Char('|'), open + 1);
        QString value = close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1);
        const FieldKind kind = row.field(field).kind();
        if (isNumeric(kind) && AllTrim(value).isEmpty())
            value = QStringLiteral("0");
        QVariant stored;
        switch (kind) {
        case FieldKind::SmallInt:
        case FieldKind::Integer: {
            const int dot = value.indexOf(QLatin1Char('.'));
            bool ok = false;
            const qint64 n = AllTrim(dot < 0 ? value : value.left(dot)).toLongLong(&ok);
            stored = ok ? n : 0;
            break;
        }
        case FieldKind::Float:
            stored = TextToNumber(value);
            break;
        case FieldKind::Date:
            // An empty date stays empty; a malformed one stops the apply.
            if (!AllTrim(value).isEmpty()) {
                try {
                    stored = TextToDate(value);
                } catch (const ProcedureError &e) {
                    Seams::showMessage(QString::fromUtf8(e.what()));
                    if (editing)
                        row.cancel();
                    return false;
                }
            }
            break;
        default:
            stored = value;
            break;
        }
        if (!editing) {
            if (!row.edit()) {
                Seams::showMessage(row.errorText());
                return false;
            }
            editing = true;
        }
        if (!row.setValue(field, stored)) {
            Seams::showMessage(row.errorText());
            row.cancel();
            return false;
        }
    }
    if (editing && !row.post()) {
        Seams::showMessage(row.errorText());
        row.cancel();
        return false;
    }
    DiscardRecordForm();
    return editing;
}

