/*
 * Turns a form description into a list of elements with their default values, and finds those
 * elements again by kind and number or by control name. build() cuts the text into statements,
 * takes the highest number used for each kind as its count, then creates every element from 1 up
 * to that count. The lookups compute positions from the same counts, so counts and elements must
 * change together. The text conversions and the named refusals report bad input by StatementError,
 * which build() lets through to its caller.
 */
#include "FormModel.h"

#include "platform/db/DbfTable.h"
#include "platform/os/NumberText.h"
#include "shell/DateProcedures.h"
#include "shell/NumberProcedures.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"

#include <QRegularExpression>

namespace FormKinds {

QString word(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Panel: return QStringLiteral("ПАНЕЛЬ");
    case ElementKind::Frame: return QStringLiteral("РАМКА");
    case ElementKind::Text: return QStringLiteral("ТЕКСТ");
    case ElementKind::StringInput: return QStringLiteral("ВВОД-СТРОКА");
    case ElementKind::NumberInput: return QStringLiteral("ВВОД-ЧИСЛО");
    case ElementKind::TemplateInput: return QStringLiteral("ВВОД-ШАБЛОН");
    case ElementKind::DateInput: return QStringLiteral("ВВОД-ДАТА");
    case ElementKind::List: return QStringLiteral("ВВОД-СПИСОК");
    case ElementKind::Picture: return QStringLiteral("РИСУНОК");
    case ElementKind::Editor: return QStringLiteral("РЕДАКТОР");
    case ElementKind::ColourButton: return QStringLiteral("КНОПКА-ЦВЕТНАЯ");
    case ElementKind::ArrowButton: return QStringLiteral("КНОПКА-СТРЕЛКИ");
    case ElementKind::CheckMark: return QStringLiteral("КНОПКА-ОТМЕТКА");
    case ElementKind::Page: return QStringLiteral("БЛОКНОТ-СТРАНИЦА");
    case ElementKind::DbIndicator: return QStringLiteral("ИНДИКАТОР-БД");
    }
    return QString();
}

QString controlWord(ElementKind kind)
{
    switch (kind) {
    case ElementKind::Panel: return QStringLiteral("Panel");
    case ElementKind::Frame: return QStringLiteral("Bevel");
    case ElementKind::Text: return QStringLiteral("Label");
    case ElementKind::StringInput: return QStringLiteral("Edit");
    case ElementKind::NumberInput: return QStringLiteral("MaskEditN");
    case ElementKind::TemplateInput: return QStringLiteral("MaskEdit");
    case ElementKind::DateInput: return QStringLiteral("DateTimePicker");
    case ElementKind::List: return QStringLiteral("ComboBox");
    case ElementKind::Picture: return QStringLiteral("Image");
    case ElementKind::Editor: return QStringLiteral("Memo");
    case ElementKind::ColourButton: return QStringLiteral("BitBtn");
    case ElementKind::ArrowButton: return QStringLiteral("UpDown");
    case ElementKind::CheckMark: return QStringLiteral("CheckBox");
    case ElementKind::Page: return QStringLiteral("TabSheet");
    case ElementKind::DbIndicator: return QStringLiteral("DBText");
    }
    return QString();
}

QList<ElementKind> creationOrder()
{
    QList<ElementKind> order;
    // The cast relies on ElementKind running from zero without gaps and on ElementKindCount
    // matching it. A new kind needs both, and an entry in each word table.
    for (int i = 0; i < ElementKindCount; ++i)
        order << ElementKind(i);
    return order;
}

QList<ElementKind> countingOrder()
{
    using K = ElementKind;
    // build() searches a statement for each kind listed here, so a kind left out would keep a
    // count of zero and get no elements. The order itself decides only which bad number in a
    // statement is reported first.
    return {K::Text,         K::StringInput, K::NumberInput,  K::TemplateInput, K::DateInput,
            K::List,         K::Picture,     K::Editor,       K::Frame,         K::ColourButton,
            K::ArrowButton,  K::CheckMark,   K::Page,         K::Panel,         K::DbIndicator};
}

} // namespace FormKinds

namespace FormText {

QStringList splitStatements(const QString &text)
{
    QString rest = text;
    // Text before the first mark is dropped, but a text with no mark at all is kept whole as one
    // statement. For example, "x#A.# B" becomes "A.# B#" after the mark is appended, splits into
    // "A.", " B" and an empty tail, and returns "A." and "B". Empty statements in the middle stay
    // in the list, and an empty text returns one empty statement.
    const int first = rest.indexOf(QLatin1Char('#'));
    if (first >= 0)
        rest = rest.mid(first + 1);
    rest += QLatin1Char('#');
    QStringList parts = rest.split(QLatin1Char('#'));
    parts.removeLast(); // after the appended mark
    for (QString &p : parts)
        p = TrimText(p);
    return parts;
}

int toInteger(const QString &text)
{
    // Blanks are allowed before the number but not after it: "  12" gives 12, "12 " is refused.
    // The pattern does not limit the length, so a number too large for int is caught by toInt
    // clearing ok, and ends in the same error.
    static const QRegularExpression re(QStringLiteral("^ *[+-]?[0-9]+$"));
    bool ok = false;
    int value = 0;
    if (re.match(text).hasMatch())
        value = text.trimmed().toInt(&ok);
    if (!ok)
        throw StatementError(NotANumberMessage(text));
    return value;
}

double toDecimal(const QString &text)
{
    // At least one digit is required on either side of the point, so "5.", ".5" and "1e3" pass
    // while "." and "1,5" are refused. Unlike toInteger(), trailing blanks are accepted.
    static const QRegularExpression re(
        QStringLiteral("^ *[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)? *$"));
    std::optional<double> value;
    if (re.match(text).hasMatch())
        value = NumberText::parse(text.trimmed());
    if (!value)
        throw StatementError(NotANumberMessage(text));
    return *value;
}

QDate toDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^ *([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{2}|[0-9]{4}) *$"));
    const auto m = re.match(text);
    QDate date;
    if (m.hasMatch()) {
        // Two-digit years are placed in 1950 to 2049: "49" becomes 2049 and "50" becomes 1950. A
        // four-digit year is taken as written. The pattern checks only the shape, so a day such as
        // 31.02 is refused by the isValid() test below.
        int year = m.captured(3).toInt();
        if (m.captured(3).size() == 2)
            year += year < 50 ? 2000 : 1900;
        date = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
    }
    if (!date.isValid())
        throw StatementError(NotADateMessage(text));
    return date;
}

} // namespace FormText

FormElement *FormModel::element(ElementKind kind, int number)
{
    // Elements stand kind after kind in creation order, each by number.
    if (number < 1 || number > counts[int(kind)])
        return nullptr;
    // The index is the sum of the counts of all earlier kinds plus number - 1. With 2 panels and 1
    // frame, text 1 stands at 2 + 1 + 0 = 3. The final comparison of kind and number returns
    // nullptr if the list does not match the counts. The pointer returned points into elements, so
    // it must not be kept across a change to that list.
    int at = 0;
    for (int k = 0; k < int(kind); ++k)
        at += counts[k];
    at += number - 1;
    if (at < 0 || at >= elements.size())
        return nullptr;
    FormElement &e = elements[at];
    return e.kind == kind && e.number == number ? &e : nullptr;
}

const FormElement *FormModel::element(ElementKind kind, int number) const
{
    return const_cast<FormModel *>(this)->element(kind, number);
}

FormElement *FormModel::elementByName(ElementKind kind, const QString &name)
{
    const QString word = FormKinds::controlWord(kind);
    if (!name.startsWith(word, Qt::CaseInsensitive))
        return nullptr;
    // What follows the control word must be digits only. This keeps "MaskEditN1" from passing as a
    // "MaskEdit", because "N1" is left over. Nine digits at most keep toInt() within the range of
    // int.
    const QStringView digits = QStringView(name).mid(word.size());
    if (digits.isEmpty() || digits.size() > 9)
        return nullptr;
    for (QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return nullptr;
    FormElement *e = element(kind, digits.toInt());
    // The full name is compared as well, since the number alone would let leading zeros through:
    // "Edit01" yields number 1, but the element is called "Edit1".
    return e && e->name.compare(name, Qt::CaseInsensitive) == 0 ? e : nullptr;
}

FormElement *FormModel::elementByName(const QString &name)
{
    for (ElementKind kind : FormKinds::creationOrder())
        if (FormElement *e = elementByName(kind, name))
            return e;
    return nullptr;
}

// A model whose table was never set counts as not open, so callers need no null test of their own.
bool InputTable::isOpen() const { return table && table->isActive(); }

int FormModel::indexOf(const FormElement *e) const
{
    // Elements are compared by address, not by content, so the pointer must come from this model's
    // own list. Anything else, nullptr included, gives -1.
    for (int i = 0; i < elements.size(); ++i)
        if (&elements[i] == e)
            return i;
    return -1;
}

void FormModel::build(const QString &description)
{
    const QStringList statements = FormText::splitStatements(description);
    // Counting works on local variables, and the members are assigned only after the loop. A
    // number refused on the way therefore leaves the model as it was before the call.
    int found[ElementKindCount] = {};
    bool notebook = false;
    QString mask;
    for (const QString &st : statements) {
        for (ElementKind kind : FormKinds::countingOrder()) {
            const QString w = FormKinds::word(kind);
            const int at = st.indexOf(w);
            if (at < 0)
                continue;
            // The number is what stands between the kind's word and the next dot: "ТЕКСТ3.X" is
            // cut to "ТЕКСТ3" and then to "3". With no dot or no number the kind counts as 0, so
            // "ФОРМАТ ВВОД-ЧИСЛО." does not create an input. The word is looked for anywhere in
            // the statement, so one statement can raise the counts of several kinds.
            const QString rest = st.mid(at);
            const int dot = rest.indexOf(QLatin1Char('.'));
            const QString number = AllTrim(ReplaceAll(dot < 0 ? QString() : rest.left(dot), w, QString()));
            const int n = number.isEmpty() ? 0 : FormText::toInteger(number);
            // An element number no form needs would make every element up
            // to it: the counting refuses it as it refuses a number that is
            // no integer.
            if (n > MaxElementNumber)
                throw StatementError(NotANumberMessage(number));
            // The highest number wins, not the number of mentions: a description that names only
            // "ТЕКСТ7." gets seven texts, Label1 to Label7. Negative numbers have no effect, as
            // the count starts at 0.
            found[int(kind)] = std::max(found[int(kind)], n);
            if (kind == ElementKind::Page)
                notebook = true;
        }
        if (st.contains(QStringLiteral("ФОРМА.")) && st.contains(QStringLiteral("ФОРМАТ ВВОД-ЧИСЛО."))) {
            const int assign = st.indexOf(QStringLiteral(":="));
            // The mask is written with "~" for "#", because splitStatements() has already cut the
            // text at every "#". Blanks are trimmed before the quotes are removed, so a blank
            // inside the quotes at the end of a mask survives. If several statements set the mask,
            // the last one holds.
            QString m = assign < 0 ? QString() : st.mid(assign + 2);
            m = AllTrim(m);
            m.remove(QLatin1Char('\''));
            m.replace(QLatin1Char('~'), QLatin1Char('#'));
            mask = m;
        }
    }
    // Mentioning a page without a number is enough for a notebook, which then has at least one
    // page.
    if (notebook)
        found[int(ElementKind::Page)] = std::max(1, found[int(ElementKind::Page)]);

    for (int i = 0; i < ElementKindCount; ++i)
        counts[i] = found[i];
    hasNotebook = notebook;
    pageCount = notebook ? counts[int(ElementKind::Page)] : 0;
    numberMask = mask;
    // One list per page, empty at first. The print export takes its number of passes from the size
    // of this list when the form has a notebook.
    PageElementLists.clear();
    for (int p = 0; p < pageCount; ++p)
        PageElementLists << QString();

    elements.clear();
    tabSequence.clear();
    // element() computes positions from this nesting of kind, then number, so elements must be
    // appended in exactly this order.
    for (ElementKind kind : FormKinds::creationOrder()) {
        for (int n = 1; n <= counts[int(kind)]; ++n) {
            FormElement e;
            e.kind = kind;
            e.number = n;
            e.name = FormKinds::controlWord(kind) + QString::number(n);
            switch (kind) {
            case ElementKind::ColourButton:
            case ElementKind::CheckMark:
            case ElementKind::Panel:
                e.value = e.name;
                break;
            case ElementKind::Page:
                e.value = QStringLiteral("Страница ") + QString::number(n);
                e.parent = {ElementParent::Page, 0};
                break;
            case ElementKind::NumberInput:
                // A blank mask falls back to the default here, while numberMask itself stays
                // blank.
                e.editMask = numberMask.trimmed().isEmpty() ? QStringLiteral("###########9\\.99;1; ") : numberMask;
                break;
            case ElementKind::DateInput:
                e.date = Seams::today();
                break;
            default:
                break;
            }
            switch (kind) {
            case ElementKind::Text:
            case ElementKind::Frame:
            case ElementKind::Picture:
            case ElementKind::DbIndicator:
            case ElementKind::Panel:
                e.tabStop = false;
                break;
            default:
                break;
            }
            elements << e;
            // The entry is the index of the element just appended, so inserting or reordering
            // elements later would make the sequence point at others. Pages are left out even
            // though their tabStop is true.
            if (kind != ElementKind::Page && e.tabStop)
                tabSequence << int(elements.size() - 1);
        }
    }
}

StatementError StatementError::cannotFocus(const QString &element, bool shown)
{
    return StatementError(QStringLiteral("Фокус не передан элементу ") + element
                          + (shown ? QStringLiteral(": элемент скрыт или недоступен")
                                   : QStringLiteral(": окно формы ещё не показано")));
}

StatementError StatementError::fieldNotFound(const QString &table, const QString &field)
{
    // Both values are filled in by one arg() call, so a field name that itself contains "%2" is
    // not replaced a second time.
    return StatementError(QStringLiteral("Нет поля %1 в таблице %2").arg(field, table));
}

StatementError StatementError::noSuchPosition(const QString &what, int number)
{
    return StatementError(QStringLiteral("Нет ") + what + QStringLiteral(" с номером ") + QString::number(number));
}

StatementError StatementError::tooManyValues(int columns)
{
    return StatementError(QStringLiteral("Значений больше, чем столбцов в таблице ввода (%1)").arg(columns));
}

StatementError StatementError::noTableName()
{
    return StatementError(QStringLiteral("Для таблицы ввода не указано название файла"));
}

StatementError StatementError::tableNotOpen()
{
    return StatementError(QStringLiteral("Таблица ввода не открыта"));
}
