#include "FormPrintExport.h"

#include "shell/NumberProcedures.h"
#include "shell/ProgramState.h"
#include "shell/TextProcedures.h"

namespace FormPrintExport {

namespace {

using K = ElementKind;

QString styleName(int style)
{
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

QString num(double v) { return QString::number(static_cast<long long>(v)); }

} // namespace

QStringList lines(const FormModel &m, const Input &in)
{
    const double kx = m.WordDensity * 1.2 * in.kfsl;
    const double ky = m.LineDensity * 1.2 * in.kfst;
    QStringList out;

    const QList<K> order{K::Picture,   K::Text,          K::StringInput, K::NumberInput, K::DateInput,
                         K::List,      K::TemplateInput, K::Editor,      K::Frame};
    const int passes = m.hasNotebook ? int(m.PageElementLists.size()) : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (K kind : order) {
            for (int n = 1; n <= m.counts[int(kind)]; ++n) {
                const FormElement *e = m.element(kind, n);
                if (!e || !e->visible)
                    continue;
                if (m.hasNotebook && !m.PageElementLists[pass].contains(QStringLiteral("|") + e->name + QStringLiteral("|")))
                    continue;
                const QString x = num(e->x * kx), y = num(e->y * ky);
                if (kind == K::Picture) {
                    out << QStringLiteral("@РИСУНОК[") + x + u',' + y + u',' + num(e->width * kx) + u',' +
                               num(e->height * ky) + u',' + AllTrim(e->pictureFile) + u']';
                    continue;
                }
                if (kind == K::Frame) {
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
                    v.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    if (!v.isEmpty())
                        for (const QString &l : v.split(u'\n'))
                            memo += l + LineBreak;
                    text = memo;
                }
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
        if (m.hasNotebook)
            out << (pass + 1 < passes ? QStringLiteral("@ТЕКСТ@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ.")
                                      : QStringLiteral("@ПРЕРВАТЬ ПЕЧАТЬ СТРАНИЦЫ."));
    }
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
