/*
 * Carries out statements of the form language on the form model. A pass takes the text from the
 * statements file, empties that file, splits the text and runs the statements one by one. Each is
 * cut into head, value and property, and the words found in its head choose the handlers; for an
 * element, an ordered word list then decides which fields change. Fields are changed directly in
 * the model, while steps such as focus, media or processing go through the actions object.
 * Settings that must wait until the form is ready are added to a deferred file as new statements.
 * A refused statement throws and ends the pass, and the changes made before it stay.
 */
#include "FormStatements.h"

#include "FormDataStatements.h"

#include "platform/db/DbfTable.h"
#include "platform/os/PathResolver.h"
#include "platform/os/TextCodec.h"
#include "shell/Colours.h"
#include "shell/NumberProcedures.h"
#include "shell/ProcedureError.h"
#include "shell/ProgramState.h"
#include "shell/Seams.h"
#include "shell/TextProcedures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FormStatements {

namespace {

using K = ElementKind;

// These three are marks in the word lists, not words of the language. The element handler
// recognises them before it searches the head, because their rules need more than finding a word.
const QString Vis = QStringLiteral("@VIS");
const QString Styles = QStringLiteral("@STYLES");
const QString TabRule = QStringLiteral("@TABRULE");
const QString OnWord = QStringLiteral("ВКЛЮЧИТЬ.");
const QString OffWord = QStringLiteral("ВЫКЛЮЧИТЬ.");
const QString OnPage = QStringLiteral("РАСПОЛОЖЕН НА СТРАНИЦЕ.");
const QString OnPanel = QStringLiteral("РАСПОЛОЖЕН НА ПАНЕЛИ.");
const QString SkipTab = QStringLiteral("ПРОПУСКАТЬ В ПОСЛЕДОВАТЕЛЬНОСТИ.");

QString shortDate(const QDate &d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// A folder of that name does not count as a file, and an empty name is turned down before it is
// resolved.
bool fileExists(const QString &name)
{
    if (name.isEmpty())
        return false;
    return QFileInfo(PathResolver::resolve(name)).isFile();
}

// Backslashes are forced on every platform, since toNativeSeparators alone yields them only on
// Windows.
QString programFolder()
{
    return QDir::toNativeSeparators(QDir::currentPath()).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// The words of each family, in the order they are tested.
QStringList familyOrder(K kind)
{
    const QStringList place{OnPage, OnPanel};
    const QStringList tab{QStringLiteral("ПОСЛЕДОВАТЕЛЬНОСТЬ."), SkipTab};
    // Words are found by containment, and "ДОСТУПНО." is part of "НЕДОСТУПНО.". A statement with
    // the negative word therefore first sets enabled to true and then to false, so the negative
    // must stay last. The same holds for the pair on the next line.
    const QStringList en{QStringLiteral("ДОСТУПНО."), QStringLiteral("НЕДОСТУПНО.")};
    const QStringList ed{QStringLiteral("РЕДАКТИРОВАТЬ."), QStringLiteral("НЕ РЕДАКТИРОВАТЬ.")};
    const QStringList xy{QStringLiteral("X."), QStringLiteral("Y.")};
    const QStringList wh{QStringLiteral("ШИРИНА."), QStringLiteral("ВЫСОТА.")};
    const QStringList font{QStringLiteral("ШРИФТ."), Styles, QStringLiteral("РАЗМЕР.")};
    const QString value = QStringLiteral("ЗНАЧЕНИЕ.");
    const QString len = QStringLiteral("ДЛИНА СТРОКИ.");
    const QString focus = QStringLiteral("ФОКУС.");
    const QString hint = QStringLiteral("МЕТКА.");
    const QString proc = QStringLiteral("ОБРАБОТКА.");
    const QString autoSel = QStringLiteral("АВТОВЫБОР.");
    // A word missing from a kind's list has no effect on that kind: "ШИРИНА." on a text, for
    // example, changes nothing. A new word needs an entry here as well as a branch in apply.
    switch (kind) {
    case K::Text:
        return QStringList{Vis} + en + QStringList{value} + xy + font + place +
               QStringList{hint, QStringLiteral("ЦВЕТ.")};
    case K::StringInput:
        return QStringList{Vis} + en + ed + QStringList{value} + xy + wh +
               QStringList{len, QStringLiteral("СКРЫТЫЙ ВВОД.")} + font + tab + place +
               QStringList{focus, hint, autoSel, proc};
    // TabRule stands at the end because it reads readOnly, which the editing words earlier in the
    // list may just have changed.
    case K::Editor:
        return QStringList{Vis} + en + ed + QStringList{value} + xy + wh + QStringList{len} + font + tab + place +
               QStringList{focus, hint, proc, TabRule};
    case K::DateInput:
        return QStringList{Vis} + en +
               QStringList{QStringLiteral("ФОРМАТ-ДЛИННЫЙ."), QStringLiteral("ФОРМАТ-КОРОТКИЙ."), value} + xy + wh +
               font + tab + place + QStringList{focus, hint, QStringLiteral("СДВИГ."), proc};
    case K::NumberInput:
        return QStringList{Vis} + en + ed + QStringList{value} + xy + wh + QStringList{len} + font + tab +
               QStringList{focus, hint, QStringLiteral("ФОРМАТ ВВОДА.")} + place + QStringList{autoSel, proc};
    case K::TemplateInput:
        return QStringList{Vis} + en + ed + QStringList{value} + xy + wh +
               QStringList{len, QStringLiteral("СКРЫТЫЙ ВВОД."), QStringLiteral("ШАБЛОН.")} + font + tab + place +
               QStringList{focus, hint, autoSel, proc};
    case K::List:
        return QStringList{Vis} + en + QStringList{value} + xy + wh + QStringList{len} + font + tab +
               QStringList{QStringLiteral("СОРТИРОВАТЬ."), QStringLiteral("ТОЛЬКО ВЫБОР.")} + place +
               QStringList{focus,
                           hint,
                           QStringLiteral("ОТКРЫТЬ."),
                           QStringLiteral("ЗАКРЫТЬ."),
                           QStringLiteral("ДОБАВИТЬ."),
                           QStringLiteral("УДАЛИТЬ."),
                           QStringLiteral("СТРОКИ СПИСКА."),
                           proc};
    case K::Frame:
        return QStringList{Vis} + xy + wh + QStringList{QStringLiteral("УГЛУБЛЕНИЕ."), QStringLiteral("РАМКА.")} +
               place;
    case K::Picture:
        return QStringList{Vis} + en + xy + wh + place +
               QStringList{QStringLiteral("НАЗВАНИЕ ФАЙЛА."), QStringLiteral("ВЫРАВНИВАТЬ ПО РАМКЕ."),
                           QStringLiteral("ВЫРАВНИВАТЬ ПО ИЗОБРАЖЕНИЮ."), hint};
    case K::ColourButton:
        return QStringList{Vis} + en + QStringList{value} + xy + wh + font + tab + place +
               QStringList{focus,
                           QStringLiteral("ПИКТОГРАММА."),
                           QStringLiteral("ПИКТОГРАММА СЛЕВА."),
                           QStringLiteral("ПИКТОГРАММА СПРАВА."),
                           QStringLiteral("ПИКТОГРАММА СНИЗУ."),
                           QStringLiteral("ПИКТОГРАММА СВЕРХУ."),
                           hint,
                           QStringLiteral("НАЖАТЬ."),
                           QStringLiteral("ГОРЯЧАЯ КЛАВИША.")};
    case K::ArrowButton:
        return QStringList{Vis} + en + QStringList{value} + xy + wh + tab + place +
               QStringList{focus, QStringLiteral("АССОЦИАЦИЯ."), QStringLiteral("МИНИМУМ."),
                           QStringLiteral("МАКСИМУМ."), hint, proc};
    case K::CheckMark:
        return QStringList{Vis} + en + QStringList{QStringLiteral("ОТМЕТИТЬ."), QStringLiteral("ПУСТОЕ."), value} +
               xy + wh + font + tab +
               QStringList{QStringLiteral("ОТМЕТКА СЛЕВА."), QStringLiteral("ОТМЕТКА СПРАВА.")} + place +
               QStringList{focus, hint, proc};
    case K::Page:
        return QStringList{Vis} + en + QStringList{value, hint, proc};
    case K::Panel:
        return QStringList{Vis} + xy + wh +
               QStringList{value, QStringLiteral("ВНУТРЕННИЙ."), QStringLiteral("ВНЕШНИЙ.")} + place +
               QStringList{QStringLiteral("ВЫРАВНИВАНИЕ."), proc};
    case K::DbIndicator:
        return QStringList{Vis} + en +
               QStringList{QStringLiteral("ИСТОЧНИК ДАННЫХ."), QStringLiteral("ПОЛЕ ДАННЫХ.")} + xy + font +
               place + QStringList{hint, QStringLiteral("ЦВЕТ.")};
    }
    // A kind without a list gets no words, so a statement for it changes nothing.
    return {};
}

// For "ВВОД-СТРОКА2.ШИРИНА.:=120" the head is "ВВОД-СТРОКА2.ШИРИНА.", the value "120" and the
// property "ШИРИНА.". The test for a word searches the whole head, while property allows an exact
// comparison with what follows the element's name.
struct Statement
{
    QString head;
    QString value;
    QString property; // head after its first ".", trimmed of blanks
    bool has(const QString &word) const { return head.contains(word); }
};

Statement parse(const QString &text)
{
    Statement s;
    // The first ":=" divides the statement, so any later one belongs to the value. Without it the
    // whole text is head and the value is empty. The value keeps its blanks; handlers that don't
    // want them trim it themselves.
    const int assign = text.indexOf(QStringLiteral(":="));
    s.head = assign < 0 ? text : text.left(assign);
    s.value = assign < 0 ? QString() : text.mid(assign + 2);
    const int dot = s.head.indexOf(QLatin1Char('.'));
    s.property = dot < 0 ? QString() : AllTrim(s.head.mid(dot + 1));
    return s;
}

const QList<QPair<QString, int>> &styleWords()
{
    using namespace FontStyle;
    // Users of this list let the last match win, so a compound must come after its parts.
    // "ПОЛУЖИРНЫЙ-НАКЛОННЫЙ." also contains "НАКЛОННЫЙ.": the style is first Italic and ends as
    // Bold with Italic.
    static const QList<QPair<QString, int>> words{
        {QStringLiteral("НАКЛОННЫЙ."), Italic},
        {QStringLiteral("ПОДЧЕРКНУТЫЙ."), Underline},
        {QStringLiteral("ПЕРЕЧЕРКНУТЫЙ."), StrikeOut},
        {QStringLiteral("НАКЛОННЫЙ-ПОДЧЕРКНУТЫЙ."), Italic | Underline},
        {QStringLiteral("ПОЛУЖИРНЫЙ."), Bold},
        {QStringLiteral("ПОЛУЖИРНЫЙ-НАКЛОННЫЙ."), Bold | Italic},
        {QStringLiteral("ПОЛУЖИРНЫЙ-ПОДЧЕРКНУТЫЙ."), Bold | Underline},
        {QStringLiteral("ПОЛУЖИРНЫЙ-ПЕРЕЧЕРКНУТЫЙ."), Bold | StrikeOut},
        {QStringLiteral("ПОЛУЖИРНЫЙ-НАКЛОННЫЙ-ПОДЧЕРКНУТЫЙ."), Bold | Italic | Underline},
    };
    return words;
}

// Lives for one statement and works on the caller's model and actions by reference, so nothing is
// carried over to the next statement except through them, the program state and the files.
class Pass
{
public:
    Pass(FormModel &m, FormActions &a) : m(m), a(a) {}

    bool run(const QString &text)
    {
        const Statement s = parse(text);
        // The tests are independent, not alternatives: a head that contains the words of several
        // families goes through each of their handlers in this order.
        if (s.has(QStringLiteral("ФОРМА.")))
            window(s);
        if (s.has(QStringLiteral("ПЕЧАТЬ.")))
            print(s);
        static const QList<QPair<QString, K>> families{
            {QStringLiteral("ТЕКСТ"), K::Text},
            {QStringLiteral("ВВОД-СТРОКА"), K::StringInput},
            {QStringLiteral("РЕДАКТОР"), K::Editor},
            {QStringLiteral("ВВОД-ДАТА"), K::DateInput},
            {QStringLiteral("ВВОД-ЧИСЛО"), K::NumberInput},
            {QStringLiteral("ВВОД-ШАБЛОН"), K::TemplateInput},
            {QStringLiteral("ВВОД-СПИСОК"), K::List},
            {QStringLiteral("РАМКА"), K::Frame},
            {QStringLiteral("РИСУНОК"), K::Picture},
        };
        // These words have no final dot because the element's number follows them. When the head
        // names no existing element of the kind, the element handler returns without a change.
        for (const auto &f : families)
            if (s.has(f.first))
                element(s, f.second);
        if (s.has(QStringLiteral("ПРОИГРЫВАТЕЛЬ.")))
            player(s);
        if (s.has(FormKinds::word(K::ColourButton)))
            element(s, K::ColourButton);
        if (s.has(FormKinds::word(K::ArrowButton)))
            element(s, K::ArrowButton);
        if (s.has(FormKinds::word(K::CheckMark)))
            element(s, K::CheckMark);
        if (s.has(QStringLiteral("БЛОКНОТ.")))
            notebook(s);
        if (s.has(FormKinds::word(K::Page)))
            element(s, K::Page);
        if (s.has(FormKinds::word(K::Panel)))
            element(s, K::Panel);
        const FormDataStatements::Parts parts{s.head, s.value, s.property};
        if (s.has(QStringLiteral("ДИАГРАММА.")))
            FormDataStatements::pieChart(m, a, parts);
        if (s.has(QStringLiteral("ГРАФИК")))
            FormDataStatements::lineChart(m, a, parts);
        if (s.has(QStringLiteral("ВВОД-ТАБЛИЦА")))
            FormDataStatements::inputTable(m, a, parts);
        if (s.has(FormKinds::word(K::DbIndicator)))
            element(s, K::DbIndicator);
        if (s.has(QStringLiteral("ОБРАБОТКА АКТИВИЗАЦИИ."))) {
            if (s.has(OnWord))
                m.activationSwitch = 1;
            if (s.has(OffWord))
                m.activationSwitch = 0;
        }
        // This is the one case that yields false, which makes applyText drop the statements that
        // follow. The closing itself is left to whoever reads CloseAfterProcessing.
        if (s.has(QStringLiteral("ВЫХОД ИЗ КАРТОЧКИ."))) {
            a.stopTimers();
            m.CloseAfterProcessing = 1;
            return false;
        }
        return true;
    }

private:
    FormModel &m;
    FormActions &a;

    void window(const Statement &s)
    {
        if (s.has(QStringLiteral("ЗАГОЛОВОК.")))
            m.caption = s.value;
        if (s.has(QStringLiteral("ШИРИНА.")))
            m.width = FormText::toInteger(s.value);
        if (s.has(QStringLiteral("ВЫСОТА.")))
            m.height = FormText::toInteger(s.value);
        // Either coordinate alone is enough to mark the position as set.
        if (s.has(QStringLiteral("X."))) {
            m.left = FormText::toInteger(s.value);
            m.positionSet = true;
        }
        if (s.has(QStringLiteral("Y."))) {
            m.top = FormText::toInteger(s.value);
            m.positionSet = true;
        }
        if (s.has(QStringLiteral("КУРСОР ВПЕРЕД."))) {
            a.sync();
            a.cursorForward();
        }
        if (s.has(QStringLiteral("ПОЗИЦИЯ."))) {
            if (s.has(QStringLiteral("ПО ЦЕНТРУ.")))
                m.centred = true;
            if (s.has(QStringLiteral("ПРОИЗВОЛЬНО.")))
                m.centred = false;
        }
        // The starting element can't take the focus yet, so the request is put off: the value
        // "ВВОД-СТРОКА1" is stored as "#ВВОД-СТРОКА1.ФОКУС.". Once the form is ready the statement
        // has no effect.
        if (s.has(QStringLiteral("НАЧАЛЬНЫЙ ЭЛЕМЕНТ.")) && !m.FormReady)
            appendDeferred(QStringLiteral("#") + s.value + QStringLiteral(".") + QStringLiteral("ФОКУС."));
        if (s.has(QStringLiteral("ПЛОТНОСТЬ СТРОК.")))
            m.LineDensity = TextToNumber(s.value);
        if (s.has(QStringLiteral("ПЛОТНОСТЬ СЛОВ.")))
            m.WordDensity = TextToNumber(s.value);
        if (s.has(QStringLiteral("ДВА ЭКЗЕМПЛЯРА.")))
            m.copies = QStringLiteral("2");
        if (s.has(QStringLiteral("НЕ ПЕЧАТАТЬ НУЛЕВЫЕ ЧИСЛА.")))
            m.SkipZeroNumbers = true;
        scroll(s, QStringLiteral("ВЕРТИКАЛЬНАЯ ПРОКРУТКА."), m.vScrollVisible, m.vScrollRange);
        scroll(s, QStringLiteral("ГОРИЗОНТАЛЬНАЯ ПРОКРУТКА."), m.hScrollVisible, m.hScrollRange);
        if (s.has(QStringLiteral("РАЗМЕРЫ."))) {
            if (s.has(QStringLiteral("ИЗМЕНЯЕМЫЙ.")))
                m.sizeable = true;
            if (s.has(QStringLiteral("ПОСТОЯННЫЙ.")))
                m.sizeable = false;
        }
    }

    // Visibility and range are independent: giving a size doesn't show the bar, and switching the
    // bar off keeps its range. Both references point into the model, so the two scroll directions
    // share this code.
    void scroll(const Statement &s, const QString &word, bool &visible, int &range)
    {
        if (!s.has(word))
            return;
        if (s.has(OnWord))
            visible = true;
        if (s.has(OffWord))
            visible = false;
        if (s.has(QStringLiteral("РАЗМЕР.")))
            range = FormText::toInteger(s.value);
    }

    // These settings go to program-wide variables rather than to the form model. Numbers such as
    // copies and margins are kept as trimmed text and are not checked here.
    void print(const Statement &s)
    {
        const QString v = AllTrim(s.value);
        if (s.has(QStringLiteral("КОЛИЧЕСТВО КОПИЙ.")))
            PrintCopies = v;
        if (s.has(QStringLiteral("ОРИЕНТАЦИЯ СТРАНИЦЫ."))) {
            if (s.has(QStringLiteral("КНИЖНАЯ.")))
                PageOrientation = QStringLiteral("P");
            if (s.has(QStringLiteral("АЛЬБОМНАЯ.")))
                PageOrientation = QStringLiteral("L");
        }
        if (s.has(QStringLiteral("ОТСТУП."))) {
            if (s.has(QStringLiteral("СЛЕВА.")))
                PrintLeftMargin = v;
            if (s.has(QStringLiteral("СВЕРХУ.")))
                PrintTopMargin = v;
        }
        // The flag beside the name records that a font was given. Style, size and size increment
        // follow the same pattern, and this method sets the flags without ever clearing them.
        if (s.has(QStringLiteral("ШРИФТ."))) {
            PrintFontName = v;
            PrintFontNameOn = 1;
        }
        if (s.has(QStringLiteral("СТИЛЬ."))) {
            PrintFontStyle = v;
            PrintFontStyleOn = 1;
        }
        if (s.has(QStringLiteral("РАЗМЕР."))) {
            PrintFontSize = v;
            PrintFontSizeOn = 1;
        }
        // "РАЗМЕРУ." does not contain "РАЗМЕР.", so an increment leaves PrintFontSize and its flag
        // alone.
        if (s.has(QStringLiteral("ДОБАВИТЬ К РАЗМЕРУ."))) {
            PrintSizeIncrement = v;
            PrintSizeIncrementOn = 1;
        }
        if (s.has(QStringLiteral("ВЫРАВНИВАТЬ СТОЛБЦЫ."))) {
            if (s.has(OnWord))
                CompressColumns = 1;
            if (s.has(OffWord))
                CompressColumns = 0;
        }
        if (s.has(QStringLiteral("ЛОГОТИП.")) && s.has(QStringLiteral("ВЫЛЮЧИТЬ.")))
            LogoFile.clear();
        if (s.has(QStringLiteral("НУМЕРАЦИЯ."))) {
            if (s.has(OnWord))
                PageNumbering = 1;
            if (s.has(OffWord))
                PageNumbering = 0;
        }
    }

    void player(const Statement &s)
    {
        // The words for the current folder may stand inside a path and are replaced before the
        // file is looked up. A file that doesn't exist is passed over without a message.
        const QString value = ReplaceAll(s.value, QStringLiteral("ТЕКУЩИЙ КАТАЛОГ"), programFolder());
        if (s.has(OnWord))
            a.media(OnWord, QString());
        if (s.has(OffWord))
            a.media(OffWord, QString());
        if (s.has(QStringLiteral("ФАЙЛ."))) {
            const QString file = AllTrim(value);
            if (fileExists(file))
                a.media(QStringLiteral("ФАЙЛ."), file);
        }
    }

    void notebook(const Statement &s)
    {
        if (!m.hasNotebook)
            return;
        auto &nb = m.notebook;
        // The whole property is compared here, because a search would also match "МЕТКА.ВКЛЮЧИТЬ."
        // and show the notebook when just its hint was meant. Showing it also returns to page 1,
        // or to 0 when there are no pages.
        if (s.property == OnWord) {
            nb.visible = true;
            nb.currentPage = 0;
            nb.currentPage = m.pageCount >= 1 ? 1 : 0;
        }
        if (s.property == OffWord)
            nb.visible = false;
        if (s.has(QStringLiteral("X.")))
            nb.x = FormText::toInteger(s.value);
        if (s.has(QStringLiteral("Y.")))
            nb.y = FormText::toInteger(s.value);
        if (s.has(QStringLiteral("ШИРИНА."))) {
            nb.width = FormText::toInteger(s.value);
            nb.sizeSet = true;
        }
        if (s.has(QStringLiteral("ВЫСОТА."))) {
            nb.height = FormText::toInteger(s.value);
            nb.sizeSet = true;
        }
        if (s.has(QStringLiteral("ШРИФТ.")))
            nb.fontName = AllTrim(s.value);
        if (s.has(QStringLiteral("РАЗМЕР.")))
            nb.fontSize = FormText::toInteger(s.value);
        if (s.has(QStringLiteral("МЕТКА."))) {
            if (s.has(OnWord))
                nb.hintShown = true;
            if (s.has(OffWord))
                nb.hintShown = false;
            if (s.has(QStringLiteral("ИМЯ.")))
                nb.hint = s.value;
        }
        if (s.has(QStringLiteral("ПОСЛЕДОВАТЕЛЬНОСТЬ.")))
            nb.tabOrder = std::max(0, FormText::toInteger(s.value));
        if (s.has(SkipTab))
            nb.tabStop = false;
        if (s.has(OnPanel)) {
            // A panel number that doesn't exist takes the notebook off its panel instead of
            // leaving the old parent.
            const int n = FormText::toInteger(AllTrim(s.value));
            nb.parent = m.element(K::Panel, n) ? ElementParent{ElementParent::Panel, n}
                                               : ElementParent{ElementParent::None, 0};
        }
        // An unknown number leaves the notebook with no current page, shown as 0. A page that is
        // found also gets its tab back, so a hidden page becomes visible by being chosen.
        if (s.has(QStringLiteral("ТЕКУЩАЯ СТРАНИЦА."))) {
            const int n = FormText::toInteger(AllTrim(s.value));
            nb.currentPage = 0;
            if (FormElement *page = m.element(K::Page, n)) {
                nb.currentPage = n;
                page->tabVisible = true;
            }
        }
        // A null element stands for the notebook itself in this call.
        if (s.has(QStringLiteral("ФОКУС."))) {
            a.sync();
            a.focus(nullptr);
        }
        if (s.has(QStringLiteral("ОБРАБОТКА."))) {
            if (s.has(QStringLiteral("ВХОД.")))
                process(QStringLiteral("PageControl1-ВХОД"));
            if (s.has(QStringLiteral("ВЫХОД.")))
                process(QStringLiteral("PageControl1-ВЫХОД"));
        }
    }

    // The name passed on tells the processing what happened: the bare element name for a press or
    // a changed check mark, and the name with "-ВХОД" or "-ВЫХОД" for entering and leaving. The
    // sync comes first so that processing starts after the model changes made so far have been
    // handed over.
    void process(const QString &current)
    {
        a.sync();
        a.runProcessing(current);
    }

    // Swaps the language word for the control word and cuts at the first dot, so the number behind
    // the word is kept: "ВВОД-СТРОКА2.ШИРИНА." is looked up as the control word followed by 2.
    // Returns null when there is no such element.
    FormElement *target(const Statement &s, K kind)
    {
        QString name = s.head;
        name.replace(FormKinds::word(kind), FormKinds::controlWord(kind));
        const int dot = name.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            name = name.left(dot);
        return m.elementByName(kind, name);
    }

    // Walks the kind's word list rather than the statement, so the order of the list, not that of
    // the words in the head, decides the order of the effects. One statement may trigger several
    // of them.
    void element(const Statement &s, K kind)
    {
        FormElement *e = target(s, kind);
        if (!e)
            return;
        // Makes sure the deferred file exists once a check mark is addressed before the form is
        // ready. One that already exists is left alone, since it may hold statements put off
        // earlier.
        if (kind == K::CheckMark && !m.FormReady && !fileExists(DeferredFile))
            WriteTextFile(DeferredFile, QString());
        QString value = s.value;
        for (const QString &word : familyOrder(kind)) {
            // For dates, a blank value or one containing "ТЕКУЩАЯ ДАТА." means today. "СДВИГ." is
            // left out because its value is a number of days: a blank there must stay blank and
            // mean no shift.
            if (kind == K::DateInput && word != QStringLiteral("СДВИГ.")) {
                value = s.value;
                if (value.contains(QStringLiteral("ТЕКУЩАЯ ДАТА.")))
                    value.clear();
                if (IsBlank(value))
                    value = shortDate(Seams::today());
            } else {
                value = s.value;
            }
            if (word == Vis) {
                // Compared with the whole property, so that "МЕТКА.ВКЛЮЧИТЬ." or
                // "АВТОВЫБОР.ВЫКЛЮЧИТЬ." doesn't show or hide the element.
                if (s.property == OnWord)
                    show(*e, true);
                if (s.property == OffWord)
                    show(*e, false);
            } else if (word == Styles) {
                // No break after a match: the loop has to run on so that the longest style word,
                // which stands later, has the last say.
                for (const auto &st : styleWords())
                    if (s.has(st.first))
                        e->fontStyle = st.second;
            } else if (word == TabRule) {
                // Reached by every statement that names an existing editor, whatever it sets. The
                // tab stop thus follows readOnly and replaces what a tab word of the same
                // statement has set.
                e->tabStop = !e->readOnly;
            } else if (s.has(word)) {
                apply(*e, word, s, value);
            }
        }
    }

    // For a page the switch concerns its tab, so visible is left untouched.
    void show(FormElement &e, bool on)
    {
        if (e.kind == K::Page)
            e.tabVisible = on;
        else
            e.visible = on;
    }

    // Carries out one word already found in the head. The value comes separately because a date
    // element may have had it replaced by today's date; the statement is still needed for second
    // words such as "ВКЛЮЧИТЬ." or "ИМЯ.".
    void apply(FormElement &e, const QString &w, const Statement &s, const QString &value)
    {
        const auto is = [&w](const char *word) { return w == QString::fromUtf8(word); };
        if (is("ДОСТУПНО.")) {
            e.enabled = true;
        } else if (is("НЕДОСТУПНО.")) {
            e.enabled = false;
        } else if (is("РЕДАКТИРОВАТЬ.")) {
            e.readOnly = false;
        } else if (is("НЕ РЕДАКТИРОВАТЬ.")) {
            e.readOnly = true;
        } else if (is("ЗНАЧЕНИЕ.")) {
            setValue(e, value);
        } else if (is("X.")) {
            e.x = FormText::toInteger(value);
        } else if (is("Y.")) {
            e.y = FormText::toInteger(value);
        } else if (is("ШИРИНА.")) {
            e.width = FormText::toInteger(value);
            e.sizeSet = true;
        } else if (is("ВЫСОТА.")) {
            e.height = FormText::toInteger(value);
            e.sizeSet = true;
        } else if (is("ДЛИНА СТРОКИ.")) {
            e.maxLength = FormText::toInteger(value);
        } else if (is("СКРЫТЫЙ ВВОД.")) {
            // The first character becomes the mask for hidden input. An empty value has none, and
            // the present setting stays.
            if (!value.isEmpty())
                e.passwordChar = value.at(0);
        } else if (is("ШРИФТ.")) {
            e.fontName = AllTrim(value);
        } else if (is("РАЗМЕР.")) {
            e.fontSize = FormText::toInteger(value);
        } else if (is("ПОСЛЕДОВАТЕЛЬНОСТЬ.")) {
            moveInTabOrder(e, FormText::toInteger(value));
        } else if (is("ПРОПУСКАТЬ В ПОСЛЕДОВАТЕЛЬНОСТИ.")) {
            e.tabStop = false;
        } else if (is("РАСПОЛОЖЕН НА СТРАНИЦЕ.")) {
            const int n = FormText::toInteger(AllTrim(value));
            // A page the notebook lacks leaves the element where it is.
            if (n >= 1 && n <= m.pageCount && m.element(K::Page, n)) {
                e.parent = {ElementParent::Page, n};
                // Page numbers start at 1 and the lists at 0, which is why n is checked before
                // this point. Names are added between bars, and this step removes none, so placing
                // an element twice enters it twice.
                m.PageElementLists[n - 1] += QStringLiteral("|") + e.name + QStringLiteral("|");
            }
        } else if (is("РАСПОЛОЖЕН НА ПАНЕЛИ.")) {
            placeOnPanel(e, FormText::toInteger(AllTrim(value)));
        } else if (is("ФОКУС.")) {
            a.sync();
            a.focus(&e);
        } else if (is("МЕТКА.")) {
            if (s.has(OnWord))
                e.hintShown = true;
            if (s.has(OffWord))
                e.hintShown = false;
            if (s.has(QStringLiteral("ИМЯ.")))
                e.hint = value;
        } else if (is("АВТОВЫБОР.")) {
            if (s.has(OnWord))
                e.autoSelect = true;
            if (s.has(OffWord))
                e.autoSelect = false;
        } else if (is("ОБРАБОТКА.")) {
            if (s.has(QStringLiteral("ВХОД.")))
                process(e.name + QStringLiteral("-ВХОД"));
            if (s.has(QStringLiteral("ВЫХОД.")))
                process(e.name + QStringLiteral("-ВЫХОД"));
        } else if (is("ЦВЕТ.")) {
            e.colour = ColorByName(AllTrim(value.toUpper()));
            e.colourSet = true;
        } else if (is("ФОРМАТ-ДЛИННЫЙ.")) {
            e.longDateFormat = true;
        } else if (is("ФОРМАТ-КОРОТКИЙ.")) {
            e.longDateFormat = false;
        } else if (is("СДВИГ.")) {
            // The lower bound keeps an unset date from being shifted, as an invalid QDate sorts
            // before any valid one. A date of 28.02.2023 with the value 1 becomes 01.03.2023.
            if (!IsBlank(value) && e.date > QDate(1900, 1, 1))
                e.date = e.date.addDays(FormText::toInteger(value));
        } else if (is("ФОРМАТ ВВОДА.")) {
            if (!value.isEmpty()) {
                // A mask gets a final blank unless it ends in "_". Then apostrophes are dropped
                // and "~" is turned into "#", so "~~0.00" is stored as "##0.00 ".
                QString mask = value.endsWith(QLatin1Char('_')) ? value : value + QLatin1Char(' ');
                mask.remove(QLatin1Char('\''));
                mask.replace(QLatin1Char('~'), QLatin1Char('#'));
                e.editMask = mask;
            }
        } else if (is("ШАБЛОН.")) {
            // The same ending rule as for number masks, but the other characters are kept as
            // written.
            if (!value.isEmpty())
                e.editMask = value.endsWith(QLatin1Char('_')) ? value : value + QLatin1Char(' ');
        } else if (is("СОРТИРОВАТЬ.")) {
            // Besides sorting the present lines, this sets the flag that makes later additions and
            // newly loaded lines sorted too.
            e.sorted = true;
            e.lines.sort();
        } else if (is("ТОЛЬКО ВЫБОР.")) {
            e.choiceOnly = true;
        } else if (is("ОТКРЫТЬ.")) {
            a.sync();
            a.dropDown(e, true);
        } else if (is("ЗАКРЫТЬ.")) {
            a.sync();
            a.dropDown(e, false);
        } else if (is("ДОБАВИТЬ.")) {
            e.lines << value;
            if (e.sorted)
                e.lines.sort();
        } else if (is("УДАЛИТЬ.")) {
            // Lines are counted from 0, and an index outside the list is ignored. In a sorted list
            // the index refers to the sorted order.
            const int n = FormText::toInteger(value);
            if (n >= 0 && n < e.lines.size())
                e.lines.removeAt(n);
        } else if (is("СТРОКИ СПИСКА.")) {
            listLines(e, s.head);
        } else if (is("УГЛУБЛЕНИЕ.")) {
            e.frameLine = false;
        } else if (is("РАМКА.")) {
            e.frameLine = true;
        } else if (is("НАЗВАНИЕ ФАЙЛА.")) {
            const QString file = AllTrim(ReplaceAll(value, QStringLiteral("ТЕКУЩИЙ КАТАЛОГ"), programFolder()));
            // An existing file also replaces the hint with its own name; a missing one leaves both
            // picture and hint as they were.
            if (fileExists(file)) {
                e.pictureFile = file;
                e.hint = file;
            }
        } else if (is("ВЫРАВНИВАТЬ ПО РАМКЕ.")) {
            e.stretch = true;
        } else if (is("ВЫРАВНИВАТЬ ПО ИЗОБРАЖЕНИЮ.")) {
            e.autoSize = true;
        } else if (is("ПИКТОГРАММА.")) {
            const QString file = AllTrim(value);
            if (fileExists(file))
                e.glyphFile = file;
        } else if (is("ПИКТОГРАММА СЛЕВА.")) {
            e.glyphLayout = 0;
        } else if (is("ПИКТОГРАММА СПРАВА.")) {
            e.glyphLayout = 1;
        } else if (is("ПИКТОГРАММА СНИЗУ.")) {
            e.glyphLayout = 2; // above the caption, as it always was
        } else if (is("ПИКТОГРАММА СВЕРХУ.")) {
            e.glyphLayout = 3; // below the caption
        } else if (is("НАЖАТЬ.")) {
            process(e.name);
        } else if (is("ГОРЯЧАЯ КЛАВИША.")) {
            // The two lists belong together by position: the code at one index is for the element
            // name at the same index. They must be extended as a pair.
            m.HotKeyCodes << FormText::toInteger(value);
            m.HotKeyElements << e.name;
        } else if (is("АССОЦИАЦИЯ.")) {
            // The value uses the language name, so "ВВОД-СТРОКА2" becomes "Edit2". If no such
            // input exists, the association is cleared, not kept.
            const QString name = AllTrim(ReplaceAll(value, QStringLiteral("ВВОД-СТРОКА"), QStringLiteral("Edit")));
            e.association = m.elementByName(K::StringInput, name) ? name : QString();
        } else if (is("МИНИМУМ.")) {
            e.minimum = FormText::toInteger(value);
        } else if (is("МАКСИМУМ.")) {
            e.maximum = FormText::toInteger(value);
        } else if (is("ОТМЕТИТЬ.") || is("ПУСТОЕ.")) {
            const bool on = is("ОТМЕТИТЬ.");
            // Before the form is ready the mark is not changed but put off under its language
            // name: "CheckBox3" with "ОТМЕТИТЬ." is stored as "#КНОПКА-ОТМЕТКА3.ОТМЕТИТЬ.".
            // Afterwards, processing runs just when the state really changes.
            if (!m.FormReady) {
                appendDeferred(QStringLiteral("#") +
                               ReplaceAll(e.name, QStringLiteral("CheckBox"), QStringLiteral("КНОПКА-ОТМЕТКА")) +
                               QStringLiteral(".") + w);
            } else if (e.checked != on) {
                // Set before processing runs, so that the statements run by it meet the new state,
                // and a repeat of the same statement ends without another run.
                e.checked = on;
                process(e.name);
            }
        } else if (is("ОТМЕТКА СЛЕВА.")) {
            e.boxRight = false;
        } else if (is("ОТМЕТКА СПРАВА.")) {
            e.boxRight = true;
        } else if (is("ВНУТРЕННИЙ.")) {
            bevel(e.innerBevel, s);
        } else if (is("ВНЕШНИЙ.")) {
            bevel(e.outerBevel, s);
        } else if (is("ВЫРАВНИВАНИЕ.")) {
            const QList<QPair<QString, int>> aligns{{QStringLiteral("ВЛЕВО."), 1},
                                                    {QStringLiteral("ВПРАВО."), 2},
                                                    {QStringLiteral("ВВЕРХ."), 3},
                                                    {QStringLiteral("ВНИЗ."), 4},
                                                    {QStringLiteral("ВСЕ СВОБОДНОЕ."), 5},
                                                    {QStringLiteral("БЕЗ ВЫРАВНИВАНИЯ."), 0}};
            for (const auto &al : aligns)
                if (s.has(al.first))
                    e.align = al.second;
        } else if (is("ИСТОЧНИК ДАННЫХ.")) {
            // The table is named in the value, as in "ВВОД-ТАБЛИЦА1", which is stored as
            // "DataSource1". Since run looks at the head alone, this does not also count as a
            // table statement.
            e.dataSource = ReplaceAll(value, QStringLiteral("ВВОД-ТАБЛИЦА"), QStringLiteral("DataSource"));
        } else if (is("ПОЛЕ ДАННЫХ.")) {
            e.dataField = value;
        }
    }

    // Works on the inner or the outer bevel, whichever field is passed in. If none of the three
    // words is present, the field keeps its value.
    void bevel(int &target, const Statement &s)
    {
        if (s.has(QStringLiteral("НЕТ.")))
            target = 0;
        if (s.has(QStringLiteral("УГЛУБЛЕНИЕ.")))
            target = 1;
        if (s.has(QStringLiteral("ВЫСТУП.")))
            target = 2;
    }

    void setValue(FormElement &e, const QString &value)
    {
        switch (e.kind) {
        case K::NumberInput:
            // The mask in force now shapes the text. A mask set afterwards doesn't reformat it, so
            // the format has to be given before the value.
            e.value = FormatByMask(e.editMask, TextToNumber(value));
            break;
        case K::DateInput:
            e.date = FormText::toDate(value);
            break;
        case K::ArrowButton:
            // The upper bound is raised to the minimum when the limits are crossed, because
            // std::clamp is undefined for a high bound below the low one. With limits 0 and 10 the
            // value 15 gives 10; with minimum 5 and maximum 0 the result is 5.
            e.position = std::clamp(FormText::toInteger(value), e.minimum, std::max(e.minimum, e.maximum));
            if (FormElement *edit = m.elementByName(K::StringInput, e.association))
                edit->value = QString::number(e.position);
            break;
        default:
            e.value = value;
            break;
        }
    }

    // Climbs from the panel through its parent panels. If panel 2 lies on panel 1 and panel 1 is
    // to go onto 2, the climb starts at 2, reaches 1 and answers true. The step limit ends the
    // climb even if the chain has no end.
    bool panelInside(int panel, const FormElement &e)
    {
        // Whether panel lies on e (or is e): placing e there would loop.
        int guard = 0;
        for (const FormElement *p = m.element(K::Panel, panel); p && guard < 1000; ++guard) {
            if (p == &e)
                return true;
            if (p->parent.kind != ElementParent::Panel)
                return false;
            p = m.element(K::Panel, p->parent.number);
        }
        return false;
    }

    // A missing panel releases the element from its parent. A move that would close a loop is
    // ignored, and the old parent stays.
    void placeOnPanel(FormElement &e, int n)
    {
        if (!m.element(K::Panel, n)) {
            e.parent = {ElementParent::None, 0};
            return;
        }
        if (e.kind == K::Panel && panelInside(n, e))
            return; // a panel cannot hold itself
        e.parent = {ElementParent::Panel, n};
    }

    // Reorders the element among those with the same parent and refills just the places they held,
    // so other groups don't move. With the sequence 0, 5, 1, 2, where 5 has another parent, moving
    // 2 to position 0 makes the siblings 2, 0, 1 and the sequence 2, 5, 0, 1.
    void moveInTabOrder(FormElement &e, int position)
    {
        const int index = m.indexOf(&e);
        QList<int> siblings;
        for (int i : m.tabSequence)
            if (m.elements[i].parent == e.parent)
                siblings << i;
        // An element that is not in the tab sequence has no place to move from.
        if (!siblings.contains(index))
            return;
        siblings.removeOne(index);
        // The size is taken after the removal, so a position that is too large puts the element
        // last and a negative one puts it first.
        siblings.insert(std::clamp(position, 0, int(siblings.size())), index);
        int next = 0;
        for (int &i : m.tabSequence)
            if (m.elements[i].parent == e.parent)
                i = siblings[next++];
    }

    // Fills the list either from a table, when the head contains "БАЗА.", or from the lines
    // written in the head itself. The element's own text is kept over the change.
    void listLines(FormElement &e, const QString &head)
    {
        const QString editText = e.value;
        const int base = head.indexOf(QStringLiteral("БАЗА."));
        if (base >= 0) {
            // Each word is searched from the place of the one before, so they must come in the
            // order base, field, filter. "БАЗА.goods ПОЛЕ.name ФИЛЬТР." gives the table "goods",
            // the field "name" and an empty filter; the offsets 5 and 7 are the lengths of the
            // words.
            const int field = head.indexOf(QStringLiteral("ПОЛЕ."), base);
            const int filter = field < 0 ? -1 : head.indexOf(QStringLiteral("ФИЛЬТР."), field);
            const QString table = AllTrim(field < 0 ? head.mid(base + 5) : head.mid(base + 5, field - base - 5));
            const QString fieldName =
                field < 0 ? QString() : AllTrim(filter < 0 ? head.mid(field + 5) : head.mid(field + 5, filter - field - 5));
            const QString filterText = filter < 0 ? QString() : AllTrim(head.mid(filter + 7));
            DbfTable t;
            if (!t.open(QString(), table))
                throw StatementError(t.errorText());
            // The filter word must be present even if nothing follows it; an empty filter text
            // means that no filter is set.
            if (filter < 0 || t.fieldIndex(fieldName) < 0)
                throw StatementError::fieldNotFound(table, fieldName);
            if (!filterText.isEmpty() && !t.setFilter(filterText))
                throw StatementError(t.errorText());
            // Rows are gathered apart and assigned at the end, so an error thrown on the way
            // leaves the old lines in place.
            QStringList lines;
            for (t.first(); !t.eof(); t.next())
                lines << t.text(fieldName);
            (void)t.close(); // only read
            e.lines = lines;
        } else {
            e.lines = headLines(head);
        }
        if (e.sorted)
            e.lines.sort();
        e.value = editText;
    }
};

} // namespace

// Takes what follows the first line break of the head and divides it at line breaks and
// semicolons. "СТРОКИ СПИСКА.\r\nодин; два\nтри" gives "один", "два" and "три". A head without a
// break is divided as a whole.
QStringList headLines(const QString &head)
{
    int br = head.indexOf(QLatin1Char('\n'));
    const int cr = head.indexOf(QLatin1Char('\r'));
    if (cr >= 0 && (br < 0 || cr < br))
        br = cr;
    QString text = br < 0 ? head : head.mid(br);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char(';'), QLatin1Char('\n'));
    // Just the break that ended the statement's first line is removed; further empty lines remain
    // as empty entries.
    if (text.startsWith(QLatin1Char('\n')))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        l = AllTrim(l);
    return lines;
}

// Reads a style from a head by the same rule as for elements: the last match wins, and without a
// match the current style is returned.
int fontStyleOf(const QString &head, int current)
{
    for (const auto &st : styleWords())
        if (head.contains(st.first))
            current = st.second;
    return current;
}

void appendDeferred(const QString &statement)
{
    // The file's own text, without a line break added after it, so the
    // statements stand one after the other.
    QString text;
    QFile file(PathResolver::resolve(DeferredFile));
    // A file that can't be opened counts as empty, so the statement then becomes its whole
    // content.
    if (file.open(QIODevice::ReadOnly))
        text = decodeFileText(file.readAll());
    file.close();
    WriteTextFile(DeferredFile, text + statement);
}

bool applyStatement(FormModel &model, FormActions &actions, const QString &statement)
{
    Pass pass(model, actions);
    return pass.run(statement);
}

// Blank text counts as carried out. The first statement that answers false stops the loop, and the
// rest are not run.
bool applyText(FormModel &model, FormActions &actions, const QString &text)
{
    if (IsBlank(text))
        return true;
    for (const QString &st : FormText::splitStatements(text))
        if (!applyStatement(model, actions, st))
            return false;
    return true;
}

// The result tells whether the pass went through without an error. Leaving the card is not an
// error: applyText's answer is not used, and the result is still true.
bool applyPass(FormModel &model, FormActions &actions)
{
    QString text;
    try {
        if (fileExists(StatementsFile))
            text = ReadTextFile(StatementsFile);
        // Emptied before the statements run, so that text written to the file by processing during
        // the pass isn't wiped, and a failed statement isn't taken up again by the next pass.
        WriteTextFile(StatementsFile, QString());
        applyText(model, actions, text);
        actions.sync();
        return true;
    } catch (const StatementError &e) {
        // Statements ahead of the failed one have already changed the model, so the sync is needed
        // on this path too, and it comes before the message.
        actions.sync();
        Seams::showMessage(e.message());
    } catch (const ProcedureError &e) {
        actions.sync();
        Seams::showMessage(e.message());
    }
    return false;
}

} // namespace FormStatements
