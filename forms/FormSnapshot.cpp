/*
 * Renders the form model as exchange lines of the shape "#name.property.|value|" and stores them
 * in two working files. The build step walks the element kinds in a fixed order and feeds one
 * collector, which gathers the whole text and, beside it, the value lines of the input kinds.
 * Elements are named by language word and number, and the walked kinds close with a line giving
 * their last number. Writing to disk is a separate last step, so the texts can be built without
 * touching any file.
 */
#include "FormSnapshot.h"

#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

namespace FormSnapshot {

namespace {

using K = ElementKind;

// Collects both texts in one walk. Whatever goes into values also goes into all, in the same
// order, so the second text is a subset of the first.
class Writer
{
public:
    QString all, values;

    // For example, name "РАМКА2", property "X" and value "15" give "#РАМКА2.X.|15|" and a line
    // break. The value is put in as it stands, so bars or line breaks inside it reach the text
    // unchanged.
    void line(const QString &name, const QString &property, const QString &value, bool isValue = false)
    {
        const QString l = QStringLiteral("#") + name + QStringLiteral(".") + property + QStringLiteral(".|") + value +
                          QStringLiteral("|") + LineBreak;
        all += l;
        if (isValue)
            values += l;
    }
    void key(const QString &key, const QString &value)
    {
        all += QStringLiteral("#") + key + QStringLiteral(".|") + value + QStringLiteral("|") + LineBreak;
    }
    void geometry(const QString &name, int x, int y, int w, int h)
    {
        line(name, QStringLiteral("X"), QString::number(x));
        line(name, QStringLiteral("Y"), QString::number(y));
        line(name, QStringLiteral("ШИРИНА"), QString::number(w));
        line(name, QStringLiteral("ВЫСОТА"), QString::number(h));
    }
    // The line is named by the bare kind word, without a number, which sets it apart from the
    // lines of single elements.
    void count(K kind, int n)
    {
        line(FormKinds::word(kind), QStringLiteral("ПОСЛЕДНИЙ НОМЕР"), QString::number(n));
    }
};

// Existing pairs are first reduced to single line feeds; otherwise the second replacement would
// turn "\r\n" into "\r\r\n". Mixed text such as "a\r\nb\nc" comes out as "a\r\nb\r\nc".
QString withCrLf(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

} // namespace

QString languageName(const QString &controlName)
{
    QString n = controlName.toUpper();
    // Longer words must stand before the words they contain: with "EDIT" first, "MASKEDITN3" would
    // become "MASKВВОД-СТРОКАN3". A name that matches no word passes through in upper case, and an
    // empty name yields just ".".
    const QList<QPair<const char *, const char *>> replacements{
        {"MASKEDITN", "ВВОД-ЧИСЛО"},   {"MASKEDIT", "ВВОД-ШАБЛОН"},   {"EDIT", "ВВОД-СТРОКА"},
        {"DATETIMEPICKER", "ВВОД-ДАТА"}, {"MEMO", "РЕДАКТОР"},        {"COMBOBOX", "ВВОД-СПИСОК"},
        {"BITBTN", "КНОПКА-ЦВЕТНАЯ"},  {"UPDOWN", "КНОПКА-СТРЕЛКИ"}, {"CHECKBOX", "КНОПКА-ОТМЕТКА"},
    };
    for (const auto &r : replacements)
        n.replace(QString::fromUtf8(r.first), QString::fromUtf8(r.second));
    return n + QStringLiteral(".");
}

Texts build(const FormModel &m, const Extra &extra)
{
    Writer w;
    // Numbers start at 1. A number without an element is skipped but not closed up, so the others
    // keep their own numbers.
    const auto each = [&m](K kind, auto &&fn) {
        for (int n = 1; n <= m.counts[int(kind)]; ++n)
            if (const FormElement *e = m.element(kind, n))
                fn(*e, FormKinds::word(kind) + QString::number(n));
    };
    w.line(QStringLiteral("ФОРМА"), QStringLiteral("ЗНАЧЕНИЕ"), m.caption);
    w.geometry(QStringLiteral("ФОРМА"), m.left, m.top, m.width, m.height);
    const auto &nb = m.notebook;
    if (m.hasNotebook)
        w.geometry(QStringLiteral("БЛОКНОТ"), nb.x, nb.y, nb.width, nb.height);
    each(K::Page, [&](const FormElement &e, const QString &name) { w.line(name, QStringLiteral("ЗНАЧЕНИЕ"), e.value); });
    w.count(K::Page, m.counts[int(K::Page)]);

    each(K::Text, [&](const FormElement &e, const QString &name) {
        w.line(name, QStringLiteral("ЗНАЧЕНИЕ"), e.value);
        w.geometry(name, e.x, e.y, e.width, e.height);
    });
    w.count(K::Text, m.counts[int(K::Text)]);
    w.line(QStringLiteral("ТЕКСТ-ЭТАЛОН"), QStringLiteral("ВЫСОТА"), QString::number(extra.textReferenceHeight));

    // Shared by the input kinds: it marks the value line for the second text, while geometry,
    // length and count go to the full text alone.
    const auto input = [&](K kind, bool withLength) {
        each(kind, [&](const FormElement &e, const QString &name) {
            QString value = e.value;
            // A date element's content sits in date, not in value; an invalid date gives an empty
            // string.
            if (kind == K::DateInput)
                value = e.date.toString(QStringLiteral("dd.MM.yyyy"));
            if (kind == K::Editor)
                value = withCrLf(value);
            w.line(name, QStringLiteral("ЗНАЧЕНИЕ"), value, true);
            w.geometry(name, e.x, e.y, e.width, e.height);
            if (withLength)
                w.line(name, QStringLiteral("ДЛИНА СТРОКИ"), QString::number(e.maxLength));
        });
        w.count(kind, m.counts[int(kind)]);
    };
    input(K::StringInput, true);
    w.line(QStringLiteral("ВВОД-СТРОКА-ЭТАЛОН"), QStringLiteral("ВЫСОТА"), QString::number(extra.editReferenceHeight));
    input(K::DateInput, false);
    input(K::NumberInput, true);
    input(K::TemplateInput, true);
    input(K::List, true);
    each(K::Picture, [&](const FormElement &e, const QString &name) { w.geometry(name, e.x, e.y, e.width, e.height); });
    w.count(K::Picture, m.counts[int(K::Picture)]);
    input(K::Editor, false);
    each(K::Frame, [&](const FormElement &e, const QString &name) { w.geometry(name, e.x, e.y, e.width, e.height); });
    w.count(K::Frame, m.counts[int(K::Frame)]);
    each(K::ColourButton, [&](const FormElement &e, const QString &name) {
        w.line(name, QStringLiteral("ЗНАЧЕНИЕ"), e.value);
        w.geometry(name, e.x, e.y, e.width, e.height);
    });
    w.count(K::ColourButton, m.counts[int(K::ColourButton)]);
    each(K::ArrowButton, [&](const FormElement &e, const QString &name) { w.geometry(name, e.x, e.y, e.width, e.height); });
    w.count(K::ArrowButton, m.counts[int(K::ArrowButton)]);
    each(K::CheckMark, [&](const FormElement &e, const QString &name) {
        w.line(name, QStringLiteral("ЗНАЧЕНИЕ"), e.value);
        w.geometry(name, e.x, e.y, e.width, e.height);
        w.line(name, QStringLiteral("ОТМЕТКА"), e.checked ? QStringLiteral("ЕСТЬ") : QStringLiteral("НЕТ"));
    });
    w.count(K::CheckMark, m.counts[int(K::CheckMark)]);
    if (m.hasNotebook) {
        w.geometry(QStringLiteral("БЛОКНОТ1"), nb.x, nb.y, nb.width, nb.height);
        // No active page reads as 0.
        w.line(QStringLiteral("БЛОКНОТ1"), QStringLiteral("ТЕКУЩАЯ СТРАНИЦА"), QString::number(nb.currentPage));
    }
    each(K::DbIndicator, [&](const FormElement &e, const QString &name) { w.geometry(name, e.x, e.y, e.width, e.height); });
    w.count(K::DbIndicator, m.counts[int(K::DbIndicator)]);

    w.key(QStringLiteral("ПРЕДЫДУЩИЙ ЭЛЕМЕНТ"), languageName(extra.previousControl));
    w.key(QStringLiteral("ТЕКУЩИЙ ЭЛЕМЕНТ"), languageName(extra.currentControl));
    if (extra.inputTableShown)
        w.key(QStringLiteral("ТЕКУЩАЯ ЗАПИСЬ"), QString::number(extra.inputTableRecNo));
    return {w.all, w.values};
}

void write(const FormModel &model, const Extra &extra)
{
    // Both files come from the same build, so their values agree.
    const Texts t = build(model, extra);
    WriteTextFile(QStringLiteral("coun_frm"), t.statements);
    WriteTextFile(QStringLiteral("tek_sod"), t.values);
}

} // namespace FormSnapshot
