// The forms a new installation ships show fields of the record they edit
// in string inputs: each such input takes no more characters than its
// field holds, so nothing typed is cut or refused when the record is
// stored.
#include "StarterDocumentsSupport.h"

#include "platform/db/DbfTable.h"
#include "platform/db/FieldKind.h"
#include "shell/CardDictionary.h"

#include <QRegularExpression>

namespace {

QString formText(const QString &name)
{
    QFile f(QStringLiteral(VELNOR_SOURCE_DIR "/starter/data/DOCUM/FRMK/") + name);
    return f.open(QIODevice::ReadOnly) ? decodeFileText(f.readAll()) : QString();
}

// Input number -> field name, as the fill script moves the record's values
// into the inputs: from "doc_buf" or from the kind's table row.
QMap<int, QString> boundInputs(const QString &fill)
{
    QMap<int, QString> bound;
    static const QRegularExpression field(
        QStringLiteral("(?:'|\\+)([A-Za-z_0-9]+)\\.ЗНАЧЕНИЕ\\.'|ZNACH\\('([A-Za-z_0-9]+)'\\)"));
    static const QRegularExpression input(QStringLiteral("ВВОД-СТРОКА(\\d+)\\.ЗНАЧЕНИЕ\\.:="));
    QString last;
    for (const QString &line : fill.split(QRegularExpression(QStringLiteral("[\\r\\n]+")))) {
        const auto f = field.match(line);
        if (f.hasMatch() && (line.contains(QStringLiteral("doc_buf")) || line.contains(QStringLiteral("ZNACH("))))
            last = f.captured(1).isEmpty() ? f.captured(2) : f.captured(1);
        const auto i = input.match(line);
        if (i.hasMatch() && !last.isEmpty() && (line.contains(QStringLiteral("+V")) || f.hasMatch()))
            bound[i.captured(1).toInt()] = last.toUpper();
        if (i.hasMatch())
            last.clear();
    }
    return bound;
}

// Input number -> its "ДЛИНА СТРОКИ." of the layout; read-only inputs are
// left out.
QMap<int, int> inputLimits(const QString &layout, QSet<int> *readOnly)
{
    QMap<int, int> limits;
    static const QRegularExpression len(QStringLiteral("#ВВОД-СТРОКА(\\d+)\\.ДЛИНА СТРОКИ\\.:=(\\d+)"));
    for (auto m = len.globalMatch(layout); m.hasNext();) {
        const auto x = m.next();
        limits[x.captured(1).toInt()] = x.captured(2).toInt();
    }
    static const QRegularExpression ro(QStringLiteral("#ВВОД-СТРОКА(\\d+)\\.НЕ РЕДАКТИРОВАТЬ\\."));
    for (auto m = ro.globalMatch(layout); m.hasNext();)
        readOnly->insert(m.next().captured(1).toInt());
    return limits;
}

} // namespace

TEST(ShippedFormLimits, StringInputsHoldNoMoreThanTheirFields)
{
    FreshData fresh;
    ASSERT_TRUE(CreateCardDictionary());
    ASSERT_TRUE(CreateAppointmentHistory());
    const struct {
        const char *form, *table;
    } families[] = {
        {"otp", "OTP.DBF"},   {"boll", "BOLL.DBF"},  {"kom", "KOM.DBF"},      {"Nazn", "NAZN.DBF"},
        {"uvol", "NAZN.DBF"}, {"kr_dol", "DOL.DBF"}, {"kr_doc", "DOCLISTK.DBF"}, {"potp", "PRIKAZ.DBF"},
        {"puvl", "PRIKAZ.DBF"}, {"prik", "PRIKAZ.DBF"},
    };
    int checked = 0;
    for (const auto &f : families) {
        SCOPED_TRACE(f.form);
        DbfTable table;
        ASSERT_TRUE(table.open(DataPath, QString::fromLatin1(f.table))) << f.table;
        const QMap<int, QString> bound = boundInputs(formText(QString::fromLatin1(f.form) + "2.frm"));
        QSet<int> readOnly;
        const QMap<int, int> limits = inputLimits(formText(QString::fromLatin1(f.form) + "1.frm"), &readOnly);
        for (auto b = bound.cbegin(); b != bound.cend(); ++b) {
            const int i = table.fieldIndex(b.value());
            if (i < 0 || readOnly.contains(b.key()))
                continue;
            const FieldDef def = table.field(i);
            const int holds = def.kind() == FieldKind::Date ? 10 : int(def.length);
            ++checked;
            EXPECT_TRUE(limits.contains(b.key()) && limits[b.key()] <= holds)
                << "ВВОД-СТРОКА" << b.key() << " shows " << b.value().toStdString() << " (" << holds
                << " characters), takes " << limits.value(b.key(), 32767);
        }
    }
    EXPECT_GE(checked, 20) << "the fill scripts were read";
}
