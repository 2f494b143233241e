/*
 * Writes the visible content of a form as a list of text blocks for printing. lines() makes one
 * pass per notebook page, or a single pass without a notebook, and in each pass emits the elements
 * kind by kind, then the two charts, then the input table through inputTableBlocks(). Window
 * positions are scaled by the model's densities and the factors in Input. The finished list may be
 * repeated as a second copy and is then padded with empty entries.
 */
#include "FormPrintExport.h"

#include "shell/NumberProcedures.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

namespace FormPrintExport {

namespace {

using K = ElementKind;

QString styleName(int style)
{
    // Underline and strikeout take precedence over the rest: bold with underline (1 + 4 = 5) is
    // named as normal, not as bold.
    if (style & (FontStyle::Underline | FontStyle::StrikeOut))
        return QStringLiteral("Нормальный");
    const bool bold = style & FontStyle::Bold;
    const bool italic = style & FontStyle::Italic;
    if (bold && italic)
        return QStringLiteral("Полужир.Наклон.");
    if (bold)
        return QStringLiteral("Полужирный");
    if (italic)
        return QStringLiteral("Наклонный");
    return QStringLiteral("Нормальный");
}

// The fraction is cut off, not rounded: 12.9 becomes "12". Going through an integer also keeps a
// decimal point or exponent out of the block.
QString num(double v) { return QString::number(static_cast<long long>(v)); }

// "J" bold, "N" italic, "P" bold italic, "" normal.
QString styleCode(int style)
{
    // Underline and strikeout are ignored here, unlike in styleName(): style 5 gives "J" for a
    // column but the normal name for the table.
    const bool bold = style & FontStyle::Bold, italic = style & FontStyle::Italic;
    return bold && italic ? QStringLiteral("P") : bold ? QStringLiteral("J") : italic ? QStringLiteral("N") : QString();
}

// The input table: a text block with the table's fonts and place, then the
// table specification over the copy of its rows.
QStringList inputTableBlocks(const InputTable &t, const Input &in, const QString &x, const QString &y)
{
    // An empty name or a size of 0 means the interface font. The resolved font and size serve
    // again below as the defaults for columns that set none.
    const QString font = t.fontName.isEmpty() ? in.interfaceFontName : t.fontName;
    const int size = t.fontSize > 0 ? t.fontSize : in.interfaceFontSize;
    const QString titleFont = t.titleFontName.isEmpty() ? in.interfaceFontName : t.titleFontName;
    const int titleSize = t.titleFontSize > 0 ? t.titleFontSize : in.interfaceFontSize;
    const QString settings = QStringLiteral("@ТЕКСТ") + QStringLiteral("ШРИФТ ТАБЛИЦЫ.НАЗВАНИЕ.[") + font + u']' +
                             QStringLiteral("ШРИФТ ТАБЛИЦЫ.СТИЛЬ.[") + styleName(t.fontStyle) + u']' +
                             QStringLiteral("ШРИФТ ТАБЛИЦЫ.РАЗМЕР.[") + QString::number(size) + u']' +
                             QStringLiteral("ШРИФТ ЗАГОЛОВКА ТАБЛИЦЫ.НАЗВАНИЕ.[") + titleFont + u']' +
                             QStringLiteral("ШРИФТ ЗАГОЛОВКА ТАБЛИЦЫ.СТИЛЬ.[") + styleName(t.titleFontStyle) + u']' +
                             QStringLiteral("ШРИФТ ЗАГОЛОВКА ТАБЛИЦЫ.РАЗМЕР.[") + QString::number(titleSize) + u']' +
                             QStringLiteral("КООРДИНАТА ТАБЛИЦЫ.X.[") + x + u']' +
                             QStringLiteral("КООРДИНАТА ТАБЛИЦЫ.Y.[") + y + u']';
    // The six lists run in parallel, one entry per printed column, so a column must be added to
    // all of them or to none.
    QStringList fields, titles, widths, fonts, styles, sizes;
    for (const InputColumn &c : t.columns) {
        if (c.separator)
            continue; // a drawn line of the grid, no data
        fields << c.field;
        // Commas separate the titles and "@" starts the next part of the specification, so both
        // become blanks inside a title: "Sum, total" is written as "Sum  total".
        titles << QString(c.title).replace(u',', u' ').replace(u'@', u' ');
        widths << QString::number(c.width);
        fonts << (c.fontName.isEmpty() ? font : c.fontName);
        // A style of 0 is a valid choice, plain text, so a separate flag tells whether the column
        // set it. Name and size need no flag because empty and 0 already mean unset.
        styles << styleCode(c.styleSet ? c.fontStyle : t.fontStyle);
        sizes << QString::number(c.fontSize > 0 ? c.fontSize : size);
    }
    const QString table = QStringLiteral("@ТАБЛИЦА") + QStringLiteral("@ВЫХОДНОЙ ФАЙЛ.") + in.inputTableFile +
                          QStringLiteral("@ПОЛЯ.") + fields.join(u',') + QStringLiteral("@НАЗВАНИЯ.") + titles.join(u',') +
                          QStringLiteral("@РАЗМЕР.") + widths.join(u',') + QStringLiteral("@ШРИФТ НАЗВАНИЕ.") +
                          fonts.join(u',') + QStringLiteral("@ШРИФТ СТИЛЬ.") + styles.join(u',') +
                          QStringLiteral("@ШРИФТ РАЗМЕР.") + sizes.join(u',') + u'@';
    return {settings, table};
}

} // namespace

QStringList lines(const FormModel &m, const Input &in)
{
    // Scale from window units to print units. With a WordDensity of 2 and kfsl of 1, kx is 2.4,
    // and an element at x = 101 is written at 242. A density still at its default of 0 puts
    // everything at coordinate 0.
    const double kx = m.WordDensity * 1.2 * in.kfsl;
    const double ky = m.LineDensity * 1.2 * in.kfst;
    QStringList out;

    // Only the kinds listed here are printed; buttons, check marks, panels, pages and database
    // indicators are skipped. The order is also that of the blocks within a page.
    const QList<K> order{K::Picture,   K::Text,          K::StringInput, K::NumberInput, K::DateInput,
                         K::List,      K::TemplateInput, K::Editor,      K::Frame};
    const int passes = m.hasNotebook ? int(m.PageElementLists.size()) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (K kind : order) {
            for (int n = 1; n <= m.counts[int(kind)]; ++n) {
                const FormElement *e = m.element(kind, n);
                if (!e || !e->visible)
                    continue;
                // The bars around the name make the match exact: "|Edit1|" is not found in
                // "|Edit12|". An element named in no page list is not printed, and one named in
                // several is printed on each of those pages.
                if (m.hasNotebook && !m.PageElementLists[pass].contains(QStringLiteral("|") + e->name + QStringLiteral("|")))
                    continue;
                const QString x = num(e->x * kx), y = num(e->y * ky);
                if (kind == K::Picture) {
                    out << QStringLiteral("@РИСУНОК[") + x + u',' + y + u',' + num(e->width * kx) + u',' +
                               num(e->height * ky) + u',' + AllTrim(e->hint) + u']';
                    continue;
                }
                if (kind == K::Frame) {
                    // Frames drawn as a sunken box leave no trace in the export; only line frames
                    // are written, with their own correction factors for width and height.
                    if (e->frameLine)
                        out << QStringLiteral("@РАМКА[") + x + u',' + y + u',' + num(e->width * kx * in.tkfw) + u',' +
                                   num(e->height * ky * in.tkfh) + u']';
                    continue;
                }
                QString text = e->value;
                if (kind == K::DateInput)
                    text = e->date.toString(QStringLiteral("dd.MM.yyyy"));
                if (kind == K::Editor) {
                    QString memo;
                    QString v = e->value;
                    // Line ends are unified first so that both forms split alike. Every line, the
                    // last included, then gets a LineBreak: "a\nb" becomes two terminated lines,
                    // while an empty editor stays empty.
                    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    if (!v.isEmpty())
                        for (const QString &l : v.split(u'\n'))
                            memo += l + LineBreak;
                    text = memo;
                }
                // Leaves out number inputs worth zero when the form asks for it. The test comes
                // before the block is built, so nothing of the element is written.
                if (kind == K::NumberInput && m.SkipZeroNumbers && TextToNumber(text) == 0)
                    continue;
                QString font = e->fontName;
                if (font.isEmpty())
                    font = kind == K::NumberInput ? QStringLiteral("Courier") : in.interfaceFontName;
                const int size = e->fontSize > 0 ? e->fontSize : in.interfaceFontSize;
                out << QStringLiteral("@ТЕКСТ") + QStringLiteral("ШРИФТ.НАЗВАНИЕ.[") + font + u']' +
                           QStringLiteral("ШРИФТ.СТИЛЬ.[") + styleName(e->fontStyle) + u']' +
                           QStringLiteral("ШРИФТ.РАЗМЕР.[") + QString::number(size) + u']' +
                           QStringLiteral("КООРДИНАТА.X.[") + x + u']' + QStringLiteral("КООРДИНАТА.Y.[") + y + u']' +
                           text;
            }
        }
        // Charts and the input table follow the same page rule as the elements, under their fixed
        // control names.
        const auto takesPart = [&](bool visible, const QString &name) {
            return visible && (!m.hasNotebook ||
                               m.PageElementLists[pass].contains(QStringLiteral("|") + name + QStringLiteral("|")));
        };
        const auto chart = [&](bool visible, const QString &name, int x, int y, int w, int h, const QString &file) {
            if (takesPart(visible, name))
                out << QStringLiteral("@РИСУНОК[") + num(x * kx) + u',' + num(y * ky) + u',' + num(w * kx) + u',' +
                           num(h * ky) + QStringLiteral(", ") + file + u']';
        };
        chart(m.pie.visible, QStringLiteral("DBChart1"), m.pie.x, m.pie.y, m.pie.width, m.pie.height, PiePicture);
        chart(m.line.visible, QStringLiteral("DBChart2"), m.line.x, m.line.y, m.line.width, m.line.height,
              LinePicture);
        const InputTable &t = m.inputTable;
        // The table is printed from the file of its copied rows, so without a file name it is left
        // out even when visible.
        if (!in.inputTableFile.isEmpty() && takesPart(t.visible, QStringLiteral("DBGridTab")))
            out += inputTableBlocks(t, in, num(t.x * kx), num(t.y * ky));
        // Each notebook page, the last included, closes with a page break; only the breaks between
        // pages carry the text mark in front.
        if (m.hasNotebook)
            out << (pass + 1 < passes ? QStringLiteral("@ТЕКСТ@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ.")
                                      : QStringLiteral("@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ."));
    }
    // Text that is no number reads as 0 and gives a single copy. The blocks are saved before the
    // marker is added, so the repeated part does not contain the marker itself.
    if (m.copies.trimmed().toInt() > 1) {
        const QStringList first = out;
        out << QString() << QStringLiteral("@ВТОРОЙ ЭКЗЕМПЛЯР");
        out += first;
    }
    // The job always has its thousand entries; a longer export keeps all.
    while (out.size() < 1000)
        out << QString();
    return out;
}

} // namespace FormPrintExport
