/*
 * Turns a Qt key event into a key number, and that into a hot key number with the modifiers added.
 * code() tries the keypad, function keys, letters, digits, the table and then Cyrillic characters;
 * the first match wins, so the order matters. hotKeyCode() starts from its result.
 */
#include "VirtualKeys.h"

#include <QHash>
#include <QKeyEvent>
#include <QString>

namespace VirtualKeys {

namespace {

// Built on the first call and shared afterwards. Shift changes the Qt key but not the physical
// one, so both forms are listed: Semicolon and Colon each give 186.
const QHash<int, int> &keyTable()
{
    static const QHash<int, int> table{
        {Qt::Key_Backspace, 8},  {Qt::Key_Tab, 9},       {Qt::Key_Backtab, 9},     {Qt::Key_Clear, 12},
        {Qt::Key_Return, 13},    {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},      {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18},       {Qt::Key_Pause, 19},    {Qt::Key_CapsLock, 20},   {Qt::Key_Escape, 27},
        {Qt::Key_Space, 32},     {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34},   {Qt::Key_End, 35},
        {Qt::Key_Home, 36},      {Qt::Key_Left, 37},     {Qt::Key_Up, 38},         {Qt::Key_Right, 39},
        {Qt::Key_Down, 40},      {Qt::Key_Print, 44},    {Qt::Key_Insert, 45},     {Qt::Key_Delete, 46},
        {Qt::Key_Help, 47},      {Qt::Key_Meta, 91},     {Qt::Key_Menu, 93},       {Qt::Key_NumLock, 144},
        {Qt::Key_ScrollLock, 145},
        // The punctuation keys of a US keyboard, shifted or not.
        {Qt::Key_Semicolon, 186}, {Qt::Key_Colon, 186},     {Qt::Key_Equal, 187},      {Qt::Key_Plus, 187},
        {Qt::Key_Comma, 188},     {Qt::Key_Less, 188},      {Qt::Key_Minus, 189},      {Qt::Key_Underscore, 189},
        {Qt::Key_Period, 190},    {Qt::Key_Greater, 190},   {Qt::Key_Slash, 191},      {Qt::Key_Question, 191},
        {Qt::Key_QuoteLeft, 192}, {Qt::Key_AsciiTilde, 192}, {Qt::Key_BracketLeft, 219}, {Qt::Key_BraceLeft, 219},
        {Qt::Key_Backslash, 220}, {Qt::Key_Bar, 220},       {Qt::Key_BracketRight, 221}, {Qt::Key_BraceRight, 221},
        {Qt::Key_Apostrophe, 222}, {Qt::Key_QuoteDbl, 222},
        // Shifted digits.
        {Qt::Key_Exclam, '1'},     {Qt::Key_At, '2'},        {Qt::Key_NumberSign, '3'}, {Qt::Key_Dollar, '4'},
        {Qt::Key_Percent, '5'},    {Qt::Key_AsciiCircum, '6'}, {Qt::Key_Ampersand, '7'}, {Qt::Key_Asterisk, '8'},
        {Qt::Key_ParenLeft, '9'},  {Qt::Key_ParenRight, '0'},
    };
    return table;
}

// The Russian layout on the same keys as the Latin letters and marks.
int cyrillicKey(QChar c)
{
    // The letters stand in the order of the Latin keys A to Z, so an index is the distance from
    // 'A': Ы is at 18 and gives 65 + 18 = 83. Moving one letter would shift others.
    static const QString letters = QStringLiteral("ФИСВУАПРШОЛДЬТЩЗЙКЫЕГМЦЧНЯ");
    const QChar u = c.toUpper();
    const int at = letters.indexOf(u);
    if (at >= 0)
        return 'A' + at;
    switch (u.unicode()) {
    case 0x0416: return 186; // Ж
    case 0x0411: return 188; // Б
    case 0x042E: return 190; // Ю
    case 0x0401: return 192; // Ё
    case 0x0425: return 219; // Х
    case 0x042A: return 221; // Ъ
    case 0x042D: return 222; // Э
    default: return 0;
    }
}

} // namespace

int code(const QKeyEvent *e)
{
    const int key = e->key();
    // Qt reports the same key for a digit on the keypad and in the top row; only this modifier
    // tells them apart, so it is tested first. Keypad 5 gives 96 + 5 = 101. Keypad keys without a
    // case here, such as Enter, go on to the lookups below.
    if (e->modifiers() & Qt::KeypadModifier) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return 96 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return 106;
        case Qt::Key_Plus: return 107;
        case Qt::Key_Minus: return 109;
        case Qt::Key_Period:
        case Qt::Key_Comma: return 110;
        case Qt::Key_Slash: return 111;
        default: break;
        }
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return key;
    if (const auto it = keyTable().find(key); it != keyTable().end())
        return it.value();
    // Cyrillic letters come as their own key codes (their upper-case
    // characters).
    if (key > 0x400 && key < 0x500)
        return cyrillicKey(QChar(key));
    // Last try, by the first character typed; anything but a Russian letter ends as 0.
    if (!e->text().isEmpty())
        return cyrillicKey(e->text().at(0));
    return 0;
}

int hotKeyCode(const QKeyEvent *e)
{
    int c = code(e);
    // The modifier keys alone count as no key.
    if (c == 16 || c == 17 || c == 18)
        c = 0;
    // Codes stay below 1000 and every mix of modifiers has its own sum, so no two combinations
    // collide: Ctrl+Shift+S is 83 + 5000 + 3000 = 8083. A key without a code still gets the sums,
    // so with Ctrl it gives 3000.
    if (e->modifiers() & Qt::ShiftModifier)
        c += 5000;
    if (e->modifiers() & Qt::ControlModifier)
        c += 3000;
    if (e->modifiers() & Qt::AltModifier)
        c += 1000;
    return c;
}

} // namespace VirtualKeys
