/*
 * Fills in a column's default length and sorts type letters, with length and decimals where they
 * matter, into kinds of value. A definition passes its own members to the free function, and the
 * alignment, total and numeric tests work on the resulting kind alone. An unknown letter counts as
 * text.
 */
#include "FieldKind.h"

FieldDef::FieldDef(const QString &n, char t, int len, int dec)
    : name(n.toUpper()), type(t), length(len), decimals(dec)
{
    // Only a length of zero or less is replaced. The default can decide the kind: an N given
    // without a length gets 10 digits and is therefore Float, not Integer.
    if (length <= 0) {
        switch (type) {
        case 'D': length = 8; break;
        case 'L': length = 1; break;
        case 'I': length = 4; break;
        case 'M': length = 10; break;
        case 'N': length = 10; break;
        case 'F': length = 12; break;
        default: length = 10; break;
        }
    }
}

FieldKind FieldDef::kind() const { return fieldKind(type, length, decimals); }

FieldKind fieldKind(char type, int length, int decimals)
{
    switch (type) {
    case 'N':
        // Decimals are tested before the width: an N of width 3 with 1 decimal is Float, though
        // its width alone would make it SmallInt.
        if (decimals > 0)
            return FieldKind::Float;
        if (length <= 4)
            return FieldKind::SmallInt;
        if (length <= 9)
            return FieldKind::Integer;
        return FieldKind::Float;
    case 'F':
    case 'Y':
    case 'O':
        return FieldKind::Float;
    case 'B': // a double of Visual FoxPro, a binary memo of dBase
        return length == 8 ? FieldKind::Float : FieldKind::Memo;
    case 'I':
    case '+':
        return FieldKind::Integer;
    case 'D':
    case 'T':
        return FieldKind::Date;
    case 'L':
        return FieldKind::Logical;
    case 'M':
    case 'G':
    case 'P':
    case 'W':
        return FieldKind::Memo;
    default:
        return FieldKind::Text;
    }
}

bool isRightAligned(FieldKind kind) { return kind == FieldKind::Float; }
bool isTotalled(FieldKind kind) { return kind == FieldKind::Float; }

bool isNumeric(FieldKind kind)
{
    return kind == FieldKind::SmallInt || kind == FieldKind::Integer || kind == FieldKind::Float;
}

const char *fieldKindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text: return "text";
    case FieldKind::SmallInt: return "small integer";
    case FieldKind::Integer: return "integer";
    case FieldKind::Float: return "float";
    case FieldKind::Date: return "date";
    case FieldKind::Logical: return "logical";
    case FieldKind::Memo: return "memo";
    }
    return "text";
}
