#pragma once
// Field definitions of a table and the one mapping from a definition to the
// kind of value it holds. Every window, the script engine and the local SQL
// ask here; nothing else looks at a field's type letter to decide how a
// value is shown, aligned or totalled.
//
//   type letter              kind       value            shown      totalled
//   C                        Text       QString          left       no
//   N, decimals 0, width<=4  SmallInt   qint64           left       no
//   N, decimals 0, width<=9  Integer    qint64           left       no
//   N, decimals 0, width>9   Float      double           right      yes
//   N with decimals, F       Float      double           right      yes
//   I (4-byte binary)        Integer    qint64           left       no
//   D                        Date       QDate            left       no
//   L                        Logical    bool             left       no
//   M (memo in .DBT/.FPT)    Memo       QString          left       no
//   Y, B (8 bytes), O        Float      double           right      yes
//   T (date and time)        Date       QDateTime        left       no
//   G, P, W, B (memo)        Memo       QByteArray       left       no
//   V                        Text       QString          left       no
//   Q                        Text       QByteArray       left       no
//
// An N field of ten digits or more cannot hold every value in 32 bits, so it
// is a Float as the original engine made it. Only floats are right-aligned and
// totalled: codes and counters are integers and are never summed.
#include <QList>
#include <QString>

enum class FieldKind {
    Text,
    SmallInt,
    Integer,
    Float,
    Date,
    Logical,
    Memo,
};

// One column of a table. The name is upper case (names are compared without
// regard to case); type is the dBase letter.
struct FieldDef
{
    QString name;
    char type = 'C';
    int length = 10;
    int decimals = 0;

    FieldDef() = default;
    FieldDef(const QString &n, char t, int len = 0, int dec = 0);

    FieldKind kind() const;
    bool operator==(const FieldDef &o) const = default;
};
using FieldDefs = QList<FieldDef>;

FieldKind fieldKind(char type, int length, int decimals);
inline FieldKind fieldKind(const FieldDef &f) { return fieldKind(f.type, f.length, f.decimals); }

// Grids and print outputs: right alignment and column totals are for floats.
bool isRightAligned(FieldKind kind);
bool isTotalled(FieldKind kind);
// Small integers, integers and floats.
bool isNumeric(FieldKind kind);
const char *fieldKindName(FieldKind kind);
