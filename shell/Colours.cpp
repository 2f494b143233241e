/*
 * Finds colour words, English or Russian, in a text and turns the Windows value into a QColor.
 * ColourOfField trims and upper-cases its word first, because ColorByName compares letter case and
 * the table holds capitals.
 */
#include "Colours.h"

namespace {

struct ColourWord
{
    const char16_t *english;
    const char16_t *russian;
    int value;
};

// The order decides: a later row replaces an earlier match.
const ColourWord colourWords[] = {
    {u"BLACK", u"ЧЕРНЫЙ", 0x000000},
    {u"GRAY", u"СЕРЫЙ", 0x808080},
    {u"RED", u"КРАСНЫЙ", 0x0000FF},
    {u"MAROON", u"БОРДОВЫЙ", 0x000080},
    {u"OLIVE", u"ОЛИВКОВЫЙ", 0x008080},
    {u"GREEN", u"ЗЕЛЕНЫЙ", 0x008000},
    {u"TEAL", u"СИНЕЗЕЛЕНЫЙ", 0x808000},
    {u"SILVER", u"СВЕТЛОСЕРЫЙ", 0xC0C0C0},
    {u"LIME", u"СВЕТЛОЗЕЛЕНЫЙ", 0x00FF00},
    {u"YELLOW", u"ЖЕЛТЫЙ", 0x00FFFF},
    {u"PURPLE", u"ФИОЛЕТОВЫЙ", 0x800080},
    {u"BLUE", u"СИНИЙ", 0xFF0000},
    {u"NAVY", u"ТЕМНОСИНИЙ", 0x800000},
    {u"FUCHSIA", u"СИРЕНЕВЫЙ", 0xFF00FF},
    {u"AQUA", u"БИРЮЗОВЫЙ", 0xFFFF00},
    {u"WHITE", u"БЕЛЫЙ", 0xFFFFFF},
};

} // namespace

int ColorByName(const QString &text)
{
    int result = 0;
    // No break at a match: "ТЕМНОСИНИЙ" first matches "СИНИЙ" (0xFF0000), then its own later row
    // replaces that with 0x800000.
    for (const ColourWord &w : colourWords) {
        if (text.contains(QString::fromUtf16(w.english)) || text.contains(QString::fromUtf16(w.russian)))
            result = w.value;
    }
    return result;
}

QColor ColorFromValue(int value)
{
    // Red is the low byte: 0x000080 gives QColor(128, 0, 0).
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QColor ColourOfField(const QString &word)
{
    const QString name = word.trimmed().toUpper();
    return name.isEmpty() ? QColor() : ColorFromValue(ColorByName(name));
}
